// Where a stroke line (theta in radians, 0 < theta < pi; ground position g,
// m; the points (g + y cos(theta) / sin(theta), y)) crosses a capture circle
// (centre cx, cy and radius r, m):
//
//   k = 1 / tan(theta)
//   d = ((cy * k) + g - cx) / sqrt(k * k + 1)      -- in exactly this order
//   beta = theta - pi/2 when d >= 0, theta + pi/2 when d < 0
//   |d| >  r : miss, miss_marker (-1000) in all four coordinates
//   |d| == r : tangent, P = (cx + r cos beta, cy + r sin beta) twice
//   |d| <  r : alpha = acos(|d| / r); first point at beta - alpha, second at
//              beta + alpha, each coordinate r cos or r sin plus the centre.
// The second point is the higher one when d > 0, the first when d < 0. No
// tolerance: an exact tangent can come out as a miss or as two close points
// by the last bit of d. A NaN reaching d or r gives four NaNs, and so does
// theta = 0.
#pragma once

namespace egm {

struct line_crossing {
  double x1, y1;  // first point, m
  double x2, y2;  // second point, m
};

line_crossing circle_line_crossing(double cx, double cy, double r, double theta, double g);

}  // namespace egm
