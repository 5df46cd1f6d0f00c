/*
 * Settles NaN, infinite and simple exponents with fixed results before std::pow gets the rest,
 * keeping no state between calls.
 */
#include "numeric/guarded_pow.h"

#include <cmath>

#include "numeric/constants.h"

namespace egm {

double guarded_pow(double base, double exponent) {
  if (std::isnan(base) || std::isnan(exponent)) {
    return invalid_result;
  }
  const double B = std::fabs(base);
  const double E = std::fabs(exponent);
  if (std::isinf(exponent)) {
    // std::pow would give 1 for a base of 1 or -1 here.
    if (B == 1.0) {
      return invalid_result;
    }
    if (B > 1.0) {
      return exponent > 0.0 ? HUGE_VAL : 0.0;
    }
    return exponent > 0.0 ? 0.0 : HUGE_VAL;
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
  if (exponent == 0.5 && base >= 0.0) {
    return std::sqrt(base);
  }
  // A negative base needs a whole exponent: (-8, 1.5) fails as 1.5 > 1, while (-2, 3) goes on to
  // std::pow and gives -8.
  if (base < 0.0 && exponent > std::floor(exponent)) {
    return invalid_result;
  }
  return std::pow(base, exponent);
}

}  // namespace egm
