#include "sweep/sweep_capture.h"

#include <cmath>
#include <cstring>

#include "geometry/constants.h"

#include "geometry/first_capture.h"
#include "geometry/run_record.h"
#include "geometry/circle_line_crossing.h"

namespace egm {

namespace {

constexpr double margin_unit = 0x1p-50;  // eight times the unit roundoff 2^-53
constexpr double tame = 1e150;           // no sum or product of such values overflows

// Whether conductor j (0-based) has the very circle of a lower-numbered
// one: the same bits of position, height and radius. Its crossing heights
// are then computed by the same operations on the same doubles, and the
// literal search, which keeps the first of equal heights in the order first
// points of conductors 1..n, then second points, always credits the line to
// the lower-numbered one. Such a conductor can be left out of the search.
bool repeats_earlier(const circle_set &t, int j) {
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  const auto ju = static_cast<std::size_t>(j);
  for (std::size_t i = 0; i < ju; ++i) {
    if (same(t.x[i], t.x[ju]) && same(t.y[i], t.y[ju]) && same(t.r[i], t.r[ju])) {
      return true;
    }
  }
  return false;
}

// The values of one circle a sweep keeps, at one position of its order.
struct prepared_circle {
  int conductor;  // 1-based number
  double bound;   // cy + r
  double cx, cy, cyk, r;
  double margin;  // 2^-50 (4 |cy| + 48 r + 2e4 r)
  double q_min;   // 1e-4 r
  bool deep;      // reaches down to -1000
  double reach_lo, reach_hi;
  double centre, top, curve, slack;
};

// The values fixed by the stroke angle theta (radians), by the same
// expressions as the circle-line intersection so that they are the same
// doubles. Returns k = 1 / tan(theta).
double prepare_angle(double theta, sweep_setup &setup) {
  setup.theta = theta;
  const double k = 1.0 / std::tan(theta);
  setup.sq = std::sqrt(k * k + 1.0);
  setup.cos_theta = std::cos(theta);
  setup.sin_theta = std::sin(theta);
  setup.inv_sq = 1.0 / setup.sq;
  return k;
}

// The prepared values of circle j (0-based) for the angle already in setup
// (k = 1 / tan(theta)) and its g_magnitude: bounds, margins, reach and the
// quadratic bound, as the header describes them.
prepared_circle prepare_circle(const circle_set &rotated, int j, double k,
                               const sweep_setup &setup) {
  const auto ju = static_cast<std::size_t>(j);
  prepared_circle c{};
  c.conductor = j + 1;
  c.cx = rotated.x[ju];
  c.cy = rotated.y[ju];
  c.r = rotated.r[ju];
  c.bound = c.cy + c.r;
  c.cyk = c.cy * k;
  c.margin = margin_unit * (4.0 * std::fabs(c.cy) + 48.0 * c.r + 2e4 * c.r);
  c.q_min = 1e-4 * c.r;
  c.deep = !(c.cy - c.r > -999.0);
  c.centre = c.cx - c.cyk;
  const double half = c.r * setup.sq;
  const double reach_slack =
      rounding_slack * (std::fabs(c.cyk) + std::fabs(c.cx) + half + std::fabs(setup.g_magnitude));
  c.reach_lo = c.centre - half - reach_slack;
  c.reach_hi = c.centre + half + reach_slack;
  c.top = c.cy + setup.sin_theta * c.r;
  // A smaller curvature keeps the bound valid; tiny radii drop the term.
  c.curve = c.r > 1e-3 ? setup.sin_theta / (2.0 * c.r) * (1.0 - derived_slack) : 0.0;
  c.slack = rounding_slack * (std::fabs(c.cy) + 4.0 * c.r + std::fabs(c.cx) + std::fabs(c.cyk) +
                    std::fabs(setup.g_magnitude)) +
            c.margin;
  return c;
}

// The circle at position p (0-based) of the sweep's order.
prepared_circle circle_at(const sweep_setup &s, int p) {
  const auto pu = static_cast<std::size_t>(p);
  return {s.conductor[pu], s.bound[pu], s.cx[pu], s.cy[pu], s.cyk[pu],
          s.r[pu], s.margin[pu], s.q_min[pu], s.deep[pu], s.reach_lo[pu],
          s.reach_hi[pu], s.centre[pu], s.top[pu], s.curve[pu], s.slack[pu]};
}

// Circle c put at position p (0-based) of the sweep's order.
void place_circle(sweep_setup &s, int p, const prepared_circle &c) {
  const auto pu = static_cast<std::size_t>(p);
  s.conductor[pu] = c.conductor;
  s.bound[pu] = c.bound;
  s.cx[pu] = c.cx;
  s.cy[pu] = c.cy;
  s.cyk[pu] = c.cyk;
  s.r[pu] = c.r;
  s.margin[pu] = c.margin;
  s.q_min[pu] = c.q_min;
  s.deep[pu] = c.deep;
  s.reach_lo[pu] = c.reach_lo;
  s.reach_hi[pu] = c.reach_hi;
  s.centre[pu] = c.centre;
  s.top[pu] = c.top;
  s.curve[pu] = c.curve;
  s.slack[pu] = c.slack;
}

}  // namespace

int sweep_capture_literal(const circle_set &rotated, double theta, double ground, double g) {
  int c = 0;
  double h = 0.0;
  first_capture(rotated, theta, g, c, h);
  return counted_capture(c, h, ground);
}

int sweep_line_ranges(const sweep_setup &s, double start, double step, long long count,
                      line_ranges &ranges) {
  if (count <= 0) {
    return 0;
  }
  const auto whole = [&] {
    ranges[0] = {0, count - 1};
    return 1;
  };
  if (s.literal_only) {
    return whole();
  }
  // Index of a ground position, widened by two lines and a relative 1e-9
  // for the rounding of i * step + start; clamped to the sweep.
  const double top_index = static_cast<double>(count - 1);
  const auto clamp = [&](double x) { return x < 0.0 ? 0.0 : (x > top_index ? top_index : x); };
  int n = 0;
  for (std::size_t p = 0; p < static_cast<std::size_t>(s.count); ++p) {
    const double lo = (s.reach_lo[p] - start) / step;
    const double hi = (s.reach_hi[p] - start) / step;
    if (!(lo <= hi)) {
      return whole();  // NaN: no shortcut
    }
    const double a = std::floor(lo - 2.0 - rounding_slack * std::fabs(lo));
    const double b = std::ceil(hi + 2.0 + rounding_slack * std::fabs(hi));
    if (b < 0.0 || a > top_index) {
      continue;  // out of the sweep altogether
    }
    line_range r{static_cast<long long>(clamp(a)), static_cast<long long>(clamp(b))};
    // Insert in order of first index, merging overlapping neighbours.
    int at = n;
    while (at > 0 && ranges[static_cast<std::size_t>(at - 1)].first > r.first) {
      ranges[static_cast<std::size_t>(at)] = ranges[static_cast<std::size_t>(at - 1)];
      --at;
    }
    ranges[static_cast<std::size_t>(at)] = r;
    ++n;
  }
  int merged = 0;
  for (int k = 0; k < n; ++k) {
    const line_range r = ranges[static_cast<std::size_t>(k)];
    if (merged > 0 && r.first <= ranges[static_cast<std::size_t>(merged - 1)].last + 1) {
      line_range &prev = ranges[static_cast<std::size_t>(merged - 1)];
      prev.last = r.last > prev.last ? r.last : prev.last;
    } else {
      ranges[static_cast<std::size_t>(merged++)] = r;
    }
  }
  return merged;
}

void sweep_prepare(const circle_set &rotated, double theta, double ground, double g_magnitude,
                   sweep_setup &setup) {
  setup.circles = rotated;
  const double k = prepare_angle(theta, setup);
  setup.ground = ground;
  setup.literal_only = ground <= miss_marker || !std::isfinite(k) || !std::isfinite(setup.sq);
  setup.g_magnitude = g_magnitude;

  // Insertion by descending bound; equal bounds keep conductor order. A NaN
  // bound (NaN centre height or radius) or a NaN position gives only NaN
  // heights, and a bound below the ground distance only heights below it:
  // none of these can count.
  int count = 0;
  for (int j = 0; j < rotated.n; ++j) {
    const auto ju = static_cast<std::size_t>(j);
    const double cx = rotated.x[ju];
    const double bound = rotated.y[ju] + rotated.r[ju];
    if (!(bound >= ground) || std::isnan(cx)) {
      continue;  // a NaN position makes d NaN: all four outputs NaN
    }
    if (repeats_earlier(rotated, j)) {
      continue;  // its heights are an earlier conductor's to the bit: it never wins
    }
    const prepared_circle c = prepare_circle(rotated, j, k, setup);
    // Values far from any tower (or infinite) are left to the literal search.
    if (!(std::fabs(c.cx) < tame && std::fabs(c.cy) < tame && c.r < tame &&
          std::fabs(c.cyk) < tame)) {
      setup.literal_only = true;
    }
    int p = count;
    while (p > 0 && setup.bound[static_cast<std::size_t>(p - 1)] < bound) {
      place_circle(setup, p, circle_at(setup, p - 1));
      --p;
    }
    place_circle(setup, p, c);
    ++count;
  }
  setup.count = count;
}

int sweep_capture(const sweep_setup &s, double g, int &hint, bool *literal) {
  if (literal != nullptr) {
    *literal = false;
  }
  const auto decide_literally = [&] {
    hint = -1;
    if (literal != nullptr) {
      *literal = true;
    }
    return sweep_capture_literal(s.circles, s.theta, s.ground, g);
  };
  if (s.literal_only) {
    return decide_literally();
  }
  const bool filter = std::fabs(g) <= s.g_magnitude;
  // The leading candidate (highest lower bound) and the highest upper bound
  // among all the others.
  double best_lo = -HUGE_VAL;
  double best_hi = -HUGE_VAL;
  double rival_hi = -HUGE_VAL;
  std::size_t best = 0;
  bool any = false;
  bool undecided = false;

  // Examine conductor p in full. False when the line is too near a tangent
  // for the bounds, and the literal search must decide.
  const auto examine = [&](std::size_t p) {
    // The literal signed distance: (cy * k) + g - cx, then the division.
    const double d = (s.cyk[p] + g - s.cx[p]) / s.sq;
    const double ad = std::fabs(d);
    const double r = s.r[p];
    if (!(ad <= r)) {
      return true;  // a miss (heights -1000, below any ground distance here)
    }
    const double q = std::sqrt((r - ad) * (r + ad));
    if (!(q >= s.q_min[p] && q > 0.0)) {
      return false;  // near a tangent
    }
    const double e = s.cy[p] - s.cos_theta * d + s.sin_theta * q;
    const double upper = e + s.margin[p];
    if (upper < s.ground) {
      return true;  // both its heights stay below the ground distance
    }
    const double lower = e - s.margin[p];
    if (lower > best_lo) {
      rival_hi = std::fmax(rival_hi, best_hi);
      best_lo = lower;
      best_hi = upper;
      best = p;
    } else {
      rival_hi = std::fmax(rival_hi, upper);
    }
    any = true;
    return true;
  };
  const auto in_reach = [&](std::size_t p) {
    return !filter || (g >= s.reach_lo[p] && g <= s.reach_hi[p]);
  };

  const std::size_t count = static_cast<std::size_t>(s.count);
  const std::size_t first = hint >= 0 && hint < s.count ? static_cast<std::size_t>(hint) : count;
  if (first < count && in_reach(first) && !examine(first)) {
    undecided = true;
  }
  for (std::size_t p = 0; p < count && !undecided; ++p) {
    if (s.bound[p] < best_lo) {
      break;  // no later conductor can reach the height already reached
    }
    if (p == first || !in_reach(p)) {
      continue;
    }
    if (filter) {
      // The slack covers the rounding only for lines within the promised
      // range of ground positions.
      const double dq = (g - s.centre[p]) * s.inv_sq;
      const double ceiling = s.top[p] - s.cos_theta * dq - s.curve[p] * (dq * dq) + s.slack[p];
      if (ceiling < best_lo || ceiling < s.ground) {
        continue;  // every height of this circle stays below the bar
      }
    }
    if (!examine(p)) {
      undecided = true;
    }
  }
  if (undecided || (any && (rival_hi >= best_lo || s.deep[best]))) {
    return decide_literally();  // too close to call
  }
  if (!any) {
    hint = -1;
    return 0;
  }
  hint = static_cast<int>(best);
  if (best_lo >= s.ground) {
    return s.conductor[best];
  }
  // The winner is settled but its height straddles the ground distance:
  // its two literal heights decide.
  const line_crossing points = circle_line_crossing(s.cx[best], s.cy[best], s.r[best], s.theta, g);
  return points.y1 >= s.ground || points.y2 >= s.ground ? s.conductor[best] : 0;
}

}  // namespace egm
