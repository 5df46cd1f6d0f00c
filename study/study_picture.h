// Every stroke line of one sweep with what takes it, for pictures of the
// construction, and each conductor's run and exposed width; with the exact
// construction each conductor's capture intervals.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "models/striking_distance.h"
#include "study/analyse_study.h"
#include "study/study.h"
#include "sweep/sweep_window.h"

namespace egm {

struct picture_conductor {
  std::string name;
  int group;     // -1 for a shield wire, else the index of its phase group
  double x, y;   // as read, in the tower's own frame (m)
  double rx, ry; // turned onto the slope (m)
  double r;      // capture radius (m)
};

struct sweep_picture {
  double current;        // kA
  double angle_degrees;  // stroke angle, degrees from level ground
  double slope_degrees;
  double theta;          // the stroke angle in the turned frame, radians
  std::vector<picture_conductor> conductors;
  std::vector<std::string> groups;  // phase group names, "1" ... for egmshield's tower
  striking_distances distances;
  sweep_window window;
  std::vector<line_capture> lines;
  std::vector<double> start, end;  // each conductor's run on the ground line (0, 0: none)
  // Each conductor's exposed width in the legend (m): a study's the cell's
  // width (study_cell), egmshield's tower's end - start.
  std::vector<double> width;
  // With the exact construction: each conductor's capture intervals on the
  // ground line (turned frame, m; conductor 1-based).
  struct interval {
    double from, to;
    int conductor;
  };
  std::vector<interval> exact;
};

// A study's cell at one current and stroke angle (study_cell_runs): the
// circles and stroke lines of the first construction (for ieee-1243 at each
// phase's own height, the first phase height's), decided against the
// study's ground (level, sloping or its profile); the runs on the ground
// line those lines make, each conductor's from its own construction; the
// widths of the study's construction; with the exact construction its
// intervals as well (the lines spacing_m apart all the same).
// current in kA, angle in degrees from level ground. When cancel is given
// and becomes true, the sweep stops early and the picture is to be discarded.
sweep_picture study_sweep_lines(const study &s, double current, double angle_degrees,
                                const std::atomic<bool> *cancel = nullptr);

}  // namespace egm
