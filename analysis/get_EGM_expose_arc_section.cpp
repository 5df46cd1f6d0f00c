#include "analysis/get_EGM_expose_arc_section.h"

#include <cstring>
#include <vector>

#include "analysis/sweep_plan.h"
#include "analysis/sweep_hints.h"
#include "exact/exact_capture.h"
#include "geometry/scan.h"
#include "geometry/sweep_capture.h"
#include "geometry/sweep_runs.h"

namespace egm {

namespace {

// The angle-free points of the exact construction for the plan's circles,
// kept per thread for the last circles seen: the cells of one current share
// them. They only tell the sweep where the winner may change.
const exact_points &points_for(const sweep_plan &plan) {
  struct memo {
    bool valid = false;
    conductor_table rotated{};
    double ground = 0.0;
    exact_points points;
  };
  thread_local memo m;
  const bool same = m.valid && std::memcmp(m.rotated.data(), plan.rotated.data(), sizeof m.rotated) == 0 &&
                    std::memcmp(&m.ground, &plan.distances.ground, sizeof m.ground) == 0;
  if (!same) {
    m.rotated = plan.rotated;
    m.ground = plan.distances.ground;
    m.points = exact_points_of(plan.setup.circles, plan.distances.ground);
    m.valid = true;
  }
  return m.points;
}

}  // namespace

void get_EGM_expose_arc_section(double current, double theta, double slope_degrees,
                                const conductor_xy &xy, exposure_bounds &bounds) {
  const sweep_plan plan(current, theta, slope_degrees, xy);
  // The capture of each line is the literal search's decision to the bit,
  // found for whole runs of lines at once (geometry/sweep_runs.h); the
  // bookkeeping is scan's own, run by run (scan_run). Only the stretches
  // within reach are visited, in rising order: the lines between them go
  // to no conductor and would change nothing.
  thread_local std::vector<expected_piece> expected;
  thread_local std::vector<line_run> runs;
  runs.clear();
  expected.clear();
  if (plan.stretches > 0 && !plan.setup.literal_only) {
    expected_pieces(plan.setup.circles, theta, plan.distances.ground, points_for(plan), expected);
  }
  for (int r = 0; r < plan.stretches; ++r) {
    const line_range &range = plan.ranges[static_cast<std::size_t>(r)];
    sweep_runs(plan.setup, plan.window.start, plan.window.step, range.first, range.last, expected, runs);
  }
  sweep_state state;
  for (const line_run &run : runs) {
    scan_run(state.bounds.data(), state.flags.data(), conductor_count, plan.line_position(run.first),
             plan.line_position(run.first + 1), plan.line_position(run.last), run.last - run.first + 1,
             run.conductor, 0.0, state.last_opened, state.last_extended);
  }
  bounds = state.bounds;
}

}  // namespace egm
