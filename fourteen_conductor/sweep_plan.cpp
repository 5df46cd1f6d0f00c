/*
 * Sets up one sweep in the constructor, each stage feeding the next: the striking distances give
 * the capture radii, the turned table gives the window, and the window's line positions bound the
 * setup from which the stretches are found. The initialisers read members set before them, so the
 * declaration order in sweep_plan must be kept.
 */
#include "fourteen_conductor/sweep_plan.h"

#include <cmath>

#include "fourteen_conductor/Dqtrans.h"
#include "geometry/constants.h"
#include "io/tower_file.h"
#include "fourteen_conductor/rt_powd_snf.h"

namespace egm {


conductor_table egm_rotated_table(const conductor_xy &xy, double slope_degrees,
                                  const striking_distances &s) {
  conductor_table table{};
  for (std::size_t k = 0; k < 2 * conductor_count; ++k) {
    table[k] = xy[k];
  }
  for (std::size_t k = 0; k < conductor_count; ++k) {
    // The last third of the table holds the radii; conductors numbered below shield_wire_count
    // take the shield distance, the others the phase distance.
    table[2 * conductor_count + k] = k < shield_wire_count ? s.shield : s.phase;
  }
  conductor_table rotated{};
  Dqtrans(table, slope_degrees, rotated);
  return rotated;
}

sweep_window egm_sweep_window(const conductor_table &rotated, double theta,
                              const striking_distances &s) {
  return sweep_window_of(circles_of(rotated), theta, s.phase, s.shield, 1.0);
}

sweep_plan::sweep_plan(double current, double theta_radians, double slope_degrees,
                       const conductor_xy &xy)
    : theta(theta_radians),
      distances(egm_striking_distances(current, height_of(xy, 1))),
      rotated(egm_rotated_table(xy, slope_degrees, distances)),
      window(egm_sweep_window(rotated, theta, distances)),
      setup{},
      ranges{},
      stretches(0) {
  // The ground positions rise with the line number, so the first and the
  // last line bound them all.
  const double last = line_position(window.count - 1);
  // The bound is the larger magnitude of the two ends: a window from -300 to 200 gives 300.
  sweep_prepare(circles_of(rotated), theta, distances.ground,
                std::fmax(std::fabs(window.start), std::fabs(last)), setup);
  // Lines out of every capturing circle's reach change nothing.
  stretches = sweep_line_ranges(setup, window.start, window.step, window.count, ranges);
}

long long sweep_plan::lines_in_reach() const {
  long long lines = 0;
  for (int r = 0; r < stretches; ++r) {
    const line_range &range = ranges[static_cast<std::size_t>(r)];
    lines += range.last - range.first + 1;
  }
  return lines;
}

}  // namespace egm
