// Dqtrans for points of any number: a = (degrees / 180) * pi, and each point
// (x, y) becomes (x*cos(a) - sin(a)*y, x*sin(a) + cos(a)*y), the same
// operations in the same order, so the same doubles. Counter-clockwise for
// a positive angle; NaN and infinities propagate.
#pragma once

namespace egm {

void turn_points(int n, const double *x, const double *y, double degrees, double *out_x,
                 double *out_y);

}  // namespace egm
