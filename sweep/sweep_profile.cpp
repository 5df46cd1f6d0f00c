#include "sweep/sweep_profile.h"

#include <array>
#include <cmath>
#include <limits>

#include "geometry/circle_line_crossing.h"
#include "geometry/first_capture.h"
#include "sweep/run_bounds.h"
#include "geometry/surface_bands.h"

namespace egm {

namespace {

constexpr double nan = not_given;

// Runs this short are decided line by line.
constexpr long long shortest_held_run = 4;

}  // namespace

int profile_capture_literal(const circle_set &circles, double theta, const tower_ground &ground,
                               double g) {
  int c = 0;
  double h = 0.0;
  first_capture(circles, theta, g, c, h);
  return c != 0 && h >= ground_entry_height(*ground.profile, ground.rho, theta, g) ? c : 0;
}

entry_range entry_bounds(const tower_ground &ground, double k, double ga, double gb) {
  if (!ground.bounded) {
    return {nan, nan};
  }
  const double scale = (ground.magnitude + std::fabs(ga) + std::fabs(gb)) * (1.0 + std::fabs(k));
  const double slack = rounding_slack * scale;
  const double lo_g = ga - slack;
  const double hi_g = gb + slack;
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  const auto take = [&](double y0, double y1) {
    lo = std::fmin(lo, std::fmin(y0, y1));
    hi = std::fmax(hi, std::fmax(y0, y1));
  };
  for (const surface_piece &p : ground.surface) {
    switch (p.kind) {
      case piece_kind::left_ray:
        if (p.x1 - p.y1 * k >= lo_g) {
          take(p.y1, p.y1);
        }
        break;
      case piece_kind::right_ray:
        if (p.x0 - p.y0 * k <= hi_g) {
          take(p.y0, p.y0);
        }
        break;
      case piece_kind::segment: {
        const double g0 = p.x0 - p.y0 * k;
        const double g1 = p.x1 - p.y1 * k;
        if (std::fmax(g0, g1) < lo_g || std::fmin(g0, g1) > hi_g) {
          break;
        }
        if (std::fabs(g1 - g0) <= slack) {
          take(p.y0, p.y1);
          break;
        }
        // The part of the segment within the band, by its parameter t.
        double ta = (lo_g - g0) / (g1 - g0);
        double tb = (hi_g - g0) / (g1 - g0);
        if (ta > tb) {
          std::swap(ta, tb);
        }
        ta = std::fmax(ta, 0.0);
        tb = std::fmin(tb, 1.0);
        take(p.y0 + ta * (p.y1 - p.y0), p.y0 + tb * (p.y1 - p.y0));
        break;
      }
      case piece_kind::arc: {
        const double centre = p.cx - p.cy * k;
        const double half = p.r * std::sqrt(1.0 + k * k);
        if (centre + half < lo_g || centre - half > hi_g) {
          break;
        }
        const bool over_top = p.a1 <= half_pi && p.a0 >= half_pi;
        take(std::fmin(p.y0, p.y1), over_top ? p.cy + p.r : std::fmax(p.y0, p.y1));
        break;
      }
    }
  }
  if (!(lo <= hi)) {
    return {nan, nan};
  }
  return {lo - slack, hi + slack};
}

namespace {

class profile_runs {
 public:
  profile_runs(const sweep_setup &s, double start, double step, const tower_ground &ground,
               const surface_bands &bands, std::vector<line_run> &out)
      : s_(s), bounds_(s, start, step), ground_(ground), bands_(bands), out_(out) {}

  void emit(long long a, long long b, int c) { append_run(out_, a, b, c); }

