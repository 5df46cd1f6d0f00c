#include "geometry/point_shadow_on_x.h"

#include <cmath>

namespace egm {

double point_shadow_on_x(const plane_point &point, double angle) {
  if (angle == 1.5707963267948966) {
    return point[0];
  }
  return point[0] - point[1] / std::tan(angle);
}

}  // namespace egm
