// Truncation toward zero of a double to a signed 32-bit integer, defined for
// every double: a NaN, an infinity or a value outside the 32-bit range gives
// 0 (the conversion itself would be undefined there). Used for the counts of
// stroke lines and currents, where 0 means that nothing is evaluated.
#pragma once

#include <cstdint>

namespace egm {

inline std::int32_t guarded_trunc(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) {
    return 0;
  }
  return static_cast<std::int32_t>(x);
}

}  // namespace egm
