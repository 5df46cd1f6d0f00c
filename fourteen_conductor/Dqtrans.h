// Turn the tower onto sloping ground.
//
// a = (angle / 180) * pi, division first, pi = 3.141592653589793. For each
// conductor k (x, y as they stand):
//   x' = x*cos(a) - sin(a)*y,   y' = x*sin(a) + cos(a)*y
// written back into rows 1 and 2 of table, then all 42 doubles copied to out;
// the radii (row 3) pass unchanged. angle in degrees; a positive angle turns
// counter-clockwise. NaN and infinities propagate through the arithmetic.
#pragma once

#include "fourteen_conductor/records.h"

namespace egm {

void Dqtrans(conductor_table &table, double angle, conductor_table &out);

}  // namespace egm
