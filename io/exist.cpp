/*
 * Tests a path by opening it for reading.
 */
#include "io/exist.h"

#include <cstdio>

namespace egm {

int exist(const char *name) {
  std::FILE *f = std::fopen(name, "r");
  if (f == nullptr) {
    return 0;
  }
  std::fclose(f);
  return 1;
}

}  // namespace egm
