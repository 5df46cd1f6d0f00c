// Every stroke line of one sweep with what takes it, for pictures of the
// construction: the same window and the same decisions as the exposure
// construction (the literal first-capture search per line, then the ground
// test).
#pragma once

#include <vector>

#include "analysis/get_EGM_expose_arc_section.h"
#include "geometry/records.h"

namespace egm {

struct line_capture {
  double g;          // ground position of the line in the turned frame, m
  double conductor;  // 1..14 when that conductor takes the line, 0 for the ground
  double height;     // capture height in the turned frame, m (0 for the ground)
};

struct sweep_picture {
  striking_distances distances;
  conductor_table rotated;  // the tower turned onto the slope, with radii
  sweep_window window;
  std::vector<line_capture> lines;
  exposure_bounds bounds;  // as get_EGM_expose_arc_section gives them
};

// The sweep at current (kA), stroke angle theta (radians) and slope
// (degrees) over the tower xy.
sweep_picture sweep_lines(double current, double theta, double slope_degrees,
                          const conductor_xy &xy);

}  // namespace egm
