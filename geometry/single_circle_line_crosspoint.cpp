#include "geometry/single_circle_line_crosspoint.h"

#include <cmath>

#include "geometry/constants.h"

namespace egm {

void single_circle_line_crosspoint(const capture_circle &circle, const stroke_line &line,
                                   crossing_points &points) {
  const double cx = circle[0];
  const double cy = circle[1];
  const double r = circle[2];
  const double theta = line[0];
  const double g = line[1];

  const double k = 1.0 / std::tan(theta);
  // (cy * k) + g - cx is summed left to right; any other grouping is a
  // different double.
  const double d = (cy * k + g - cx) / std::sqrt(k * k + 1.0);
  // A line through the centre (d == 0) takes the same branch as d > 0.
  const double beta = d < 0.0 ? theta + half_pi : theta - half_pi;
  const double dist = std::fabs(d);

  if (dist > r) {
    points = {miss_marker, miss_marker, miss_marker, miss_marker};
  } else if (dist == r) {
    const double px = r * std::cos(beta) + cx;
    const double py = r * std::sin(beta) + cy;
    points = {px, py, px, py};
  } else {
    const double alpha = std::acos(dist / r);
    points = {r * std::cos(beta - alpha) + cx, r * std::sin(beta - alpha) + cy,
              r * std::cos(beta + alpha) + cx, r * std::sin(beta + alpha) + cy};
  }
}

}  // namespace egm
