// Follow the stroke line through point (x, y) at angle (radians) down to the
// ground line (height 0) and return where it lands (m):
//   angle == 1.5707963267948966 exactly -> x (vertical stroke, no division)
//   otherwise                           -> x - y / tan(angle)
// Callers pass 0 < angle < pi; at 0 or pi the division gives inf or NaN,
// unguarded. NaN propagates.
#pragma once

#include "fourteen_conductor/records.h"

namespace egm {

double point_shadow_on_x(const plane_point &point, double angle);

}  // namespace egm
