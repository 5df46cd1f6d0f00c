#include "exact/exact_capture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/surface_bands.h"

namespace egm {

namespace {

bool usable(const circle_set &c, std::size_t k, double ground) {
  return std::isfinite(c.x[k]) && std::isfinite(c.y[k]) && std::isfinite(c.r[k]) && c.r[k] > 0.0 &&
         c.y[k] + c.r[k] >= ground;
}

// A ceiling (m) of the upper crossing of the circle of centre height y and
// radius r (m) with any line: its top y + r, raised by 1e-9 of the
// magnitudes for the rounding of the crossing.
double top_ceiling(double y, double r) { return (y + r) + rounding_slack * (std::fabs(y) + r); }

// The ground position of the line at angle theta through (x, y).
double ground_position(double x, double y, double cot) { return x - y * cot; }

// Whether (px, py) lies inside a circle that can capture deeper than
// rounding can explain: by more than 1e-9 of the circle's size and place.
// Every line through such a point meets that circle above it, so no winner
// changes there. A point on a circle is never clearly inside it. The widest
// circles, the likeliest to hold it, are tried first.
bool inside_any(const circle_set &c, const exact_points &p, double px, double py) {
  for (std::size_t j = 0; j < p.widest_first.size(); ++j) {
    const auto k = static_cast<std::size_t>(p.widest_first[j]);
    const double dx = px - c.x[k], dy = py - c.y[k];
    if (dx * dx + dy * dy < p.inner_square[j]) {
      return true;
    }
  }
  return false;
}

// What the winner of a line needs of each circle that can capture, fixed
// for one angle: its number, the centre of its reach on the ground line,
// its centre height and its radius.
struct prepared {
  double s, co, cot;
  std::size_t n;
  std::array<int, max_conductors> k;
  std::array<double, max_conductors> centre, y, r;
};

prepared prepare(const circle_set &c, const std::vector<int> &in, double theta) {
  prepared p;  // filled to n: nothing reads beyond it
  p.n = 0;
  p.s = std::sin(theta);
  p.co = std::cos(theta);
  p.cot = p.co / p.s;
  for (int k : in) {
    const auto ku = static_cast<std::size_t>(k);
    p.k[p.n] = k;
    p.centre[p.n] = ground_position(c.x[ku], c.y[ku], p.cot);
    p.y[p.n] = c.y[ku];
    p.r[p.n] = c.r[ku];
    ++p.n;
  }
  return p;
}

// The circles of c prepared for the angle theta, and out emptied for a
// construction: no intervals, widths 0, the reach that of every usable
// circle's shadow on the ground line.
prepared started(const circle_set &c, double theta, const exact_points &points,
                 exact_capture &out) {
  out.intervals.clear();
  out.width.assign(static_cast<std::size_t>(c.n), 0.0);
  out.reach_from = HUGE_VAL;
  out.reach_to = -HUGE_VAL;
  prepared p = prepare(c, points.circles, theta);
  for (std::size_t j = 0; j < p.n; ++j) {
    const double half = p.r[j] / p.s;
    out.reach_from = std::min(out.reach_from, p.centre[j] - half);
    out.reach_to = std::max(out.reach_to, p.centre[j] + half);
  }
  return p;
}

// The highest upper crossing at g, every circle in turn (the lower-numbered
// of equals): the form highest is held to.
int plain_highest(const prepared &p, double g, double &height) {
  int best = -1;
  height = -HUGE_VAL;
  for (std::size_t j = 0; j < p.n; ++j) {
    const double d = (g - p.centre[j]) * p.s;
    const double r = p.r[j];
    if (!(std::fabs(d) <= r)) {
      continue;
    }
    const double e = p.y[j] - p.co * d + p.s * std::sqrt((r - d) * (r + d));
    if (e > height) {
      height = e;
      best = p.k[j];
    }
  }
  return best;
}

int winner(const prepared &p, double ground, double g) {
  double height = -HUGE_VAL;
  const int best = plain_highest(p, g, height);
  return best >= 0 && height >= ground ? best : -1;
}

// Whether the point of circle j (by place) at the angle a (radians, -pi /
// 2 to 3 pi / 2) lies inside another circle as inside_any finds it, told
// by angle alone: 1 surely (covered: deeper inside than inside_any asks),
// 0 surely not (outside near), -1 too near to call (see covered_arcs).
int inside_at(const exact_surface_points &sp, std::size_t j, double a) {
  for (const std::array<double, 2> &range : sp.covered[j]) {
    if (a >= range[0] && a <= range[1]) {
      return 1;
    }
  }
  for (const std::array<double, 2> &range : sp.near[j]) {
    if (a >= range[0] && a <= range[1]) {
      return -1;
    }
  }
  return 0;
}

// The events at the angle theta p was prepared for, sorted, without
// repeats. Over a profile (arcs, else null: exact_surface_points_of for
// the same circles) the points are those the profile leaves standing, and
// in the fast form (fast) a reach end's tangent point is told inside
// another circle or not by its angle where that is sure, by inside_any
// elsewhere.
void collect_events(const circle_set &c, const prepared &p, double theta, double ground, const exact_points &points,
                    const exact_surface_points *arcs, bool fast, std::vector<double> &events) {
  // Laid out at its largest and cut to what was found: the storage is kept
  // from one construction to the next.
  events.resize(2 * p.n + points.x.size());
  std::size_t found = 0;
  // Below a ground distance of -inf no tangent point lies: the angle alone
  // may tell the rest.
  const bool by_angle = arcs != nullptr && fast && arcs->covered.size() == p.n && ground == -HUGE_VAL;
  // The ends of the reach, where the line touches the circle at centre -+
  // r (sin, -cos): no event below the ground distance or clearly inside
  // another circle.
  for (std::size_t j = 0; j < p.n && by_angle; ++j) {
    const auto ku = static_cast<std::size_t>(p.k[j]);
    for (double side : {-1.0, 1.0}) {
      const int known = inside_at(*arcs, j, theta - side * half_pi);
      if (known == 0 ||
          (known < 0 && !inside_any(c, points, c.x[ku] + side * p.r[j] * p.s, c.y[ku] - side * p.r[j] * p.co))) {
        events[found++] = p.centre[j] + side * (p.r[j] / p.s);
      }
    }
  }
  for (std::size_t j = 0; j < p.n && !by_angle; ++j) {
    const double half = p.r[j] / p.s;
    const auto ku = static_cast<std::size_t>(p.k[j]);
    for (double side : {-1.0, 1.0}) {
      const double tx = c.x[ku] + side * p.r[j] * p.s, ty = c.y[ku] - side * p.r[j] * p.co;
      if (ty >= ground - rounding_slack * (p.r[j] + std::fabs(ground)) && !inside_any(c, points, tx, ty)) {
        events[found++] = p.centre[j] + side * half;
      }
    }
  }
  const std::vector<double> &px = arcs != nullptr ? arcs->level_x : points.x;
  const std::vector<double> &py = arcs != nullptr ? arcs->level_y : points.y;
  for (std::size_t e = 0; e < px.size(); ++e) {
    events[found++] = ground_position(px[e], py[e], p.cot);
  }
  events.resize(found);
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
}

// Conductor k (1-based) takes the piece [from, to] of the ground line:
// joined to the last interval when that is k's and ends at from, else a
// new interval.
void take_piece(exact_capture &out, double from, double to, int k) {
  if (!out.intervals.empty() && out.intervals.back().conductor == k && out.intervals.back().to == from) {
    out.intervals.back().to = to;
  } else {
    out.intervals.push_back({from, to, k});
  }
}

// Each conductor's width (m): the sum of its intervals' lengths, in the
// intervals' order.
void add_widths(exact_capture &out) {
  for (const capture_interval &i : out.intervals) {
    out.width[static_cast<std::size_t>(i.conductor) - 1] += i.to - i.from;
  }
}

}  // namespace

exact_points exact_points_of(const circle_set &c, double ground) {
  exact_points p;
  for (int k = 0; k < c.n; ++k) {
    if (usable(c, static_cast<std::size_t>(k), ground)) {
      p.circles.push_back(k);
    }
  }
  p.top_first.resize(p.circles.size());
  for (std::size_t j = 0; j < p.circles.size(); ++j) {
    p.top_first[j] = j;
  }
  const auto top = [&](std::size_t j) {
    const auto k = static_cast<std::size_t>(p.circles[j]);
    return top_ceiling(c.y[k], c.r[k]);
  };
  std::stable_sort(p.top_first.begin(), p.top_first.end(), [&](std::size_t a, std::size_t b) { return top(a) > top(b); });
  p.widest_first = p.circles;
  std::stable_sort(p.widest_first.begin(), p.widest_first.end(),
                   [&](int a, int b) { return c.r[static_cast<std::size_t>(a)] > c.r[static_cast<std::size_t>(b)]; });
  for (int k : p.widest_first) {
    const auto ku = static_cast<std::size_t>(k);
    const double inner = c.r[ku] - rounding_slack * (c.r[ku] + std::fabs(c.x[ku]) + std::fabs(c.y[ku]));
    p.inner_square.push_back(inner > 0.0 ? inner * inner : -1.0);
  }
  const auto add = [&](double x, double y) {
    if (!inside_any(c, p, x, y)) {
      p.x.push_back(x);
      p.y.push_back(y);
    }
  };
  const std::vector<int> &in = p.circles;
  for (std::size_t a = 0; a < in.size(); ++a) {
    const auto i = static_cast<std::size_t>(in[a]);
    const double xi = c.x[i], yi = c.y[i], ri = c.r[i];
    // Where the circle meets the line at the ground distance.
    const double dy = ground - yi;
    if (std::fabs(dy) <= ri) {
      const double dx = std::sqrt((ri - dy) * (ri + dy));
      add(xi - dx, ground);
      add(xi + dx, ground);
    }
    // Where it meets every later circle; below the ground distance two arcs
    // cross where neither can win.
    for (std::size_t b = a + 1; b < in.size(); ++b) {
      const auto j = static_cast<std::size_t>(in[b]);
      const double ux = c.x[j] - xi, uy = c.y[j] - yi, rj = c.r[j];
      const double dist = std::hypot(ux, uy);
      if (!(dist > 0.0) || dist > ri + rj || dist < std::fabs(ri - rj)) {
        continue;
      }
      const double m = (ri * ri - rj * rj + dist * dist) / (2.0 * dist);
      const double h = std::sqrt(std::fmax(0.0, ri * ri - m * m));
      const double mx = xi + m * ux / dist, my = yi + m * uy / dist;
      for (double side : {-1.0, 1.0}) {
        const double px = mx + side * h * uy / dist, py = my - side * h * ux / dist;
        if (py >= ground) {
          add(px, py);
        }
      }
    }
  }
  return p;
}

void exact_events(const circle_set &c, double theta, double ground, const exact_points &points,
                  std::vector<double> &events) {
  collect_events(c, prepare(c, points.circles, theta), theta, ground, points, nullptr, false, events);
}

exact_capture exact_capture_of(const circle_set &c, double theta, double ground) {
  return exact_capture_of(c, theta, ground, exact_points_of(c, ground));
}

exact_capture exact_capture_of(const circle_set &c, double theta, double ground,
                               const exact_points &points) {
  exact_capture out;
  exact_capture_of(c, theta, ground, points, out);
  return out;
}

void exact_capture_of(const circle_set &c, double theta, double ground, const exact_points &points,
                      exact_capture &out) {
  const prepared p = started(c, theta, points, out);
  // Kept per thread: a study builds tens of thousands of constructions.
  thread_local std::vector<double> events;
  collect_events(c, p, theta, ground, points, nullptr, false, events);
  for (std::size_t e = 0; e + 1 < events.size(); ++e) {
    const double from = events[e];
    const double to = events[e + 1];
    const int w = winner(p, ground, from + (to - from) / 2.0);
    if (w < 0) {
      continue;
    }
    const int k = w + 1;
    take_piece(out, from, to, k);
  }
  add_widths(out);
}

void exact_capture_along(const circle_set &c, bool from_left, double ground, const exact_points &points,
                         exact_capture &out) {
  out.intervals.clear();
  out.width.assign(static_cast<std::size_t>(c.n), 0.0);
  out.reach_from = HUGE_VAL;
  out.reach_to = -HUGE_VAL;
  // Where along the travel the line at h enters circle k: the least wins.
  const double sense = from_left ? 1.0 : -1.0;
  const auto first_met = [&](double h) {
    int best = -1;
    double at = HUGE_VAL;
    for (int k : points.circles) {
      const auto ku = static_cast<std::size_t>(k);
      const double d = h - c.y[ku], r = c.r[ku];
      if (!(std::fabs(d) <= r)) {
        continue;
      }
      const double entry = sense * c.x[ku] - std::sqrt((r - d) * (r + d));
      if (best < 0 || entry < at) {
        at = entry;
        best = k;
      }
    }
    return best;
  };
  thread_local std::vector<double> events;
  events.clear();
  events.push_back(ground);
  for (int k : points.circles) {
    const auto ku = static_cast<std::size_t>(k);
    const double bottom = c.y[ku] - c.r[ku], top = c.y[ku] + c.r[ku];
    out.reach_from = std::min(out.reach_from, bottom);
    out.reach_to = std::max(out.reach_to, top);
    for (double h : {bottom, top}) {
      if (h > ground) {
        events.push_back(h);
      }
    }
  }
  for (double h : points.y) {
    if (h > ground) {
      events.push_back(h);
    }
  }
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  for (std::size_t e = 0; e + 1 < events.size(); ++e) {
    const double from = events[e];
    const double to = events[e + 1];
    const int w = first_met(from + (to - from) / 2.0);
    if (w < 0) {
      continue;
    }
    const int k = w + 1;
    take_piece(out, from, to, k);
  }
  add_widths(out);
}

namespace {

// The circles of p by their tops, highest first, each with a ceiling (m)
// its upper crossing cannot pass: cy + r, raised by 1e-9 of the
// magnitudes for the rounding of the crossing.
struct by_top {
  std::size_t n = 0;
  std::array<std::size_t, max_conductors> order;
  std::array<double, max_conductors> ceiling;
  std::array<double, max_conductors> half_inverse, slack;  // by place in p: 1 / (2 r), m^-1; m
};

// The order of the tops does not depend on the angle: exact_points_of
// finds it once (top_first).
// The circles hidden (by place in p, may be null) are left out of the
// order: none of them is the highest at any line.
by_top tops_of(const prepared &p, const exact_points &points, const bool *hidden) {
  by_top t;
  for (const std::size_t j : points.top_first) {
    if (hidden == nullptr || !hidden[j]) {
      t.order[t.n++] = j;
    }
  }
  for (std::size_t j = 0; j < t.n; ++j) {
    t.ceiling[j] = top_ceiling(p.y[t.order[j]], p.r[t.order[j]]);
  }
  for (std::size_t j = 0; j < p.n; ++j) {
    t.half_inverse[j] = 0.5 / p.r[j];
    t.slack[j] = rounding_slack * (std::fabs(p.y[j]) + 2.0 * p.r[j]);
  }
  return t;
}

// Whether the upper half of circle j of p facing the strokes at the angle
// p was prepared for (the angles theta -+ pi / 2 about its centre, widened
// by 1e-9 rad: every line's upper crossing) lies within the arcs covered
// of it. Every point of that half then lies at least depth inside another
// circle that can capture. The crossing of circle j computed for a line is
// that of a point of its upper half, but for the last bits of the
// magnitudes, on a line as near to the one asked; that line meets the
// other circle at least depth sin(theta) higher up, and its crossing there
// (depth inside, far from a tangent) is computed within about 1e-12 of the
// magnitudes. Asked only where depth sin(theta) is above 1e-9 of them, so
// the other circle's crossing is computed the higher and circle j is the
// highest at no line.
bool hidden_at(const prepared &p, const exact_surface_points &sp, std::size_t j, double theta) {
  if (sp.covered.size() != p.n || !(sp.depth * p.s > rounding_slack * sp.size)) {
    return false;
  }
  const double from = theta - half_pi - angle_slack, to = theta + half_pi + angle_slack;
  for (const std::array<double, 2> &arc : sp.covered[j]) {
    if (arc[0] <= from && arc[1] >= to) {
      return true;
    }
  }
  return false;
}

// The highest upper crossing at g and its circle's number (the lower-
// numbered of equals, as winner has it); -1 and -inf when no circle is
// met. The circle at place first of p (the last winner, likely to win
// again) is tried first, then the others highest top first; those whose
// ceiling is below the best so far are not worked out. first is set to
// the winner's place.
int highest(const prepared &p, const by_top &t, double g, std::size_t &first, double &height) {
  int best = -1;
  height = -HUGE_VAL;
  std::size_t won = first;
  const auto offer = [&](std::size_t j) {
    const double d = (g - p.centre[j]) * p.s;
    const double r = p.r[j];
    if (!(std::fabs(d) <= r)) {
      return;
    }
    // sqrt(r^2 - d^2) <= r - d^2 / (2 r): a ceiling of the crossing
    // without its root, raised by 1e-9 of the magnitudes for rounding.
    if (p.y[j] - p.co * d + p.s * (r - d * d * t.half_inverse[j]) + t.slack[j] < height) {
      return;
    }
    const double e = p.y[j] - p.co * d + p.s * std::sqrt((r - d) * (r + d));
    if (e > height || (e == height && p.k[j] < best)) {
      height = e;
      best = p.k[j];
      won = j;
    }
  };
  if (first < p.n) {
    offer(first);
  }
  for (std::size_t m = 0; m < t.n && !(t.ceiling[m] < height); ++m) {
    if (t.order[m] != first) {
      offer(t.order[m]);
    }
  }
  first = won;
  return best;
}

// Whether the circle at place j of p is the highest at g (highest's
// winner): it meets the line, and no other circle's crossing there is
// higher, nor as high with a lower number; height is set to its crossing.
// The others are tried from the one that beat it last (beaten, a place of
// p, set to the one that beats it now), then highest top first; those
// whose ceiling is below its crossing are not worked out.
bool beats_all(const prepared &p, const by_top &t, std::size_t j, double g, std::size_t &beaten,
               double &height) {
  const double d = (g - p.centre[j]) * p.s;
  if (!(std::fabs(d) <= p.r[j])) {
    return false;
  }
  height = p.y[j] - p.co * d + p.s * std::sqrt((p.r[j] - d) * (p.r[j] + d));
  const auto beats = [&](std::size_t i) {
    const double di = (g - p.centre[i]) * p.s;
    const double r = p.r[i];
    if (i == j || !(std::fabs(di) <= r) ||
        p.y[i] - p.co * di + p.s * (r - di * di * t.half_inverse[i]) + t.slack[i] < height) {
      return false;
    }
    const double e = p.y[i] - p.co * di + p.s * std::sqrt((r - di) * (r + di));
    return e > height || (e == height && p.k[i] < p.k[j]);
  };
  if (beaten < p.n && beats(beaten)) {
    return false;
  }
  for (std::size_t m = 0; m < t.n && !(t.ceiling[m] < height); ++m) {
    if (beats(t.order[m])) {
      beaten = t.order[m];
      return false;
    }
  }
  return true;
}

// The arcs of each circle that can capture lying inside another one that
// can, deeper than depth = 1e-6 of the largest |x| + |y| + r: where
// |P - c_i| <= r_i - depth for P = c_j + r_j (cos a, sin a), that is
// cos(a - psi) >= kappa = (r_j^2 + D^2 - (r_i - depth)^2) / (2 r_j D), D the
// distance of the centres, psi the direction from c_j to c_i; every angle
// (a circle within the other) for kappa <= -1. Each range is narrowed by
// 1e-5 rad, far beyond the rounding of its ends (centres closer than 1e-3
// of the radii, where kappa is ill-conditioned, and coincident circles give
// no range), and kept with its copy a full turn on, so that the merged
// ranges hold every half turn from -pi / 2 to 3 pi / 2 a union covers.
void covered_arcs(const circle_set &c, const exact_points &points, exact_surface_points &out) {
  const std::vector<int> &in = points.circles;
  out.size = 0.0;
  for (const int k : in) {
    const auto ku = static_cast<std::size_t>(k);
    out.size = std::fmax(out.size, std::fabs(c.x[ku]) + std::fabs(c.y[ku]) + c.r[ku]);
  }
  out.depth = clear_depth * out.size;
  out.covered.assign(in.size(), {});
  out.near.assign(in.size(), {});
  constexpr double pi_ = pi, turn = 2.0 * pi, narrow = 1e-5;
  // Each range is kept once, its lower end from -pi to pi, and joined
  // with its copy a full turn on when merged: sorted, the copies follow
  // the ranges in the same order, so only the ranges need sorting (ranges
  // of equal lower ends merge alike in either order). A whole turn (from
  // -pi to 3 pi, no copy) takes in every other range and copy.
  std::vector<std::array<double, 2>> ranges, near;
  bool ranges_whole = false, near_whole = false;
  const auto add = [&](std::vector<std::array<double, 2>> &to, double lo, double hi) {
    if (lo < -pi_) {
      lo += turn;
      hi += turn;
    }
    to.push_back({lo, hi});
  };
  const auto merged = [&](std::vector<std::array<double, 2>> &from, bool whole,
                          std::vector<std::array<double, 2>> &to) {
    if (whole) {
      double hi = 3.0 * pi_;
      for (const std::array<double, 2> &r : from) {
        hi = std::fmax(hi, std::fmax(r[1], r[1] + turn));
      }
      to.push_back({-pi_, hi});
      return;
    }
    std::sort(from.begin(), from.end());
    for (const double shift : {0.0, turn}) {
      for (const std::array<double, 2> &range : from) {
        const std::array<double, 2> r{shift == 0.0 ? range[0] : range[0] + shift,
                                      shift == 0.0 ? range[1] : range[1] + shift};
        if (!to.empty() && r[0] <= to.back()[1]) {
          to.back()[1] = std::fmax(to.back()[1], r[1]);
        } else {
          to.push_back(r);
        }
      }
    }
  };
  for (std::size_t a = 0; a < in.size(); ++a) {
    const auto j = static_cast<std::size_t>(in[a]);
    ranges.clear();
    near.clear();
    ranges_whole = near_whole = false;
    for (std::size_t b = 0; b < in.size(); ++b) {
      const auto i = static_cast<std::size_t>(in[b]);
      const double inner = c.r[i] - out.depth;
      // inside_any's radius of circle i, and how far apart the two must
      // be for none of j's points to be within it.
      const double counted = c.r[i] - rounding_slack * (c.r[i] + std::fabs(c.x[i]) + std::fabs(c.y[i]));
      const double clear = clear_depth * out.size;
      if (b == a || !(counted > 0.0)) {
        continue;
      }
      const double dx = c.x[i] - c.x[j], dy = c.y[i] - c.y[j];
      const double dist = std::hypot(dx, dy);
      if (dist - c.r[j] - counted > clear || c.r[j] - dist - counted > clear) {
        continue;
      }
      if (!(dist >= 1e-3 * (c.r[i] + c.r[j]))) {
        near_whole = true;
        continue;
      }
      const double psi = std::atan2(dy, dx);
      const double reach = (c.r[j] * c.r[j] + dist * dist - counted * counted) / (2.0 * c.r[j] * dist);
      const double spread = std::acos(std::fmin(1.0, std::fmax(-1.0, reach)));
      const double room = clear_depth * (1.0 + out.size / std::sqrt(c.r[j] * dist));
      if (spread + room >= pi_) {
        near_whole = true;
      } else {
        add(near, psi - spread - room, psi + spread + room);
      }
      if (!(inner > 0.0)) {
        continue;
      }
      const double kappa = (c.r[j] * c.r[j] + dist * dist - inner * inner) / (2.0 * c.r[j] * dist);
      if (kappa <= -1.0 - cosine_slack) {
        ranges_whole = true;
        continue;
      }
      if (!(kappa < 1.0)) {
        continue;
      }
      const double half = std::acos(std::fmax(kappa, -1.0));
      const double lo = psi - half + narrow, hi = psi + half - narrow;
      if (lo < hi) {
        add(ranges, lo, hi);
      }
    }
    merged(ranges, ranges_whole, out.covered[a]);
    merged(near, near_whole, out.near[a]);
  }
}

// The surface points of the profile under ground into out (empty).
void surface_points_over(const circle_set &c, const exact_points &points, const tower_ground &ground,
                         exact_surface_points &out) {
  out.index = surface_index_of(ground.surface, ground.bounded);
  covered_arcs(c, points, out);
  // The level events' points inside the ground's capture region (closer
  // to the profile than rho by more than 1e-12 of the magnitudes, far
  // above the few parts in 1e16 by which profile_distance and the point
  // round) change no winner: every line through such a point enters the
  // region above it, so the two arcs crossing there are below the entry
  // height on either side of it. The level construction's ground crossings
  // lie at the surface's lowest point less its slack (1e-9 of the
  // magnitudes, tower_ground_of), so under a level ray just inside the
  // region: kept, each would cut a piece of about 1e-7 m beside the
  // circle's crossing with the ray that only the full entry height decides.
  const double deep = ground.rho - fine_rounding_slack * (ground.magnitude + ground.rho);
  for (std::size_t e = 0; e < points.x.size(); ++e) {
    if (!(profile_distance(*ground.profile, points.x[e], points.y[e]) < deep)) {
      out.level_x.push_back(points.x[e]);
      out.level_y.push_back(points.y[e]);
    }
  }
  const std::vector<surface_piece> &surface = ground.surface;
  const auto add = [&](double x, double y) {
    if (!inside_any(c, points, x, y)) {
      out.x.push_back(x);
      out.y.push_back(y);
    }
  };
  // Where the surface changes piece: on a continuous surface the entry
  // height is continuous there (the highest crossing passes from one piece
  // to the next), so only a surface with gaps needs these.
  for (std::size_t i = 0; i < surface.size() && !ground.bounded; ++i) {
    const surface_piece &piece = surface[i];
    if (piece.kind != piece_kind::right_ray) {
      add(piece.x1, piece.y1);
    }
  }
  for (int k : points.circles) {
    const auto ku = static_cast<std::size_t>(k);
    const double xi = c.x[ku], yi = c.y[ku], ri = c.r[ku];
    for (const surface_piece &piece : surface) {
      if (piece.kind == piece_kind::arc || piece.y0 != piece.y1) {
        continue;
      }
      // A level piece: the level construction's crossing with the line at
      // the piece's height, kept within the piece.
      const double dy = piece.y0 - yi;
      if (std::fabs(dy) <= ri) {
        const double dx = std::sqrt((ri - dy) * (ri + dy));
        for (const double x : {xi - dx, xi + dx}) {
          if (x >= piece.x0 && x <= piece.x1) {
            add(x, piece.y0);
          }
        }
      }
    }
    for (const surface_crossing &x : circle_surface_crossings(surface, xi, yi, ri)) {
      const surface_piece &piece = surface[x.piece];
      if (piece.kind == piece_kind::arc || piece.y0 != piece.y1) {
        add(x.x, x.y);
      }
    }
  }
}

// Sorts events into the order std::sort gives them by merging its two
// runs (the level events before level_end, already sorted; the surface's
// after them, sorted here), and says so. A sequence of distinct values, or
// of equal values with the same bits, has one sorted order; a 0 (+0 and -0
// are equal with unlike bits, and std::sort leaves their order open) is
// left to std::sort itself: false, events untouched.
bool merged_in_order(std::vector<double> &events, std::size_t level_end) {
  const auto first = events.begin();
  const auto level = first + static_cast<std::ptrdiff_t>(level_end);
  if (std::find(first, events.end(), 0.0) != events.end()) {
    return false;
  }
  std::sort(level, events.end());
  thread_local std::vector<double> merged;
  merged.resize(events.size());
  std::merge(first, level, level, events.end(), merged.begin());
  events.swap(merged);
  return true;
}

// The two forms of the construction over a profile: fast (the circles the
// highest at no line left out, the events merged, the entry height between
// bounds first) and literal (every circle in turn, every event sorted,
// ground_entry_height itself), the form the fast one is held to.
enum class over_form { fast, literal };

// The events of the construction over a profile at the angle theta p was
// prepared for (out's reach from started), sorted, without repeats: the
// level events (the lowest entry height standing for the ground distance:
// no reach end is left out for being below it) and those of the profile
// within the reach of some circle (no capture lies beyond it).
void over_events(const circle_set &c, const prepared &p, double theta, const tower_ground &ground,
                 const exact_points &points, const exact_surface_points &surface_points, over_form form,
                 const exact_capture &out, std::vector<double> &events) {
  const bool literal = form == over_form::literal;
  collect_events(c, p, theta, -HUGE_VAL, points, &surface_points, !literal, events);
  const std::size_t level_end = events.size();
  const auto push = [&](double g) {
    if (g >= out.reach_from && g <= out.reach_to) {
      events.push_back(g);
    }
  };
  for (std::size_t e = 0; e < surface_points.x.size(); ++e) {
    push(ground_position(surface_points.x[e], surface_points.y[e], p.cot));
  }
  // The normals square to the strokes, the same at every arc; their
  // cosines and sines worked out when first wanted.
  const std::array<double, 2> normal{theta + -1.0 * half_pi, theta + 1.0 * half_pi};
  std::array<double, 2> normal_cos{}, normal_sin{};
  bool normals = false;
  // |g0| + |g1| of a piece is at most 2 size (1 + |cot|): a segment whose
  // rise across the strokes is clearly beyond 1e-9 of that (and of the
  // rounding of either form) is not along them.
  const double size = ground.magnitude;
  const double along = rounding_slack * (2.0 * size * (1.0 + std::fabs(p.cot)) + size) +
                       fine_rounding_slack * size * (1.0 + std::fabs(p.cot));
  for (const surface_piece &piece : ground.surface) {
    if (piece.kind == piece_kind::segment &&
        (literal || !(std::fabs((piece.x1 - piece.x0) - (piece.y1 - piece.y0) * p.cot) > along))) {
      // A segment along the strokes (a vertical face under vertical
      // strokes): the entry height jumps at its ends.
      const double g0 = ground_position(piece.x0, piece.y0, p.cot);
      const double g1 = ground_position(piece.x1, piece.y1, p.cot);
      if (std::fabs(g1 - g0) <= rounding_slack * (std::fabs(g0) + std::fabs(g1) + size)) {
        push(g0);
        push(g1);
      }
    }
    if (piece.kind != piece_kind::arc) {
      continue;
    }
    // The lines touching the arc: at the points of its circle whose
    // normal is square to the strokes, when on the arc.
    for (std::size_t side = 0; side < 2; ++side) {
      const double a = normal[side];
      if (a >= piece.a1 && a <= piece.a0) {
        if (!normals) {
          normal_cos = {std::cos(normal[0]), std::cos(normal[1])};
          normal_sin = {std::sin(normal[0]), std::sin(normal[1])};
          normals = true;
        }
        push(ground_position(piece.cx + piece.r * normal_cos[side], piece.cy + piece.r * normal_sin[side], p.cot));
      }
    }
  }
  if (literal || !merged_in_order(events, level_end)) {
    std::sort(events.begin(), events.end());
  }
  events.erase(std::unique(events.begin(), events.end()), events.end());
}

// Whether a winner's crossing at height (m) on the line at mid (m) reaches
// that line's entry into the ground's capture region, fast: between the
// bounds of the surface's index, else between those of the surface's
// pieces in mid's buckets, else from the line's highest crossing with the
// surface, and ground_entry_height itself only when that is too near to
// call. The buckets are laid only when first wanted, once per
// construction. Each answer is the literal one, height >= the entry height.
class entry_test {
 public:
  entry_test(double theta, const tower_ground &ground, const exact_surface_points &surface_points,
             const prepared &p, const exact_capture &out)
      : theta_(theta), cot_(p.cot), ground_(ground), index_(surface_points.index), out_(out),
        // The index's rounding room: that of the buckets.
        slack_(rounding_slack * (ground.magnitude + 2.0 * std::fmax(std::fabs(out.reach_from), std::fabs(out.reach_to))) *
               (1.0 + std::fabs(p.cot))) {}

