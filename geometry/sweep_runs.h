// The lines of a sweep decided in runs of one winner, each run at once
// where a bound proves every line of it, and line by line only near a
// change of winner. Every line gets exactly the decision of sweep_capture,
// which is the literal search's.
//
// A run of lines a..b (ground positions g_a <= g <= g_b, m) goes to
// conductor W, as decided for line a, when
//  * every line of it meets W's circle away from a tangent: the computed
//    q = sqrt((r - |d|)(r + |d|)) of both end lines is at least 1e-4 r and
//    r - |d| is far above the rounding of d. |d| is linear in g, so no line
//    between comes nearer a tangent than the end lines;
//  * the lowest height W can have on any line of it,
//        L = min(e_W(g_a), e_W(g_b)) - m_W,
//    reaches the ground distance. The upper crossing height e(g) is concave
//    in g (a line plus the upper half of a circle), so its exact value is
//    at least the smaller of its end values; e is computed as sweep_capture
//    does, and its margin m (eight times the bound on the rounding of the
//    computed and of the literal heights, each taken from the exact height)
//    covers both roundings;
//  * every other conductor p within reach of the run stays below L: its
//    literal heights never exceed its computed cy + r, and where both end
//    lines are away from its tangents and the line through its top point
//    lies outside the run, its exact height is largest at the end nearer
//    to that line (concavity again), so e_p(there) + m_p bounds it.
// A run decided for no conductor (line a to the ground) needs every
// conductor within reach below the ground distance in the same way.
// A run that cannot be proved is split in two; short ones are decided line
// by line. NaN values fail every test and go line by line; a sweep decided
// literally throughout (sweep_setup.literal_only, or a circle reaching the
// miss marker) is decided line by line as well.
//
// What to expect comes from the caller: pieces of the ground line and the
// conductor likely to take their lines (the exact construction's capture
// intervals are the natural ones), the rest expected to go to the ground.
// They only save work: a wrong or missing piece changes no decision.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/sweep_capture.h"

namespace egm {

struct line_run {
  long long first, last;  // line indices, first <= last
  double conductor;       // 1-based, 0 for none
};

struct expected_piece {
  double from, to;   // ground positions, m
  double conductor;  // 1-based
};

// Appends to out the runs of lines first..last (ground positions
// i * step + start, m) of the sweep prepared in setup, in rising order, each
// with the conductor sweep_capture gives every one of its lines; runs of no
// conductor are left out, and neighbouring runs of one conductor are
// joined.
// expected is sorted and its pieces apart.
void sweep_runs(const sweep_setup &setup, double start, double step, long long first,
                long long last, const std::vector<expected_piece> &expected,
                std::vector<line_run> &out);

}  // namespace egm
