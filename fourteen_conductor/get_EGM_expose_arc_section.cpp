#include "fourteen_conductor/get_EGM_expose_arc_section.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "fourteen_conductor/sweep_plan.h"
#include "sweep/sweep_hints.h"
#include "exact/exact_capture.h"
#include "geometry/run_record.h"
#include "fourteen_conductor/scan.h"
#include "sweep/sweep_capture.h"
#include "sweep/sweep_runs.h"
#include "numeric/fnv1a.h"

namespace egm {

namespace {

// The angle-free points of the exact construction for the plan's circles,
// kept per thread for every set of circles seen (the cells of one current
// share them; a run has a hundred currents), keyed by the bits of the
// circles and the ground distance. They only tell the sweep where the
// winner may change. Past 512 sets the store starts afresh.
const exact_points &points_for(const sweep_plan &plan) {
  struct circles_key {
    conductor_table rotated;
    double ground;
    bool operator==(const circles_key &o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
  };
  struct key_hash {
    std::size_t operator()(const circles_key &k) const {
      return static_cast<std::size_t>(fnv1a(&k, sizeof k));
    }
  };
  thread_local std::unordered_map<circles_key, exact_points, key_hash> store;
  circles_key key{};
  key.rotated = plan.rotated;
  key.ground = plan.distances.ground;
  const auto found = store.find(key);
  if (found != store.end()) {
    return found->second;
  }
  if (store.size() >= 512) {
    store.clear();
  }
  return store.emplace(key, exact_points_of(plan.setup.circles, plan.distances.ground)).first->second;
}

}  // namespace

void get_EGM_expose_arc_section(double current, double theta, double slope_degrees,
                                const conductor_xy &xy, exposure_bounds &bounds) {
  const sweep_plan plan(current, theta, slope_degrees, xy);
  // The capture of each line is the literal search's decision to the bit,
  // found for whole runs of lines at once (sweep/sweep_runs.h); the
  // bookkeeping is scan's own, run by run (record_run). Only the stretches
  // within reach are visited, in rising order: the lines between them go
  // to no conductor and would change nothing.
  static const exact_points unused;
  const bool guided = plan.stretches > 0 && !plan.setup.literal_only;
  thread_local std::vector<line_run> runs;
  runs_within_reach(plan.setup, plan.window.start, plan.window.step, plan.ranges, plan.stretches,
                    guided ? points_for(plan) : unused, runs);
  sweep_state state;
  for (const line_run &run : runs) {
    record_run(state.bounds.data(), state.flags.data(), conductor_count, plan.line_position(run.first),
             plan.line_position(run.first + 1), plan.line_position(run.last), run.last - run.first + 1,
             run.conductor, 0.0, state.last_opened, state.last_extended);
  }
  bounds = state.bounds;
}

}  // namespace egm
