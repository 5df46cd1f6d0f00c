// The sweep of one current and one stroke angle, set up once: striking
// distances, the tower with its capture radii turned onto the slope, the
// window of stroke lines, the fast first-capture decision prepared for it,
// and the stretches of lines within reach of a capturing circle. The
// exposure construction, the long-run estimate and the report's picture of
// a sweep all start from it.
//
// Striking distances: egm_striking_distances (models/striking_distance.h),
// h the input height of conductor 1.
// The window: the extremes of the turned positions and heights (NaN passed
// over, the first of equal extremes kept), widened by the phase radius (left,
// right) and the shield radius (bottom, top) plus 1 m, with the corners
// projected along the stroke direction onto the ground line; lines
// 1 / sin(theta) apart, count trunc(((step - start) + end) / step) (0 for a
// NaN, infinite or 32-bit-overflowing count).
#pragma once

#include <array>
#include <cstdint>

#include "fourteen_conductor/records.h"
#include "sweep/sweep_capture.h"
#include "sweep/sweep_window.h"
#include "models/striking_distance.h"

namespace egm {

// The tower's table with capture radii, turned onto the slope (degrees).
conductor_table egm_rotated_table(const conductor_xy &xy, double slope_degrees,
                                  const striking_distances &s);

// The window of one stroke angle over a rotated table (sweep/sweep_window.h).
sweep_window egm_sweep_window(const conductor_table &rotated, double theta,
                              const striking_distances &s);


// Everything above for current (kA), stroke angle theta (radians) and slope
// (degrees) over the tower xy, with the fast decision prepared for the
// window's lines. The setup points into the plan's own table, so a plan is
// neither copied nor moved.
struct sweep_plan {
  sweep_plan(double current, double theta, double slope_degrees, const conductor_xy &xy);
  sweep_plan(const sweep_plan &) = delete;
  sweep_plan &operator=(const sweep_plan &) = delete;

  // Ground position (m) of line i of the window: i * step + start.
  double line_position(long long i) const {
    return static_cast<double>(i) * window.step + window.start;
  }
  // How many lines the stretches within reach hold.
  long long lines_in_reach() const;

  double theta;  // radians
  striking_distances distances;
  conductor_table rotated;
  sweep_window window;
  sweep_setup setup;
  line_ranges ranges;  // the first `stretches` are used
  int stretches;
};

}  // namespace egm
