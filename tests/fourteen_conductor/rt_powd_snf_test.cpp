/*
 * Checks the guarded power rt_powd_snf against hand-set results, the program's own NaN and the
 * math library's pow. A table of base, exponent and expected value walks through the special
 * cases, with rows chosen where two cases compete so that a change in their order shows up. Two
 * further tests pin down which NaN comes back and that ordinary operands give exactly what
 * std::pow gives.
 */
#include "fourteen_conductor/rt_powd_snf.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fourteen_conductor/rt_nonfinite.h"
#include "tests/support/bits.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

struct PowCase {
  double base;
  double exponent;
  double expected;
  // Streamed into the failure message, where it identifies the row, since the loop prints no
  // index.
  const char *why;
};

// Expected values from the order of cases of the guarded power; where the
// case falls through to pow or sqrt the value is exact in IEEE arithmetic.
const PowCase pow_cases[] = {
    {nan, 0.0, nan, "NaN base beats the zero exponent (pow gives 1)"},
    {1.0, nan, nan, "NaN exponent beats the unit base (pow gives 1)"},
    {1.0, inf, nan, "unit base, infinite exponent"},
    {-1.0, -inf, nan, "minus unit base, infinite exponent"},
    {2.0, inf, inf, "B > 1, exponent +inf"},
    {-2.0, inf, inf, "B > 1 ignores the sign of the base"},
    {2.0, -inf, 0.0, "B > 1, exponent -inf"},
    {0.5, inf, 0.0, "B < 1, exponent +inf"},
    {0.5, -inf, inf, "B < 1, exponent -inf"},
    {0.0, -inf, inf, "zero base, exponent -inf"},
    {0.0, 0.0, 1.0, "zero exponent"},
    {inf, -0.0, 1.0, "negative zero exponent"},
    {-inf, 0.0, 1.0, "zero exponent of -inf"},
    {-0.0, 1.0, -0.0, "unit exponent returns the base, sign of zero kept"},
    {inf, 1.0, inf, "unit exponent of inf"},
    {-inf, 1.0, -inf, "unit exponent of -inf"},
    {4.0, -1.0, 0.25, "exponent -1 is a division"},
    {0.0, -1.0, inf, "1 / +0"},
    {-0.0, -1.0, -inf, "1 / -0"},
    {-3.0, 2.0, 9.0, "square by multiplication"},
    {-8.0, 3.0, -512.0, "negative base, integral exponent, through pow"},
    {-8.0, 1.0 / 3.0, nan, "negative base, fractional exponent"},
    {-4.0, 0.5, nan, "square root of a negative base"},
    {-inf, 0.5, nan, "square root of -inf"},
    {-0.0, 0.5, -0.0, "sqrt(-0) is -0"},
    {inf, 0.5, inf, "sqrt(inf)"},
    {9.0, 0.5, 3.0, "sqrt"},
    {2.0, 10.0, 1024.0, "plain pow"},
    {10.0, 400.0, inf, "overflow is an infinity, no trap"},
};

TEST(RtPowdSnf, OrderOfCases) {
  for (const PowCase &c : pow_cases) {
    // A plain == would accept 0.0 for the expected -0.0 of (-0.0)^1 and would reject every NaN
    // row, as NaN never equals itself.
    EXPECT_SAME_BITS(egm::rt_powd_snf(c.base, c.exponent), c.expected) << c.why;
  }
}

TEST(RtPowdSnf, NaNResultIsTheProgramsNaN) {
  // Here the NaN comes in as an operand; in the next check it arises from a negative base with a
  // fractional exponent, 0.25, which is not the square root case.
  EXPECT_EQ(egm_test::bits_of(egm::rt_powd_snf(nan, 2.0)), egm_test::bits_of(egm::rtNaN));
  EXPECT_EQ(egm_test::bits_of(egm::rt_powd_snf(-8.0, 0.25)), egm_test::bits_of(egm::rtNaN));
}

TEST(RtPowdSnf, GeneralCaseIsLibmPow) {
  // The analysis's own powers: they must be the library's pow to the bit.
  const double bases[] = {5.0, 31.0, 0.161290322580645, 75.7, 105.0};
  // None of these is 0, 1, -1, 2 or 0.5, which the table treats as cases of their own, so with
  // positive finite bases all 35 pairs reach the general case.
  const double exponents[] = {0.65, 0.578, 1.125, 1.8, 2.8, 0.6, 3.0};
  for (double b : bases) {
    for (double e : exponents) {
      EXPECT_SAME_BITS(egm::rt_powd_snf(b, e), std::pow(b, e)) << b << "^" << e;
    }
  }
}

}  // namespace
