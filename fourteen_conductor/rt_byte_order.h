// Byte order of the running machine, found the way the getters of the
// non-finite values find it: store the 16-bit value 1 and look at the
// lowest-addressed byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace egm {

// True on a little-endian machine.
inline bool rt_little_endian() {
  const std::uint16_t one = 1U;
  unsigned char lowest = 0;
  std::memcpy(&lowest, &one, 1);
  return lowest == 1U;
}

// The double whose high 32-bit word is hi and low word is lo.
inline double rt_double_from_words(std::uint32_t hi, std::uint32_t lo) {
  const std::uint64_t bits = (static_cast<std::uint64_t>(hi) << 32) | lo;
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The float with the bit pattern bits.
inline float rt_float_from_bits(std::uint32_t bits) {
  float value = 0.0F;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace egm
