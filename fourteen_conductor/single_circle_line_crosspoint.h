// Intersect a capture circle (cx, cy, r in m) with a stroke line
// (theta in radians, ground position g in m).
//
//   k = 1 / tan(theta)
//   d = ((cy * k) + g - cx) / sqrt(k * k + 1)      -- in exactly this order
//   beta = theta - pi/2 when d >= 0, theta + pi/2 when d < 0
//   |d| >  r : miss, -1000 in all four outputs
//   |d| == r : tangent, P = (cx + r cos beta, cy + r sin beta) written twice
//   |d| <  r : alpha = acos(|d| / r); first point at beta - alpha, second at
//              beta + alpha, each coordinate r*cos or r*sin plus the centre.
// For 0 < theta < pi the second point is the higher one when d > 0, the
// first when d < 0. No tolerance anywhere: an exact tangent can come out as a
// miss or as two close points by the last bit of d. A NaN reaching d or r
// gives four NaNs (neither comparison holds and acos(NaN) is NaN); theta = 0
// does too.
#pragma once

#include "fourteen_conductor/records.h"

namespace egm {

void single_circle_line_crosspoint(const capture_circle &circle, const stroke_line &line,
                                   crossing_points &points);

}  // namespace egm
