#include "numeric/constants.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "tests/support/bits.h"

namespace {

// The two NaNs by their bits, which the reports print: not_given stands for
// std::numeric_limits<double>::quiet_NaN(), std::nan("") and NAN, the forms
// it took the place of, so it must have their bits (sign clear, "nan");
// invalid_result is the fourteen-conductor program's rtNaN, the sign set
// ("-nan"). Expected patterns: IEEE 754 binary64's quiet NaN, 0x7FF8... with
// the sign bit 0x8000... added for rtNaN on a little-endian machine.
TEST(Constants, NanMarkersKeepTheirBits) {
  const double from_macro = static_cast<double>(NAN);
  const struct {
    const char *name;
    double value;
    std::uint64_t bits;
  } cases[] = {
      {"not_given", egm::not_given, 0x7FF8000000000000ULL},
      {"std::nan(\"\")", std::nan(""), 0x7FF8000000000000ULL},
      {"NAN", from_macro, 0x7FF8000000000000ULL},
      {"invalid_result", egm::invalid_result,
       __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0xFFF8000000000000ULL : 0x7FFFFFFFFFFFFFFFULL},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(egm_test::bits_of(c.value), c.bits) << c.name;
  }
}

}  // namespace
