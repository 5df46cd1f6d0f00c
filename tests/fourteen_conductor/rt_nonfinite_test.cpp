#include "fourteen_conductor/rt_nonfinite.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "fourteen_conductor/rtGetInf.h"
#include "fourteen_conductor/rtGetNaN.h"
#include "fourteen_conductor/rt_byte_order.h"
#include "fourteen_conductor/rt_powd_snf.h"
#include "tests/support/bits.h"

namespace {

using egm_test::bits_of;
using egm_test::double_of;

std::uint32_t float_bits(float x) {
  std::uint32_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The patterns come from the table of non-finite values: the NaNs carry the
// sign bit on a little-endian machine and are all-ones but the sign on a
// big-endian one.
TEST(NonFinite, ConstantsHoldTheirBitPatterns) {
  const bool little = egm::rt_little_endian();
  EXPECT_EQ(bits_of(egm::rtInf), 0x7FF0000000000000ULL);
  EXPECT_EQ(bits_of(egm::rtMinusInf), 0xFFF0000000000000ULL);
  EXPECT_EQ(bits_of(egm::rtNaN), little ? 0xFFF8000000000000ULL : 0x7FFFFFFFFFFFFFFFULL);
  EXPECT_EQ(float_bits(egm::rtInfF), 0x7F800000U);
  EXPECT_EQ(float_bits(egm::rtMinusInfF), 0xFF800000U);
  EXPECT_EQ(float_bits(egm::rtNaNF), little ? 0xFFC00000U : 0x7FFFFFFFU);
  // The getters give the same values as the constants filled from them.
  EXPECT_EQ(bits_of(egm::rtGetNaN()), bits_of(egm::rtNaN));
  EXPECT_EQ(bits_of(egm::rtGetInf()), bits_of(egm::rtInf));
  EXPECT_EQ(bits_of(egm::rtGetMinusInf()), bits_of(egm::rtMinusInf));
  EXPECT_EQ(float_bits(egm::rtGetNaNF()), float_bits(egm::rtNaNF));
  EXPECT_EQ(float_bits(egm::rtGetInfF()), float_bits(egm::rtInfF));
  EXPECT_EQ(float_bits(egm::rtGetMinusInfF()), float_bits(egm::rtMinusInfF));
}

TEST(NonFinite, ByteOrderProbeMatchesTheCompiler) {
  EXPECT_EQ(egm::rt_little_endian(), __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
}

TEST(NonFinite, TestsForDoubles) {
  struct Case {
    double x;
    bool nan;
    bool inf;
  };
  const Case cases[] = {
      {0.0, false, false},
      {-0.0, false, false},
      {std::numeric_limits<double>::max(), false, false},
      {std::numeric_limits<double>::denorm_min(), false, false},
      {double_of(0x7FF0000000000000ULL), false, true},
      {double_of(0xFFF0000000000000ULL), false, true},
      {double_of(0x7FF8000000000000ULL), true, false},  // positive quiet NaN
      {double_of(0xFFF8000000000000ULL), true, false},  // the program's NaN
      {double_of(0x7FF0000000000001ULL), true, false},  // signalling payload
      {double_of(0xFFFFFFFFFFFFFFFFULL), true, false},  // all ones
  };
  for (const Case &c : cases) {
    EXPECT_EQ(egm::rtIsNaN(c.x), c.nan) << egm_test::describe(c.x);
    EXPECT_EQ(egm::rtIsInf(c.x), c.inf) << egm_test::describe(c.x);
  }
}

TEST(NonFinite, TestsForFloats) {
  EXPECT_TRUE(egm::rtIsNaNF(egm::rtNaNF));
  EXPECT_TRUE(egm::rtIsNaNF(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(egm::rtIsNaNF(egm::rtInfF));
  EXPECT_TRUE(egm::rtIsInfF(egm::rtInfF));
  EXPECT_TRUE(egm::rtIsInfF(egm::rtMinusInfF));
  EXPECT_FALSE(egm::rtIsInfF(egm::rtNaNF));
  EXPECT_FALSE(egm::rtIsInfF(std::numeric_limits<float>::max()));
}

}  // namespace

namespace {

// Computed while the test program is being initialised, before main and so
// before any call of rt_InitInfAndNaN: the guarded power and the tests must
// already see the real constants (they gave 0 for 2^0 and no NaN before).
const double early_power = egm::rt_powd_snf(2.0, 0.0);
const double early_nan_power = egm::rt_powd_snf(egm::rtNaN, 2.0);
const bool early_inf_test = egm::rtIsInf(egm::rtInf) && !egm::rtIsInf(0.0);

TEST(NonFinite, ValidBeforeAnyInitialisation) {
  EXPECT_EQ(early_power, 1.0);
  EXPECT_TRUE(std::isnan(early_nan_power));
  EXPECT_TRUE(early_inf_test);
}

}  // namespace
