// Where the stroke line through (x, y) (m) at angle theta (radians, from the
// ground line) comes down to the ground line (height 0), m:
//   theta == pi/2 exactly -> x (a vertical stroke, no division)
//   otherwise             -> x - y / tan(theta)
// For 0 < theta < pi; at 0 or pi the division gives inf or NaN, unguarded.
// NaN propagates.
#pragma once

#include <cmath>

#include "geometry/constants.h"

namespace egm {

inline double ground_landing(double x, double y, double theta) {
  return theta == half_pi ? x : x - y / std::tan(theta);
}

}  // namespace egm
