/*
 * Bit patterns are copied out with memcpy, which avoids aliasing trouble, and serve both to
 * measure and to print differences between doubles.
 */
#include "tests/support/bits.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace egm_test {

std::uint64_t bits_of(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double double_of(std::uint64_t bits) {
  double x = 0.0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

std::uint64_t ulp_distance(double a, double b) {
  if (egm_reference::same_bits(a, b)) {
    return 0;
  }
  // Only +0 and -0 get past the sign test as equal, giving 0; a NaN against a number gives the
  // maximum.
  if (std::isnan(a) || std::isnan(b) || std::signbit(a) != std::signbit(b)) {
    return a == b ? 0 : std::numeric_limits<std::uint64_t>::max();
  }
  // Within one sign, patterns read as integers follow magnitude: 0x3FF0000000000000 and
  // 0x3FF0000000000001 are 1 apart.
  const std::uint64_t x = bits_of(a);
  const std::uint64_t y = bits_of(b);
  return x > y ? x - y : y - x;
}

std::string describe(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (0x%016llX)", x,
                static_cast<unsigned long long>(bits_of(x)));
  return text;
}

::testing::AssertionResult SameBits(const char *a_expr, const char *b_expr, double a, double b) {
  if (egm_reference::same_bits(a, b)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << a_expr << " is " << describe(a) << ", " << b_expr
                                       << " is " << describe(b);
}

}  // namespace egm_test
