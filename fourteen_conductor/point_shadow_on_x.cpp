/*
 * Unpacks the point and leaves the landing position to ground_landing.
 */
#include "fourteen_conductor/point_shadow_on_x.h"

#include "geometry/ground_landing.h"

namespace egm {

double point_shadow_on_x(const plane_point &point, double angle) {
  return ground_landing(point[0], point[1], angle);
}

}  // namespace egm
