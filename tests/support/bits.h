// Exact comparison of doubles by their bit patterns, with every NaN equal to
// every other NaN (payload and sign ignored), so that "the same result"
// includes "NaN where NaN is expected".
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/reference/same_bits.h"

namespace egm_test {

std::uint64_t bits_of(double x);
double double_of(std::uint64_t bits);

// Distance in units in the last place between two finite doubles of the
// same sign (for values the tests know only "to within a few ulps").
std::uint64_t ulp_distance(double a, double b);

// "1.5 (0x3FF8000000000000)": value with %.17g and its bits.
std::string describe(double x);

::testing::AssertionResult SameBits(const char *a_expr, const char *b_expr, double a, double b);

}  // namespace egm_test

// EXPECT_SAME_BITS(actual, expected): identical bits, or both NaN.
#define EXPECT_SAME_BITS(a, b) EXPECT_PRED_FORMAT2(::egm_test::SameBits, a, b)

// EXPECT_WITHIN_ULPS(actual, expected, n): at most n ulps apart.
#define EXPECT_WITHIN_ULPS(a, b, n)                                             \
  EXPECT_LE(::egm_test::ulp_distance((a), (b)), static_cast<std::uint64_t>(n)) \
      << ::egm_test::describe(a) << " vs " << ::egm_test::describe(b)
