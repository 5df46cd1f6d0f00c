// Points of any number turned by an angle a = (degrees / 180) * pi: each
// point (x, y) becomes (x*cos(a) - sin(a)*y, x*sin(a) + cos(a)*y), evaluated
// in exactly that order, so every caller gets the same doubles.
// Counter-clockwise for a positive angle; NaN and infinities propagate.
#pragma once

namespace egm {

void turn_points(int n, const double *x, const double *y, double degrees, double *out_x,
                 double *out_y);

}  // namespace egm
