// The one number grammar of the files people type (io/decimal_number.h):
// every text either read to the bits of the double nearest its decimal or
// refused with its words.
#include "io/decimal_number.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/bits.h"

namespace {

using egm::number_fault;

// Expected bits: the IEEE 754 binary64 pattern of the decimal, worked out
// by hand for the short ones (1.0 = 0x3FF0..., 0.5 = 0x3FE0..., 1250 =
// 1.220703125 * 2^10); 2^53 + 1 rounds to the even 2^53; 0.1, 1e308 and
// the subnormal 4e-320 (4e-320 / 2^-1074 = 8096.0..., so 8096 = 0x1FA0)
// as Python's correctly rounding float() gives them.
struct Case {
  const char *text;
  number_fault fault;
  std::uint64_t bits;  // when accepted
};

const Case grammar_cases[] = {
    {"1", number_fault::none, 0x3FF0000000000000},
    {"+1", number_fault::none, 0x3FF0000000000000},
    {"-0", number_fault::none, 0x8000000000000000},
    {"0", number_fault::none, 0x0000000000000000},
    {"010", number_fault::none, 0x4024000000000000},
    {"1.", number_fault::none, 0x3FF0000000000000},
    {".5", number_fault::none, 0x3FE0000000000000},
    {"-.5", number_fault::none, 0xBFE0000000000000},
    {"0.1", number_fault::none, 0x3FB999999999999A},
    {"1.25e3", number_fault::none, 0x4093880000000000},
    {"125E+1", number_fault::none, 0x4093880000000000},
    {"12500e-1", number_fault::none, 0x4093880000000000},
    {" \t1\t ", number_fault::none, 0x3FF0000000000000},
    {"9007199254740993", number_fault::none, 0x4340000000000000},
    {"4e-320", number_fault::none, 0x0000000000001FA0},
    {"1.7976931348623157e308", number_fault::none, 0x7FEFFFFFFFFFFFFF},
    {"", number_fault::not_decimal, 0},
    {" ", number_fault::not_decimal, 0},
    {"+", number_fault::not_decimal, 0},
    {"-", number_fault::not_decimal, 0},
    {".", number_fault::not_decimal, 0},
    {"1e", number_fault::not_decimal, 0},
    {"1e+", number_fault::not_decimal, 0},
    {"e5", number_fault::not_decimal, 0},
    {"0x10", number_fault::not_decimal, 0},
    {"0x1p3", number_fault::not_decimal, 0},
    {"1_00", number_fault::not_decimal, 0},
    {"1 0", number_fault::not_decimal, 0},
    {"5m", number_fault::not_decimal, 0},
    {"+-1", number_fault::not_decimal, 0},
    {"++1", number_fault::not_decimal, 0},
    {"1.2.3", number_fault::not_decimal, 0},
    {"1,5", number_fault::not_decimal, 0},
    {"infinite", number_fault::not_decimal, 0},
    {"nan(", number_fault::not_decimal, 0},
    {"inf", number_fault::not_finite, 0},
    {"-INF", number_fault::not_finite, 0},
    {"+Infinity", number_fault::not_finite, 0},
    {"nan", number_fault::not_finite, 0},
    {"NaN", number_fault::not_finite, 0},
    {"nan(1)", number_fault::not_finite, 0},
    {"1e400", number_fault::not_finite, 0},
    {"-1e309", number_fault::not_finite, 0},
    {"1.8e308", number_fault::not_finite, 0},
    // A mantissa's places count: 0.001e311 is 1e308, 1000e-327 is 1e-324.
    {"0.001e311", number_fault::none, 0x7FE1CCF385EBC8A0},
    {"1000e-327", number_fault::underflow, 0},
    {"100000e306", number_fault::not_finite, 0},
    {"1e-400", number_fault::underflow, 0},
    {"-1e-400", number_fault::underflow, 0},
    {"0.0000000000000000000000000000000000000000000000000001e-300", number_fault::underflow, 0},
    {"1e-99999999999999999999999", number_fault::underflow, 0},
    {"1e99999999999999999999999", number_fault::not_finite, 0},
    {"0e-99999", number_fault::none, 0x0000000000000000},
};

TEST(DecimalNumber, AcceptsWithItsBitsOrRefusesWithItsFault) {
  for (const Case &c : grammar_cases) {
    double v = 7.0;  // left as it is on a refusal
    EXPECT_EQ(egm::read_decimal(c.text, v), c.fault) << "[" << c.text << "]";
    EXPECT_SAME_BITS(v, c.fault == number_fault::none ? egm_test::double_of(c.bits) : 7.0)
        << "[" << c.text << "]";
  }
}

TEST(DecimalNumber, RefusalsInWords) {
  const struct {
    const char *text;
    const char *words;
  } cases[] = {
      {"1_00", "\"1_00\" is not a decimal number (as 12.5, -3 or 1.25e3)"},
      {"", "\"\" is not a decimal number (as 12.5, -3 or 1.25e3)"},
      {"inf", "\"inf\" is not a finite number"},
      {"1e999", "\"1e999\" is not a finite number"},
      {"1e-999", "\"1e-999\" is too close to 0 to be read (it would be 0)"},
      {"2.5", ""},
  };
  for (const auto &c : cases) {
    double v = 0.0;
    EXPECT_EQ(egm::decimal_number(c.text, v), c.words);
  }
}

}  // namespace