  bool reached(double mid, double height) {
    const entry_range known = index_.entry(cot_, mid, slack_, height, hints_);
    if (height < known.lo) {
      return false;
    }
    if (height >= known.hi) {
      return true;
    }
    thread_local surface_bands bands;
    if (!laid_) {
      bands.prepare(ground_.surface, ground_.bounded, ground_.magnitude, cot_, out_.reach_from, out_.reach_to);
      laid_ = true;
    }
    const entry_range near = bands.rough(mid, mid);
    if (height < near.lo) {
      return false;
    }
    if (height >= near.hi) {
      return true;
    }
    const entry_range entry = bands.line(mid);
    return !(height < entry.lo ||
             (!(height >= entry.hi) && !(height >= ground_entry_height(*ground_.profile, ground_.rho, theta_, mid))));
  }

 private:
  double theta_, cot_;
  const tower_ground &ground_;
  const surface_index &index_;
  const exact_capture &out_;
  double slack_;
  index_hints hints_;
  bool laid_ = false;
};

// The circles (by place in p) the highest at no line in the fast form,
// left out of its search: a circle higher than all the others is higher
// than these too.
std::array<bool, max_conductors> hidden_of(const prepared &p, const exact_surface_points &surface_points,
                                           double theta) {
  std::array<bool, max_conductors> hidden{};
  for (std::size_t j = 0; j < p.n; ++j) {
    hidden[j] = hidden_at(p, surface_points, j, theta);
  }
  return hidden;
}

// The construction over a profile in either form: each piece between
// neighbouring events within the reach of some circle is decided at its
// middle, and neighbouring pieces of one winner are merged.
void capture_over(const circle_set &c, double theta, const tower_ground &ground, const exact_points &points,
                  const exact_surface_points &surface_points, over_form form, exact_capture &out) {
  const bool literal = form == over_form::literal;
  const prepared p = started(c, theta, points, out);
  const std::array<bool, max_conductors> hidden =
      literal ? std::array<bool, max_conductors>{} : hidden_of(p, surface_points, theta);
  const by_top tops = tops_of(p, points, literal ? nullptr : hidden.data());
  std::size_t last_winner = p.n;
  thread_local std::vector<double> events;
  over_events(c, p, theta, ground, points, surface_points, form, out, events);
  entry_test entry(theta, ground, surface_points, p, out);
  for (std::size_t e = 0; e + 1 < events.size(); ++e) {
    const double from = events[e];
    const double to = events[e + 1];
    if (to < out.reach_from || from > out.reach_to) {
      continue;
    }
    const double mid = from + (to - from) / 2.0;
    double height = 0.0;
    const int w = literal ? plain_highest(p, mid, height) : highest(p, tops, mid, last_winner, height);
    if (w < 0 || !(literal ? height >= ground_entry_height(*ground.profile, ground.rho, theta, mid)
                           : entry.reached(mid, height))) {
      continue;
    }
    const int k = w + 1;
    take_piece(out, from, to, k);
  }
  add_widths(out);
}

// Whether the fast construction gives the circle numbered k (one that can
// capture) an interval. Nothing is laid out, and its winner is not searched
// for: the circle is asked whether it beats every other at each piece's
// middle (beats_all), which a circle beaten early, or out of reach,
// answers at once; true at the first such piece whose line reaches the
// entry height.
bool takes_over(const circle_set &c, double theta, const tower_ground &ground, const exact_points &points,
                const exact_surface_points &surface_points, int k) {
  thread_local exact_capture scratch;
  const prepared p = started(c, theta, points, scratch);
  const auto place = static_cast<std::size_t>(
      std::find(p.k.begin(), p.k.begin() + static_cast<std::ptrdiff_t>(p.n), k) - p.k.begin());
  const std::array<bool, max_conductors> hidden = hidden_of(p, surface_points, theta);
  if (hidden[place]) {
    return false;
  }
  const by_top tops = tops_of(p, points, hidden.data());
  std::size_t last_winner = p.n;
  thread_local std::vector<double> events;
  over_events(c, p, theta, ground, points, surface_points, over_form::fast, scratch, events);
  entry_test entry(theta, ground, surface_points, p, scratch);
  for (std::size_t e = 0; e + 1 < events.size(); ++e) {
    const double from = events[e];
    const double to = events[e + 1];
    if (to < scratch.reach_from || from > scratch.reach_to) {
      continue;
    }
    const double mid = from + (to - from) / 2.0;
    double height = 0.0;
    if (beats_all(p, tops, place, mid, last_winner, height) && entry.reached(mid, height)) {
      return true;
    }
  }
  return false;
}

}  // namespace

exact_surface_points exact_surface_points_of(const circle_set &c, const exact_points &points,
                                             const tower_ground &ground) {
  exact_surface_points out;
  if (!exact_level(ground)) {
    surface_points_over(c, points, ground, out);
  }
  return out;
}

void exact_capture_of(const circle_set &c, double theta, const tower_ground &ground, const exact_points &points,
                      const exact_surface_points &surface_points, exact_capture &out) {
  if (exact_level(ground)) {
    exact_capture_of(c, theta, ground.level, points, out);
  } else {
    capture_over(c, theta, ground, points, surface_points, over_form::fast, out);
  }
}

void exact_capture_literal(const circle_set &c, double theta, const tower_ground &ground,
                           const exact_points &points, const exact_surface_points &surface_points,
                           exact_capture &out) {
  if (exact_level(ground)) {
    exact_capture_of(c, theta, ground.level, points, out);
  } else {
    capture_over(c, theta, ground, points, surface_points, over_form::literal, out);
  }
}

bool exact_takes_over(const circle_set &c, double theta, const tower_ground &ground, const exact_points &points,
                      const exact_surface_points &surface_points, int k) {
  if (exact_level(ground)) {
    return true;
  }
  return std::find(points.circles.begin(), points.circles.end(), k) != points.circles.end() &&
         takes_over(c, theta, ground, points, surface_points, k);
}

}  // namespace egm
