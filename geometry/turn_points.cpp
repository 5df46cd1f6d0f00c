/*
 * Rotates points about the origin one by one.
 */
#include "geometry/turn_points.h"

#include <cmath>

#include "geometry/constants.h"

namespace egm {

void turn_points(int n, const double *x, const double *y, double degrees, double *out_x,
                 double *out_y) {
  const double a = degrees / 180.0 * pi;
  for (int k = 0; k < n; ++k) {
    // Copied first, so that out_x may be x itself: out_y still needs the unturned value.
    const double xk = x[k];
    const double yk = y[k];
    out_x[k] = xk * std::cos(a) - std::sin(a) * yk;
    out_y[k] = xk * std::sin(a) + std::cos(a) * yk;
  }
}

}  // namespace egm
