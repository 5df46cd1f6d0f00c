// Test entry: the non-finite constants are filled once before any test, as
// the program fills them before any computation.
#include <gtest/gtest.h>

#include "fourteen_conductor/Dqtrans_initialize.h"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  egm::Dqtrans_initialize();
  return RUN_ALL_TESTS();
}
