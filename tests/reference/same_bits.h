// Two doubles are the same result when their bits agree, or both are NaN
// (payload and sign ignored): how the fast forms are held to the reference.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace egm_reference {

inline bool same_bits(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) {
    return true;
  }
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace egm_reference
