#include "analysis/get_EGM_expose_arc_section.h"

#include "analysis/sweep_plan.h"
#include "geometry/scan.h"
#include "geometry/sweep_capture.h"

namespace egm {

void get_EGM_expose_arc_section(double current, double theta, double slope_degrees,
                                const conductor_xy &xy, exposure_bounds &bounds) {
  const sweep_plan plan(current, theta, slope_degrees, xy);
  // The capture of each line is decided by the fast search, which gives the
  // literal search's decision to the bit; the bookkeeping is scan's own.
  // Only the stretches within reach are visited, in rising order: the lines
  // between them go to no conductor and would change nothing.
  sweep_state state;
  int hint = -1;
  for (int r = 0; r < plan.stretches; ++r) {
    const line_range &range = plan.ranges[static_cast<std::size_t>(r)];
    for (long long i = range.first; i <= range.last; ++i) {
      const double g = plan.line_position(i);
      scan_step(state, g, sweep_capture(plan.setup, g, hint));
    }
  }
  bounds = state.bounds;
}

}  // namespace egm
