// The window of a sweep: the parallel stroke lines at one angle that cover
// every capture circle. The extremes of the circles' positions and heights
// (NaN passed over, the first of equal extremes kept) are widened by
// horizontal_pad (left, right) and vertical_pad (bottom, top) plus 1 m, and
// the corners are followed along the stroke direction down to the ground
// line: for theta < pi/2 from (left, top) to (right, bottom), for theta >
// pi/2 from (left, bottom) to (right, top), for a vertical stroke straight
// down. Lines lie spacing / sin(theta) apart (m) from the first position;
// their count is trunc(((step - start) + end) / step), 0 for a NaN,
// infinite or 32-bit-overflowing count.
#pragma once

#include <cstdint>

#include "geometry/circle_set.h"

namespace egm {

struct sweep_window {
  double start;  // m, ground position of the first line
  double end;    // m
  double step;   // m, spacing / sin(theta)
  std::int32_t count;
};

sweep_window sweep_window_of(const circle_set &rotated, double theta, double horizontal_pad,
                             double vertical_pad, double spacing);

}  // namespace egm
