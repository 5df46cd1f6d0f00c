// The lines of a sweep decided in runs of one winner, each run at once
// where a bound proves every line of it, and line by line only near a
// change of winner. Every line gets exactly the decision of sweep_capture,
// which is the literal search's.
//
// A run of lines a..b (ground positions g_a <= g <= g_b, m) goes to
// conductor W when
//  * every line of it meets W's circle away from a tangent: the computed
//    q = sqrt((r - |d|)(r + |d|)) of both end lines is at least 1e-4 r and
//    r - |d| is far above the rounding of d. |d| is linear in g, so no line
//    between comes nearer a tangent than the end lines;
//  * the lowest height W can have on any line of it,
//        floor = min(e_W(g_a), e_W(g_b)) - m_W,
//    reaches the ground distance. The upper crossing height e(g) is concave
//    in g (a line plus the upper half of a circle), so its exact value is
//    at least the smaller of its end values. e is computed as sweep_capture
//    does; the margin m covers the rounding of the computed and of the
//    literal heights from one d (eight times their bound) and the rounding
//    of d itself times the steepest de/dd on the run, 1 + r / q;
//  * every other conductor p within reach of the run stays below W on every
//    line, by the first bound that shows it: p's quadratic ceiling below
//    W's chord (no square root); W's and p's heights at the end lines of
//    p's part of the run with a lower bound of their difference between
//    them (tight for radii of one size, from the curvature, from the falling
//    slopes, or from W's chord and p's tangents); or p's highest height on
//    the lines (next to the line through its top point) below W's floor.
//    Literal heights never exceed the computed cy + r, which stands in
//    wherever p's end lines come near a tangent.
// A run decided for no conductor (its lines to the ground) needs every
// conductor within reach below the ground distance on every line.
// A run that cannot be proved is split (its end lines first, then in two);
// short ones are decided line by line. NaN values fail every test and go
// line by line; a sweep decided literally throughout
// (sweep_setup.literal_only, or a circle reaching the miss marker) is
// decided line by line as well.
//
// What to expect comes from the caller: pieces of the ground line and the
// conductor likely to take their lines (the exact construction's capture
// intervals are the natural ones), the rest expected to go to the ground.
// They only save work: a wrong or missing piece changes no decision.
#pragma once

#include <cstddef>
#include <vector>

#include "sweep/sweep_capture.h"

namespace egm {

struct line_run {
  long long first, last;  // line indices, first <= last
  int conductor;          // 1-based, 0 for none
};

// Lines a..b taken by conductor c appended to the runs out, merged into the
// last run when it is c's and ends at line a - 1; nothing for c = 0.
inline void append_run(std::vector<line_run> &out, long long a, long long b, int c) {
  if (c == 0) {
    return;
  }
  if (!out.empty() && out.back().conductor == c && out.back().last + 1 == a) {
    out.back().last = b;
  } else {
    out.push_back({a, b, c});
  }
}

struct expected_piece {
  double from, to;  // ground positions, m
  int conductor;    // 1-based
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
