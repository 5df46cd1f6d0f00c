#include "geometry/circle_line_crossing.h"

#include <cmath>

#include "geometry/constants.h"

namespace egm {

line_crossing circle_line_crossing(double cx, double cy, double r, double theta, double g) {
  const double k = 1.0 / std::tan(theta);
  // (cy * k) + g - cx is summed left to right; any other grouping is a
  // different double.
  const double d = (cy * k + g - cx) / std::sqrt(k * k + 1.0);
  // A line through the centre (d == 0) takes the same branch as d > 0.
  const double beta = d < 0.0 ? theta + half_pi : theta - half_pi;
  const double dist = std::fabs(d);
  if (dist > r) {
    return {miss_marker, miss_marker, miss_marker, miss_marker};
  }
  if (dist == r) {
    const double px = r * std::cos(beta) + cx;
    const double py = r * std::sin(beta) + cy;
    return {px, py, px, py};
  }
  const double alpha = std::acos(dist / r);
  return {r * std::cos(beta - alpha) + cx, r * std::sin(beta - alpha) + cy,
          r * std::cos(beta + alpha) + cx, r * std::sin(beta + alpha) + cy};
}

}  // namespace egm
