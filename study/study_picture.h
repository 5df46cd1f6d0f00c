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

// One stroke line running along the ground line (along_ground): its height
// above the ground line (turned frame, m), who takes it (1..n, 0 for none:
// below the ground striking distance the ground, above every circle a
// miss) and where along the ground line it is taken (turned frame, m: the
// circle's entry, cx -+ sqrt((r - d) (r + d)), d = height - cy; NaN for
// none).
struct along_line {
  double height;
  int conductor;
  double taken_at;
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
  // Whether the stroke lines run along the ground line (along_ground of
  // theta): then lines is empty, along holds them, each coming from far
  // upstream (from the left when from_left, theta near pi), and start and
  // end are heights above the ground line.
  bool along = false;
  bool from_left = false;
  std::vector<along_line> along_lines;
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
// intervals as well (the lines spacing_m apart all the same). At an angle
// along the ground the first construction's lines along it
// (sweep/sweep_along.h), spacing_m apart across them, and the runs the
// cell gives, heights above the ground line.
// current in kA, angle in degrees from level ground. When cancel is given
// and becomes true, the sweep stops early and the picture is to be discarded.
sweep_picture study_sweep_lines(const study &s, double current, double angle_degrees,
                                const std::atomic<bool> *cancel = nullptr);

}  // namespace egm
