#include "sweep/run_bounds.h"

#include <cmath>
#include <limits>

namespace egm {

namespace {

// The smaller and larger of two values, NaN when either is: a NaN never
// passes a bound.
double least(double a, double b) { return a < b || std::isnan(a) ? a : b; }
double most(double a, double b) { return a > b || std::isnan(a) ? a : b; }

}  // namespace

run_bounds::run_bounds(const sweep_setup &s, double start, double step)
    : s_(s), start_(start), step_(step), k_(s.cos_theta / s.sin_theta),
      sin3_(s.sin_theta * s.sin_theta * s.sin_theta) {
  position_.fill(static_cast<std::size_t>(max_conductors));
  for (int p = 0; p < s.count; ++p) {
    position_[static_cast<std::size_t>(s.conductor[static_cast<std::size_t>(p)] - 1)] =
        static_cast<std::size_t>(p);
  }
}

// The first line of a..b at or after x, b + 1 for none; the last line at
// or before x, a - 1 for none. Found from the index, then corrected by
// whole lines against the lines' own positions. A NaN x gives a (b):
// every line is looked at.
long long run_bounds::first_from(long long a, long long b, double x) const {
  const double at = std::ceil((x - start_) / step_);
  if (std::isnan(at)) {
    return a;
  }
  long long i = at <= static_cast<double>(a)  ? a
                : at > static_cast<double>(b) ? b + 1
                                              : static_cast<long long>(at);
  while (i > a && line(i - 1) >= x) {
    --i;
  }
  while (i <= b && line(i) < x) {
    ++i;
  }
  return i;
}
long long run_bounds::last_to(long long a, long long b, double x) const {
  const double at = std::floor((x - start_) / step_);
  if (std::isnan(at)) {
    return b;
  }
  long long i = at < static_cast<double>(a)   ? a - 1
                : at >= static_cast<double>(b) ? b
                                               : static_cast<long long>(at);
  while (i < b && line(i + 1) <= x) {
    ++i;
  }
  while (i >= a && line(i) > x) {
    --i;
  }
  return i;
}

// The crossing of position p on the line at g, when the line is away from
// the circle's tangents: q at least 1e-4 r and r - |d| far above the
// rounding of d. false otherwise.
bool run_bounds::crossing_at(std::size_t p, double g, crossing &c) const {
  const double d = (s_.cyk[p] + g - s_.cx[p]) * s_.inv_sq;
  const double ad = std::fabs(d);
  const double r = s_.r[p];
  if (!(ad <= r)) {
    return false;
  }
  const double q = std::sqrt((r - ad) * (r + ad));
  // d is within 3.1 u (|cy k| + |g| + |cx|) / sq of its exact value.
  const double d_rounding =
      rounding_slack * (std::fabs(s_.cyk[p]) + std::fabs(g) + std::fabs(s_.cx[p])) / s_.sq;
  if (!(q >= s_.q_min[p] && q > 0.0 && r - ad > d_rounding)) {
    return false;
  }
  c.e = s_.cy[p] - s_.cos_theta * d + s_.sin_theta * q;
  c.slope = (-s_.cos_theta - s_.sin_theta * d / q) * s_.inv_sq;
  c.q = q;
  c.d = d;
  return true;
}

// How far the literal height of p on any line between g1 and g2, or the
// height crossing_at computes there, can be from the exact height of the
// line's true geometry, with c1 and c2 the crossings at g1 and g2: p's
// margin for the rounding of the heights from one d, and the rounding of
// d itself (the literal d within 2.01 u (|cy k| + |g| + |cx|) / sq of the
// exact one, crossing_at's within 3.1 u; 1e-15 covers both) times the
// steepest de/dd, 1 + r / q, on the run (q is smallest at an end line,
// where |d| is largest).
double run_bounds::error_over(std::size_t p, const crossing &c1, const crossing &c2, double g1,
                  double g2) const {
  const double steepest = 1.0 + s_.r[p] / least(c1.q, c2.q);
  const double magnitude = std::fabs(s_.cyk[p]) + std::fabs(s_.cx[p]) + most(std::fabs(g1), std::fabs(g2));
  return s_.margin[p] + 1e-15 * steepest * magnitude * s_.inv_sq;
}

// The highest p's quadratic ceiling (sweep_setup) reaches on ga..gb: no
// square root, and enough to pass over most circles.
double run_bounds::ceiling(std::size_t p, double ga, double gb) const {
  const double da = (ga - s_.centre[p]) * s_.inv_sq;
  const double db = (gb - s_.centre[p]) * s_.inv_sq;
  const auto at = [&](double dq) {
    return s_.top[p] - s_.cos_theta * dq - s_.curve[p] * (dq * dq) + s_.slack[p];
  };
  double top = most(at(da), at(db));
  if (s_.curve[p] > 0.0) {
    const double vertex = -s_.cos_theta / (2.0 * s_.curve[p]);
    if (vertex > da && vertex < db) {
      top = most(top, at(vertex));
    }
  }
  return top + rounding_slack * (std::fabs(top) + std::fabs(s_.cos_theta) * (std::fabs(da) + std::fabs(db)));
}

// The highest literal height p can have on the lines i1..i2, all of
// which meet it: its exact height is concave in g and largest on the
// line through its top point, so over the lines it is largest on one of
// the two lines next to that one (or on the end line nearer to it).
double run_bounds::highest(std::size_t p, long long i1, long long i2) const {
  crossing c1{}, c2{};
  if (!crossing_at(p, line(i1), c1) || !crossing_at(p, line(i2), c2)) {
    return s_.bound[p];
  }
  return highest_from(p, i1, i2, c1, c2);
}

// highest with the crossings c1 and c2 of the lines i1 and i2 found.
double run_bounds::highest_from(std::size_t p, long long i1, long long i2, const crossing &c1,
                                const crossing &c2) const {
  const double apex = s_.centre[p] - s_.r[p] * k_;
  const double slack = rounding_slack * (std::fabs(s_.centre[p]) + std::fabs(s_.r[p] * k_) +
                               std::fabs(line(i1)) + std::fabs(line(i2)) + step_);
  double top = s_.bound[p];
  if (apex <= line(i1) - slack) {
    top = c1.e;
  } else if (apex >= line(i2) + slack) {
    top = c2.e;
  } else {
    const long long left = last_to(i1, i2, apex - slack);
    const long long right = first_from(i1, i2, apex + slack);
    if (right != left + 1) {
      return s_.bound[p];  // a line too near the top to tell
    }
    crossing cl{}, cr{};
    if (left >= i1 && !crossing_at(p, line(left), cl)) {
      return s_.bound[p];
    }
    if (right <= i2 && !crossing_at(p, line(right), cr)) {
      return s_.bound[p];
    }
    top = most(left >= i1 ? cl.e : -HUGE_VAL, right <= i2 ? cr.e : -HUGE_VAL);
  }
  return least(s_.bound[p], top + error_over(p, c1, c2, line(i1), line(i2)));
}

// Whether the winner's chord over the run stays above p's quadratic
// ceiling by more than the winner's margin on the part of the run within
// p's reach: chord - ceiling is a convex quadratic in dq = (g - centre) /
// sq, least at its vertex or an end. No square root.
bool run_bounds::chord_clears(std::size_t p, double ga, double gb, const winner_ends &w) const {
  // Only where p can be met: its lines lie within its reach.
  const double da = (most(ga, s_.reach_lo[p]) - s_.centre[p]) * s_.inv_sq;
  const double db = (least(gb, s_.reach_hi[p]) - s_.centre[p]) * s_.inv_sq;
  const double chord = (w.b.e - w.a.e) / (gb - ga);
  // chord(g) - ceiling(g) = a0 + a1 dq + curve dq^2.
  const double a1 = chord * s_.sq + s_.cos_theta;
  const double a0 = w.a.e + chord * (s_.centre[p] - ga) - s_.top[p] - s_.slack[p];
  const auto at = [&](double dq) { return a0 + a1 * dq + s_.curve[p] * (dq * dq); };
  double low = least(at(da), at(db));
  if (s_.curve[p] > 0.0) {
    const double vertex = -a1 / (2.0 * s_.curve[p]);
    if (vertex > da && vertex < db) {
      low = least(low, at(vertex));
    }
  }
  const double rounding = rounding_slack * (std::fabs(w.a.e) + std::fabs(w.b.e) + std::fabs(s_.top[p]) +
                                  std::fabs(a1) * (std::fabs(da) + std::fabs(db)) +
                                  std::fabs(chord) * (std::fabs(s_.centre[p]) + std::fabs(ga)));
  return low > w.margin + rounding;
}

// A lower bound of f = e_w - e_p on the lines between the end lines
// (crossings p1, p2 of p and w1, w2 of the winner w) through a virtual
// circle v of the larger radius R at the centre of the smaller circle s:
// f = (e_big - e_v) + (e_v - e_small) with signs by which is which. The
// first part pairs two circles of radius R, c + sin(theta) (Q_R(x) -
// Q_R(x + delta)) with delta fixed, monotonic since Q_R' falls: its end
// values bound it. The second is sin(theta) (Q_R(d) - Q_r(d)) =
// sin(theta) (R^2 - r^2) / (Q_R(d) + Q_r(d)) at s's own d, monotonic in
// |d|: least where |d| is least (d = 0 within the run: sin(theta)
// (R - r)) when s is p, least where |d| is largest (an end) when s is w.
// For radii near each other this is tight where the other bounds are not.
double run_bounds::near_radii(std::size_t p, std::size_t w, const crossing &p1, const crossing &p2,
                  const crossing &w1, const crossing &w2) const {
  const bool w_larger = s_.r[w] >= s_.r[p];
  const std::size_t small = w_larger ? p : w;
  const double big_r = w_larger ? s_.r[w] : s_.r[p];
  const crossing &s1 = w_larger ? p1 : w1;
  const crossing &s2 = w_larger ? p2 : w2;
  const auto virtual_q = [&](const crossing &c) {
    const double ad = std::fabs(c.d);
    return std::sqrt((big_r - ad) * (big_r + ad));
  };
  const double v1q = virtual_q(s1);
  const double v2q = virtual_q(s2);
  const double v1 = s_.cy[small] - s_.cos_theta * s1.d + s_.sin_theta * v1q;
  const double v2 = s_.cy[small] - s_.cos_theta * s2.d + s_.sin_theta * v2q;
  // Part one at the end lines, part two at its least.
  const double a1 = w_larger ? w1.e - v1 : v1 - p1.e;
  const double a2 = w_larger ? w2.e - v2 : v2 - p2.e;
  const double b1 = s_.sin_theta * (w_larger ? v1q - p1.q : w1.q - v1q);
  const double b2 = s_.sin_theta * (w_larger ? v2q - p2.q : w2.q - v2q);
  double b = least(b1, b2);
  if (w_larger && !(s1.d * s2.d > 0.0)) {
    b = least(b, s_.sin_theta * (big_r - s_.r[p]));
  }
  return least(a1, a2) + b - fine_rounding_slack * (std::fabs(v1) + std::fabs(v2) + std::fabs(w1.e) + std::fabs(w2.e));
}

// Whether position p stays below the winner on every line of a..b. Only
// the lines i1..i2 of the run that can meet p matter (the others miss it
// for certain). With f = e_w - e_p between g1 and g2, each of these is a
// lower bound:
//  * near_radii's, tight for equal or nearly equal radii;
//  * f'' = sin^3(theta) (r_p^2 / q_p^3 - r_w^2 / q_w^3) >= -M, with q_w
//    smallest and q_p largest where |d| is largest and smallest, so f is
//    at least the lower end value less M (g2 - g1)^2 / 8;
//  * the slopes fall along the run (both heights concave), so f' lies
//    between sw2 - t1 and sw1 - t2: f is at least the larger of the lines
//    through (g1, f1) and (g2, f2) with those slopes;
//  * the winner is at least its chord, p at most the lower of its
//    tangents at g1 and g2: f is at least the larger of chord - tangent
//    at g1 and chord - tangent at g2.
// The larger of two lines is at least any mix lambda A + (1 - lambda) B,
// 0 <= lambda <= 1, a line whose lower end value bounds it; lambda makes
// the mix level. Slopes and q carry a relative error below 1e-7 (q is at
// least 1e-4 r), covered with room. Failing all, p's highest height on
// the lines below the winner's floor will do.
bool run_bounds::below_winner(std::size_t p, long long a, long long b, const winner_ends &w) const {
  const double ga = w.ga;
  const double gb = w.gb;
  if (chord_clears(p, ga, gb, w)) {
    return true;
  }
  const long long i1 = ga >= s_.reach_lo[p] ? a : first_from(a, b, s_.reach_lo[p]);
  const long long i2 = gb <= s_.reach_hi[p] ? b : last_to(a, b, s_.reach_hi[p]);
  if (i1 > i2) {
    return true;
  }
  const double g1 = line(i1);
  const double g2 = line(i2);
  crossing p1{}, p2{};
  crossing w1 = w.a, w2 = w.b;
  if (!crossing_at(p, g1, p1) || !crossing_at(p, g2, p2) ||
      (i1 != a && !crossing_at(w.position, g1, w1)) ||
      (i2 != b && !crossing_at(w.position, g2, w2))) {
    return s_.bound[p] < w.floor;
  }
  const double f1 = w1.e - p1.e;
  const double f2 = w2.e - p2.e;
  const double width = g2 - g1;
  const double slack =
      derived_slack * (std::fabs(p1.slope) + std::fabs(p2.slope) + std::fabs(w1.slope) + std::fabs(w2.slope)) *
          width +
      fine_rounding_slack * (std::fabs(w1.e) + std::fabs(w2.e) + std::fabs(p1.e) + std::fabs(p2.e));
  const double needed = w.margin + error_over(p, p1, p2, g1, g2) + slack;
  const double ends = least(f1, f2);
  if (!(ends > needed)) {
    return highest(p, i1, i2) < w.floor;  // every bound below is at most the ends
  }
  if (width == 0.0) {
    return true;
  }
  const double rw = s_.r[w.position];
  const double rp = s_.r[p];
  if (near_radii(p, w.position, p1, p2, w1, w2) >
      needed + most(w.margin, error_over(p, p1, p2, g1, g2))) {
    return true;
  }
  const double qw = least(w1.q, w2.q);
  const bool centre_inside = s_.centre[p] > g1 && s_.centre[p] < g2;
  const double qp = centre_inside ? rp : most(p1.q, p2.q);
  const double bend = sin3_ * most(0.0, rw * rw / (qw * qw * qw) * (1.0 + derived_slack) -
                                            rp * rp / (qp * qp * qp) * (1.0 - derived_slack));
  if (ends - bend * width * width / 8.0 > needed) {
    return true;
  }
  // The larger of the line through (g1, f1) with slope ra and the line
  // through (g2, f2) with slope rb (rb >= ra), bounded below.
  const auto mixed = [&](double ra, double rb) {
    double lambda = rb > ra ? rb / (rb - ra) : 0.5;
    lambda = least(1.0, most(0.0, lambda));
    const double at1 = lambda * f1 + (1.0 - lambda) * (f2 - rb * width);
    const double at2 = lambda * (f1 + ra * width) + (1.0 - lambda) * f2;
    return least(at1, at2);
  };
  const double chord = (w2.e - w1.e) / width;
  return mixed(w2.slope - p1.slope, w1.slope - p2.slope) > needed ||
         mixed(chord - p1.slope, chord - p2.slope) > needed || highest(p, i1, i2) < w.floor;
}

bool run_bounds::proved(long long a, long long b, int c) const {
  const double ga = line(a);
  const double gb = line(b);
  if (!(std::fabs(ga) <= s_.g_magnitude && std::fabs(gb) <= s_.g_magnitude && ga < gb)) {
    return false;  // the reach intervals hold only within the promised range
  }
  const auto count = static_cast<std::size_t>(s_.count);
  if (c == 0) {
    for (std::size_t p = 0; p < count; ++p) {
      if (s_.bound[p] < s_.ground) {
        break;  // in descending order of bound: no later one reaches it
      }
      if (gb < s_.reach_lo[p] || ga > s_.reach_hi[p] || ceiling(p, ga, gb) < s_.ground) {
        continue;
      }
      const long long i1 = first_from(a, b, s_.reach_lo[p]);
      const long long i2 = last_to(a, b, s_.reach_hi[p]);
      if (i1 <= i2 && !(highest(p, i1, i2) < s_.ground)) {
        return false;
      }
    }
    return true;
  }
  winner_ends w{};
  w.position = position_of(c);
  w.ga = ga;
  w.gb = gb;
  if (w.position >= count || !crossing_at(w.position, ga, w.a) ||
      !crossing_at(w.position, gb, w.b)) {
    return false;
  }
  // The lowest the winner can be on any line of the run (concave).
  w.margin = error_over(w.position, w.a, w.b, ga, gb);
  w.floor = least(w.a.e, w.b.e) - w.margin;
  if (!(w.floor >= s_.ground)) {
    return false;
  }
  const auto clears = [&](std::size_t p) {
    return !(s_.bound[p] >= w.floor) || p == w.position || gb < s_.reach_lo[p] ||
           ga > s_.reach_hi[p] || below_winner(p, a, b, w);
  };
  // The conductor that failed the last proof is tried first: it tends to
  // fail the next one too.
  if (failed_ < count && !clears(failed_)) {
    return false;
  }
  for (std::size_t p = 0; p < count; ++p) {
    if (s_.bound[p] < w.floor) {
      break;  // in descending order of bound: no later one reaches it
    }
    if (p != failed_ && !clears(p)) {
      failed_ = p;
      return false;
    }
  }
  return true;
}

double run_bounds::lowest_height(long long a, long long b, int c) const {
  const auto count = static_cast<std::size_t>(s_.count);
  const std::size_t p = position_of(c);
  crossing ca{}, cb{};
  if (p >= count || !crossing_at(p, line(a), ca) || !crossing_at(p, line(b), cb)) {
    return not_given;
  }
  return least(ca.e, cb.e) - error_over(p, ca, cb, line(a), line(b));
}

double run_bounds::highest_height(long long a, long long b, int c) const {
  const auto count = static_cast<std::size_t>(s_.count);
  const std::size_t p = position_of(c);
  return p >= count ? HUGE_VAL : highest(p, a, b);
}

void run_bounds::height_range(long long a, long long b, int c, double &low, double &high) const {
  const auto count = static_cast<std::size_t>(s_.count);
  const std::size_t p = position_of(c);
  low = not_given;
  if (p >= count) {
    high = HUGE_VAL;
    return;
  }
  crossing ca{}, cb{};
  if (!crossing_at(p, line(a), ca) || !crossing_at(p, line(b), cb)) {
    high = s_.bound[p];
    return;
  }
  low = least(ca.e, cb.e) - error_over(p, ca, cb, line(a), line(b));
  high = highest_from(p, a, b, ca, cb);
}

run_bounds::end_crossing run_bounds::end_of(long long i, int c) const {
  end_crossing x{};
  const std::size_t p = position_of(c);
  x.ok = p < static_cast<std::size_t>(s_.count) && crossing_at(p, line(i), x.x);
  return x;
}

double run_bounds::floor_from(long long a, long long b, int c, const end_crossing &xa,
                               const end_crossing &xb) const {
  if (!xa.ok || !xb.ok) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const std::size_t p = position_of(c);
  return least(xa.x.e, xb.x.e) - error_over(p, xa.x, xb.x, line(a), line(b));
}

double run_bounds::top_from(long long a, long long b, int c, const end_crossing &xa,
                                const end_crossing &xb) const {
  const std::size_t p = position_of(c);
  if (p >= static_cast<std::size_t>(s_.count)) {
    return HUGE_VAL;
  }
  if (!xa.ok || !xb.ok) {
    return s_.bound[p];
  }
  return highest_from(p, a, b, xa.x, xb.x);
}

void run_bounds::line_height(long long i, int c, const end_crossing &x, double &low,
                             double &high) const {
  if (!x.ok) {
    low = high = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const std::size_t p = position_of(c);
  const double g = line(i);
  const double margin = error_over(p, x.x, x.x, g, g);
  low = x.x.e - margin;
  high = least(s_.bound[p], x.x.e + margin);
}

void run_bounds::line_height(long long i, int c, double &low, double &high) const {
  const auto count = static_cast<std::size_t>(s_.count);
  const std::size_t p = position_of(c);
  const double g = line(i);
  crossing x{};
  if (p >= count || !crossing_at(p, g, x)) {
    low = high = not_given;
    return;
  }
  const double margin = error_over(p, x, x, g, g);
  low = x.e - margin;
  high = least(s_.bound[p], x.e + margin);
}

}  // namespace egm
