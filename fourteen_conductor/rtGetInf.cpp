#include "fourteen_conductor/rtGetInf.h"

#include "fourteen_conductor/rt_byte_order.h"

namespace egm {

// The high and low words of the infinities are the same for both byte
// orders, so no byte-order test is needed here.
double rtGetInf() { return rt_double_from_words(0x7FF00000U, 0x00000000U); }

float rtGetInfF() { return rt_float_from_bits(0x7F800000U); }

double rtGetMinusInf() { return rt_double_from_words(0xFFF00000U, 0x00000000U); }

float rtGetMinusInfF() { return rt_float_from_bits(0xFF800000U); }

}  // namespace egm
