// Getters of the infinities, assembled from their bit patterns.
//   rtGetInf        0x7FF00000 00000000 (either byte order)
//   rtGetMinusInf   0xFFF00000 00000000 (either byte order)
//   rtGetInfF       0x7F800000
//   rtGetMinusInfF  0xFF800000
#pragma once

namespace egm {

double rtGetInf();
float rtGetInfF();
double rtGetMinusInf();
float rtGetMinusInfF();

}  // namespace egm