  // Line i, which stage one gave to c (x: c's crossing on it, end_of's):
  // c's height against the entry height, each within its bounds
  // (run_bounds::line_height, the surface's line); when those overlap,
  // c's literal height (first_capture's height, its circle's higher
  // crossing), and ground_entry_height itself when that is still too near
  // to call.
  int decide_line(long long i, int c, const run_bounds::end_crossing &x) const {
    const double g = bounds_.line(i);
    const entry_range e = bands_.line(g);
    double low = 0.0, high = 0.0;
    bounds_.line_height(i, c, x, low, high);
    if (low >= e.hi) {
      return c;
    }
    if (high < e.lo) {
      return 0;
    }
    const auto k = static_cast<std::size_t>(c) - 1;
    const line_crossing lx = circle_line_crossing(s_.circles.x[k], s_.circles.y[k], s_.circles.r[k], s_.theta, g);
    const double h = std::fmax(lx.y1, lx.y2);
    if (h >= e.hi) {
      return c;
    }
    if (h < e.lo) {
      return 0;
    }
    return h >= ground_entry_height(*ground_.profile, ground_.rho, s_.theta, g) ? c : 0;
  }

  // Lines a..b, all of which stage one gave to c.
  void decide(long long a, long long b, int c) {
    decide(a, b, c, bounds_.end_of(a, c), bounds_.end_of(b, c));
  }

  // The same with c's crossings on the end lines (end_of's): at once when
  // the surface's buckets settle them (c's floor on the run at or above
  // their highest point, or c's top below their lowest), else in two
  // halves, each end line's crossing found once; short runs, and every
  // run over a surface without bounds, line by line. The top is only
  // looked for when the floor fails, and c's whole circle (cy + r, at or
  // above the top) below the buckets settles the run before it.
  void decide(long long a, long long b, int c, const run_bounds::end_crossing &xa,
              const run_bounds::end_crossing &xb) {
    if (b - a + 1 < shortest_held_run || !ground_.bounded) {
      emit(a, a, decide_line(a, c, xa));
      for (long long i = a + 1; i < b; ++i) {
        emit(i, i, decide_line(i, c, bounds_.end_of(i, c)));
      }
      if (b > a) {
        emit(b, b, decide_line(b, c, xb));
      }
      return;
    }
    const entry_range rough = bands_.rough(bounds_.line(a), bounds_.line(b));
    // The floor is the lower end height less a margin of at least 0: an
    // end line below the buckets' top fails it without the margin.
    const bool ends_clear = xa.ok && xb.ok && xa.x.e >= rough.hi && xb.x.e >= rough.hi;
    if (ends_clear && bounds_.floor_from(a, b, c, xa, xb) >= rough.hi) {
      emit(a, b, c);
      return;
    }
    // An end line at or above the buckets' bottom puts the top there too.
    const bool end_above = (xa.ok && xa.x.e >= rough.lo) || (xb.ok && xb.x.e >= rough.lo);
    if (bounds_.top_of(c) < rough.lo || (!end_above && bounds_.top_from(a, b, c, xa, xb) < rough.lo)) {
      return;
    }
    const long long m = a + (b - a) / 2;
    decide(a, m, c, xa, bounds_.end_of(m, c));
    decide(m + 1, b, c, bounds_.end_of(m + 1, c), xb);
  }

 private:
  const sweep_setup &s_;
  run_bounds bounds_;
  const tower_ground &ground_;
  const surface_bands &bands_;
  std::vector<line_run> &out_;
};

}  // namespace

void runs_over_profile(const sweep_setup &setup, double start, double step,
                       const tower_ground &ground, std::vector<line_run> &runs) {
  thread_local surface_bands bands;
  if (runs.empty()) {
    return;
  }
  bands.prepare(ground.surface, ground.bounded, ground.magnitude, setup.cos_theta / setup.sin_theta, static_cast<double>(runs.front().first) * step + start,
                static_cast<double>(runs.back().last) * step + start);
  runs_over_profile(setup, start, step, ground, bands, runs);
}

double window_floor(const tower_ground &ground, const surface_bands &bands, double ga, double gb) {
  const double lo = bands.bounds(ga, gb).lo;
  return lo > ground.lowest ? lo : ground.lowest;
}

void runs_over_profile(const sweep_setup &setup, double start, double step,
                       const tower_ground &ground, const surface_bands &bands,
                       std::vector<line_run> &runs) {
  thread_local std::vector<line_run> held;
  held.clear();
  if (runs.empty()) {
    return;
  }
  profile_runs p(setup, start, step, ground, bands, held);
  for (const line_run &r : runs) {
    p.decide(r.first, r.last, r.conductor);
  }
  runs.swap(held);
}

}  // namespace egm
