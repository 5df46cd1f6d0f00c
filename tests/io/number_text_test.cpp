// Numbers of the machine-readable files: the shortest text that reads back
// to the same double, in the layouts %.17g and nlohmann-json used before.
#include "io/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/bits.h"

namespace {

// Hand-written cases: the shortest digits are those of the decimal typed
// in the source (2.8, 250) or well known (0.1 + 0.2 is
// 0.30000000000000004; 5e-324 the least subnormal, DBL_MAX
// 1.7976931348623157e+308); the layouts those of printf's %.17g (fixed for
// decimal exponents -4 to 16) and of nlohmann-json (fixed for -4 to 14, a
// ".0" after whole numbers); a zero of either sign is shown as 0.
TEST(NumberText, HandWrittenCases) {
  const struct {
    double v;
    const char *csv, *json;
  } cases[] = {
      {2.8, "2.8", "2.8"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
      {250.0, "250", "250.0"},
      {0.0, "0", "0.0"},
      {-0.0, "0", "0.0"},
      {-2.5, "-2.5", "-2.5"},
      {0.0001, "0.0001", "0.0001"},
      {1e-5, "1e-05", "1e-05"},
      {1.25e-7, "1.25e-07", "1.25e-07"},
      {123456789012345.0, "123456789012345", "123456789012345.0"},
      {1e15, "1000000000000000", "1e+15"},
      {1e16, "10000000000000000", "1e+16"},
      {1.5e17, "1.5e+17", "1.5e+17"},
      {1e100, "1e+100", "1e+100"},
      {5e-324, "5e-324", "5e-324"},
      {DBL_MAX, "1.7976931348623157e+308", "1.7976931348623157e+308"},
      {HUGE_VAL, "inf", "inf"},
      {-HUGE_VAL, "-inf", "-inf"},
      {std::nan(""), "nan", "nan"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(egm::number_text(c.v), c.csv) << egm_test::describe(c.v);
    EXPECT_EQ(egm::json_number_text(c.v), c.json) << egm_test::describe(c.v);
  }
}

// A refused value is shown with every digit that tells it from the bound
// it passes (six digits would show 100000.0001 as the 100000 it exceeds);
// the bounds as %g writes them. Each expected text typed from the
// decimal of the source.
TEST(NumberText, OutsideShowsTheValueRefused) {
  const struct {
    double v, low, high;
    bool open;
    const char *text;
  } cases[] = {
      {100000.0001, 0.0, 1e5, true, "100000.0001 is outside (0, 100000]"},
      {-1e-305, 0.0, 1e5, false, "-1e-305 is outside [0, 100000]"},
      {0.0, 0.0, 1e7, true, "0 is outside (0, 1e+07]"},
      {-0.0, 0.0, 1e7, true, "0 is outside (0, 1e+07]"},
      {89.00000000000001, -89.0, 89.0, false, "89.00000000000001 is outside [-89, 89]"},
      {std::nan(""), 0.0, 1.0, false, "nan is outside [0, 1]"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(egm::outside_text(c.v, c.low, c.high, c.open), c.text) << egm_test::describe(c.v);
  }
}

// The count of significant digits of a number's text.
int digit_count(const std::string &text) {
  const std::size_t end = text.find('e');
  const std::string mantissa = text.substr(0, end);
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string::npos) {
    return 1;
  }
  std::size_t last = mantissa.find_last_of("123456789");
  int n = 0;
  for (std::size_t i = first; i <= last; ++i) {
    n += mantissa[i] >= '0' && mantissa[i] <= '9' ? 1 : 0;
  }
  return n;
}

// Random doubles over every exponent (random bits) and decimal-looking
// ones (k / 10^m, as inputs and figures often are): each text reads back
// (strtod) to the same bits, and none with one digit fewer does: the
// correctly rounded text of one digit fewer (%.*e, a brute-force
// independent of to_chars) reads back to another double.
TEST(NumberText, ReadsBackAndIsShortest) {
  std::mt19937_64 random(20261218);
  for (int n = 0; n < 200000; ++n) {
    double v = 0.0;
    if (n % 2 == 0) {
      v = egm_test::double_of(random());
      if (!std::isfinite(v)) {
        continue;
      }
    } else {
      v = static_cast<double>(random() % 10000000) / std::pow(10.0, static_cast<double>(random() % 12));
    }
    for (const std::string &text : {egm::number_text(v), egm::json_number_text(v)}) {
      ASSERT_EQ(egm_test::bits_of(std::strtod(text.c_str(), nullptr)), egm_test::bits_of(v))
          << text << " for " << egm_test::describe(v);
    }
    const int digits = digit_count(egm::number_text(v));
    if (digits > 1) {
      char fewer[64];
      std::snprintf(fewer, sizeof fewer, "%.*e", digits - 2, v);
      ASSERT_NE(egm_test::bits_of(std::strtod(fewer, nullptr)), egm_test::bits_of(v))
          << fewer << " is shorter than " << egm::number_text(v);
    }
  }
}

}  // namespace
