/*
 * Projects a point along a line at the given angle onto height zero.
 */
#include "geometry/point_shadow_on_x.h"

#include <cmath>

#include "geometry/constants.h"

namespace egm {

double point_shadow_on_x(const plane_point &point, double angle) {
  if (angle == half_pi) {
    return point[0];
  }
  return point[0] - point[1] / std::tan(angle);
}

}  // namespace egm
