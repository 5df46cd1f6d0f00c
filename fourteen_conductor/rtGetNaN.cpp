/*
 * Builds each quiet NaN from one of two bit patterns, chosen at run time by the machine's byte
 * order.
 */
#include "fourteen_conductor/rtGetNaN.h"

#include "fourteen_conductor/rt_byte_order.h"

namespace egm {

double rtGetNaN() {
  return rt_little_endian() ? rt_double_from_words(0xFFF80000U, 0x00000000U)
                            : rt_double_from_words(0x7FFFFFFFU, 0xFFFFFFFFU);
}

float rtGetNaNF() {
  return rt_float_from_bits(rt_little_endian() ? 0xFFC00000U : 0x7FFFFFFFU);
}

}  // namespace egm
