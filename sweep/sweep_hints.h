// Where a sweep's runs of lines are to be expected: the capture intervals
// of the exact construction for the same circles, angle and ground
// distance, numbered as the sweep numbers conductors (from 1). They only
// guide sweep/sweep_runs, which proves every run it credits.
#pragma once

#include <vector>

#include "exact/exact_capture.h"
#include "geometry/circle_set.h"
#include "sweep/sweep_capture.h"
#include "sweep/sweep_runs.h"

namespace egm {

// theta in radians, ground in m; points from exact_points_of for the same
// circles and ground distance.
void expected_pieces(const circle_set &circles, double theta, double ground,
                     const exact_points &points, std::vector<expected_piece> &pieces);

// The runs of the lines within reach (the first `stretches` of ranges; lines
// i * step + start, m) of the sweep prepared in setup, guided by the exact
// construction for the setup's circles, angle and ground distance (points
// as above). runs is overwritten.
void runs_within_reach(const sweep_setup &setup, double start, double step,
                       const line_ranges &ranges, int stretches, const exact_points &points,
                       std::vector<line_run> &runs);

}  // namespace egm
