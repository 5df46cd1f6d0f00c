// Every stroke line of one sweep with what takes it, for pictures of the
// construction: the sweep plan of the exposure construction, each line
// decided by the literal first-capture search and the ground test, and the
// runs kept by scan's rules in the same pass, so that the bounds are those
// get_EGM_expose_arc_section gives.
#pragma once

#include <vector>

#include "analysis/sweep_plan.h"
#include "geometry/records.h"

namespace egm {

struct line_capture {
  double g;          // ground position of the line in the turned frame, m
  double conductor;  // 1..14 when that conductor takes the line, 0 for the ground
  double height;     // capture height in the turned frame, m (0 for the ground)
};

struct sweep_picture {
  double current;        // kA
  double angle_degrees;  // stroke angle, degrees from the ground line
  double slope_degrees;
  conductor_xy xy;  // the tower as read, in its own frame
  striking_distances distances;
  conductor_table rotated;  // the tower turned onto the slope, with radii
  sweep_window window;
  std::vector<line_capture> lines;
  exposure_bounds bounds;  // as get_EGM_expose_arc_section gives them
};

// The sweep at current (kA), stroke angle (degrees, converted as
// (degrees / 180) * pi) and slope (degrees) over the tower xy.
sweep_picture sweep_lines(double current, double angle_degrees, double slope_degrees,
                          const conductor_xy &xy);

}  // namespace egm
