// Getters of the quiet NaN, assembled from their bit patterns.
//   rtGetNaN   little-endian 0xFFF80000 00000000 (sign bit set),
//              big-endian    0x7FFFFFFF FFFFFFFF
//   rtGetNaNF  little-endian 0xFFC00000, big-endian 0x7FFFFFFF
#pragma once

namespace egm {

double rtGetNaN();
float rtGetNaNF();

}  // namespace egm
