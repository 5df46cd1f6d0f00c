/*
 * Turns exact capture intervals into expected pieces and hands them, with each stretch within
 * reach, to sweep_runs, which gathers the runs in one list.
 */
#include "sweep/sweep_hints.h"

namespace egm {

void expected_pieces(const circle_set &circles, double theta, double ground,
                     const exact_points &points, std::vector<expected_piece> &pieces) {
  thread_local exact_capture capture;
  exact_capture_of(circles, theta, ground, points, capture);
  pieces.clear();
  for (const capture_interval &i : capture.intervals) {
    pieces.push_back({i.from, i.to, i.conductor});
  }
}

void runs_within_reach(const sweep_setup &setup, double start, double step,
                       const line_ranges &ranges, int stretches, const exact_points &points,
                       std::vector<line_run> &runs) {
  thread_local std::vector<expected_piece> expected;
  // Kept per thread between calls, so the last call's pieces must go.
  expected.clear();
  runs.clear();
  // A literal-only sweep skips the exact construction, and its stretches go to sweep_runs with no
  // expected pieces.
  if (stretches > 0 && !setup.literal_only) {
    expected_pieces(setup.circles, setup.theta, setup.ground, points, expected);
  }
  for (int s = 0; s < stretches; ++s) {
    const line_range &r = ranges[static_cast<std::size_t>(s)];
    sweep_runs(setup, start, step, r.first, r.last, expected, runs);
  }
}

}  // namespace egm
