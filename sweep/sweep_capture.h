// The first-capture decision of a sweep, made without the arc cosine and
// sines wherever a cheap bound settles it, and always equal to the decision
// the literal search (geometry/first_capture.h, then the ground test) makes
// for the same line.
//
// What a stroke line needs is only which conductor's crossing point is
// highest and whether that height reaches the ground striking distance.
//
//  * Values fixed for the sweep are computed once, by the same expressions
//    as the literal search, so they are the same doubles: k = 1 / tan(theta),
//    sqrt(k * k + 1), and each centre's cy * k. The signed distance
//    d = ((cy * k) + g - cx) / sqrt(k * k + 1) is then the literal d, and the
//    hit test |d| <= r the literal one.
//  * Every computed crossing height is at most cy + r: |sin| <= 1, r >= 0 and
//    rounding is monotonic. A conductor whose bound is below the ground
//    distance is dropped for the whole sweep; the others are visited in
//    descending order of it, and the visit stops once the bound falls below
//    a height some conductor is known to reach.
//  * The upper crossing height of a hit is, in exact arithmetic,
//        e = cy - cos(theta) d + sin(theta) sqrt((r - |d|)(r + |d|)).
//    Propagating the rounding of every step (libm sin, cos, acos taken
//    within 2 ulps; the acos input error grows as r / q near a tangent, q
//    being the square root above) bounds the distance between e as computed
//    here and either literal height of the circle by
//        u (3.2 |cy| + 39 r + 1.5 r^2 / q),    u = 2^-53;
//    Lines with q < 1e-4 r are left to the literal search (below), so
//    r^2 / q <= 1e4 r and the margin can be fixed per conductor at eight
//    times the bound: m = 2^-50 (4 |cy| + 48 r + 2e4 r).
//    A hit is a candidate when e + m reaches the ground distance. The
//    candidate with the highest e - m wins outright when every other
//    candidate's e + m is below its e - m; it counts outright when its
//    e - m reaches the ground distance, otherwise its two literal heights
//    decide.
//  * A circle can be hit only from ground positions within r sqrt(k k + 1)
//    of cx - cy k. The computed d differs from the exact one by less than
//    2.01 u (|cy k| + |g| + |cx|) / sqrt(k k + 1); with a slack of
//    1e-9 (|cy k| + |cx| + r sqrt(k k + 1) + G), G the largest |g| of the
//    sweep, a line outside that interval is a miss for certain and costs no
//    division.
//  * Before any division, a conductor is also passed over when a quadratic
//    bound rules it out: sqrt(r^2 - d^2) <= r - d^2 / (2 r), so every height
//    of the circle is at most cy + sin(theta) r - cos(theta) d -
//    sin(theta) d^2 / (2 r), here with d taken as (g - (cx - cy k)) times
//    1 / sqrt(k k + 1) and a slack of 1e-9 times the magnitudes involved,
//    far above every rounding error. It is passed over when that bound is
//    below the ground distance or below the lowest height the leading
//    candidate is known to reach. The caller's hint (the conductor that took
//    the previous line) is examined first, so that the bar is high early;
//    the hint changes how much work a line costs, never its result.
//  * A conductor whose circle has the very bits of a lower-numbered one's
//    gets the same heights from the same operations, and the literal search
//    keeps the first of equal heights (first points of conductors 1..n,
//    then second points): the lower-numbered one always wins, so the copy is
//    left out and coincident conductors make no ties.
//  * Anything the bounds do not settle (two candidates within their margins,
//    as for a symmetric tower; a line with q < 1e-4 r, near a tangent; a
//    circle reaching down to the -1000 miss marker) falls back to the literal
//    search for that line. A sweep with an infinite or huge coordinate or
//    radius, or a ground distance at or below -1000, is decided literally
//    throughout; finite, tame values keep every expression above finite.
#pragma once

#include <array>

#include "geometry/circle_set.h"

namespace egm {

struct sweep_setup {
  circle_set circles;  // the rotated circles, for the literal fallback
  double theta;                  // radians
  double sq;                     // sqrt(k * k + 1)
  double cos_theta;
  double sin_theta;
  double ground;      // ground striking distance, m
  bool literal_only;  // every line goes the literal way (see above)
  int count;          // conductors that can reach the ground distance
  // Those conductors, in descending order of cy + r:
  std::array<int, max_conductors> conductor;  // 1-based number
  std::array<double, max_conductors> bound;   // cy + r
  std::array<double, max_conductors> cx, cy, cyk, r;
  std::array<double, max_conductors> margin;       // 2^-50 (4 |cy| + 48 r + 2e4 r)
  std::array<double, max_conductors> q_min;        // 1e-4 r
  std::array<bool, max_conductors> deep;           // reaches down to -1000
  // Ground positions outside [reach_lo, reach_hi] miss the circle for certain.
  std::array<double, max_conductors> reach_lo, reach_hi;
  // The quadratic bound: top - cos(theta) d - curve d^2 + slack, with
  // d = (g - centre) * inv_sq.
  std::array<double, max_conductors> centre, top, curve, slack;
  double inv_sq;
  double g_magnitude;  // the promise: |g| <= g_magnitude for every line
};

// Prepare the sweep of stroke angle theta (radians) over the rotated
// circles (kept by address: they must outlive the setup) with the given
// ground striking distance (m), for lines whose ground positions lie within
// [-g_magnitude, g_magnitude] (m). A line outside that range is still
// decided exactly, only without the reach filter.
void sweep_prepare(const circle_set &rotated, double theta, double ground, double g_magnitude,
                   sweep_setup &setup);

// The conductor that takes the stroke line at ground position g (m) at or
// above the ground striking distance, 0 when none does: exactly the literal
// decision (first_capture over the setup's circles, then the ground test,
// counted_capture). hint carries the position (in the setup's order) of the
// conductor that took the previous line, -1 for none; it is updated. When
// literal is given, it is set to whether the literal search decided.
int sweep_capture(const sweep_setup &setup, double g, int &hint, bool *literal = nullptr);

// The stretches of a sweep whose lines can be captured at all: lines
// i = 0 .. count-1 at ground positions i * step + start (m). Every line
// outside the returned index ranges [first, last] is out of reach of every
// conductor that can reach the ground distance, so the literal search
// credits it to no conductor. The ranges are sorted and disjoint; a sweep
// decided literally throughout gets the whole sweep as one range. Returns
// the number of ranges (at most the number of circles).
struct line_range {
  long long first;
  long long last;
};
using line_ranges = std::array<line_range, max_conductors>;
int sweep_line_ranges(const sweep_setup &setup, double start, double step, long long count,
                      line_ranges &ranges);

// The literal decision for the same line: the first-capture search over all
// the circles, then the ground test. The conductor (1-based) or 0.
int sweep_capture_literal(const circle_set &rotated, double theta, double ground, double g);

}  // namespace egm
