#include "fourteen_conductor/rt_nonfinite.h"

#include "fourteen_conductor/rtGetInf.h"
#include "fourteen_conductor/rtGetNaN.h"
#include "numeric/constants.h"

namespace egm {

// Constant-initialised with the very patterns the getters give, so they
// hold before any code runs, static initialisers of other files included;
// rt_InitInfAndNaN writes the same values again.
namespace {
constexpr bool little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
}  // namespace

double rtInf = __builtin_bit_cast(double, 0x7FF0000000000000ULL);
double rtMinusInf = __builtin_bit_cast(double, 0xFFF0000000000000ULL);
double rtNaN = invalid_result;
float rtInfF = __builtin_bit_cast(float, 0x7F800000U);
float rtMinusInfF = __builtin_bit_cast(float, 0xFF800000U);
float rtNaNF = __builtin_bit_cast(float, little_endian ? 0xFFC00000U : 0x7FFFFFFFU);

void rt_InitInfAndNaN(std::uint64_t byteSize) {
  (void)byteSize;
  rtNaN = rtGetNaN();
  rtNaNF = rtGetNaNF();
  rtInf = rtGetInf();
  rtInfF = rtGetInfF();
  rtMinusInf = rtGetMinusInf();
  rtMinusInfF = rtGetMinusInfF();
}

bool rtIsInf(double x) { return x == rtInf || x == rtMinusInf; }

bool rtIsInfF(float x) { return x == rtInfF || x == rtMinusInfF; }

// Self-inequality is the NaN test; -ffast-math would break it and is never used.
bool rtIsNaN(double x) { return x != x; }

bool rtIsNaNF(float x) { return x != x; }

}  // namespace egm
