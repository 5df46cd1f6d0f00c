// The stroke lines that run along the ground line (theta within
// parallel_angle of 0 or pi, turned frame, geometry/constants.h). They never
// meet it, so they are named by their height h above it (m), spacing apart
// across the lines as every sweep's lines are: h = i * spacing for the whole
// numbers i from the lowest height at which a line can be taken (the ground
// striking distance, or the lowest bottom cy - r of a circle reaching it,
// whichever is higher) to the highest top cy + r.
//
// A line at h comes from far upstream, from x = -inf when from_left (theta
// near pi: the strokes travel towards +x), from +inf otherwise, and goes to
// the circle it meets first, when h reaches the ground striking distance
// (exact/exact_capture.h's exact_capture_along, decided line by line): below
// it the line runs within that distance of the ground all the way and goes
// to the ground, and a line meeting no circle misses (its stroke goes to the
// ground far away); neither counts for a conductor.
#pragma once

#include <cstdint>

#include "geometry/circle_set.h"

namespace egm {

// The lines of one sweep along the ground: h_i = (first + i) * step for
// i = 0 .. count - 1 (m). No lines (count 0) when no circle with finite,
// positive values reaches the ground distance, or their number would be
// NaN, infinite or overflow 32 bits.
struct along_lines {
  double step;        // m, the spacing across the lines
  double first;       // the whole number of steps of the lowest line
  std::int32_t count;
};

along_lines along_lines_of(const circle_set &circles, double ground, double spacing);

// The conductor (1-based) that takes the line at height h, 0 for none: the
// least entry cx - sqrt((r - d) (r + d)) from the left, or the greatest
// cx + sqrt((r - d) (r + d)) from the right, d = h - cy, over the circles
// with |d| <= r (the lower-numbered of equals), when h >= ground; NaN
// never counts.
int along_capture(const circle_set &circles, bool from_left, double ground, double h);

}  // namespace egm
