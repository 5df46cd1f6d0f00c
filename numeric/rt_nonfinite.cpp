#include "numeric/rt_nonfinite.h"

#include "numeric/rtGetInf.h"
#include "numeric/rtGetNaN.h"

namespace egm {

double rtInf;
double rtMinusInf;
double rtNaN;
float rtInfF;
float rtMinusInfF;
float rtNaNF;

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
