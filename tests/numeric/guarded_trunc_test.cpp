/*
 * Holds guarded_trunc to a table: truncation toward zero where the result fits 32 signed bits, 0
 * otherwise, infinities and NaN included.
 */
#include "numeric/guarded_trunc.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(GuardedTrunc, DefinedForEveryDouble) {
  struct Case {
    double x;
    std::int32_t expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The range is judged after truncation: -2147483648.9 still gives the lowest integer, while
  // 2147483648.0 is one too high.
  const Case cases[] = {
      {206.99999999999997, 206},  {-0.9, 0},       {-1.5, -1},
      {2147483647.9, 2147483647}, {2147483648.0, 0}, {-2147483648.9, -2147483647 - 1},
      {-2147483649.0, 0},         {1e300, 0},      {inf, 0},
      {-inf, 0},                  {std::nan(""), 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(egm::guarded_trunc(c.x), c.expected) << c.x;
  }
}

}  // namespace
