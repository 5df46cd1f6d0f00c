/*
 * Works through the same ladder of cases as guarded_pow, but tests and returns the global rtNaN
 * and rtInf.
 */
#include "numeric/rt_powd_snf.h"

#include <cmath>

#include "numeric/rt_nonfinite.h"

namespace egm {

double rt_powd_snf(double base, double exponent) {
  if (rtIsNaN(base) || rtIsNaN(exponent)) {
    return rtNaN;
  }
  const double B = std::fabs(base);
  const double E = std::fabs(exponent);
  // This relies on the filled globals: while they are still zero, an exponent of 0 would count as
  // infinite.
  if (rtIsInf(exponent)) {
    if (B == 1.0) {
      return rtNaN;
    }
    if (B > 1.0) {
      return exponent > 0.0 ? rtInf : 0.0;
    }
    return exponent > 0.0 ? 0.0 : rtInf;
  }
  if (E == 0.0) {
    return 1.0;
  }
  if (E == 1.0) {
    return exponent > 0.0 ? base : 1.0 / base;
  }
  if (exponent == 2.0) {
    return base * base;
  }
  // A negative base with exponent 0.5 falls through to the fraction test below and gives rtNaN.
  if (exponent == 0.5 && base >= 0.0) {
    return std::sqrt(base);
  }
  if (base < 0.0 && exponent > std::floor(exponent)) {
    return rtNaN;
  }
  return std::pow(base, exponent);
}

}  // namespace egm
