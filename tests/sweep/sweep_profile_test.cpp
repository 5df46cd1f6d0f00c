// The sweep over a ground profile against the literal decision of every
// line (first_capture, then ground_entry_height), line by line: random
// profiles (hills, valleys, vertical faces, level runs), random circles,
// ground distances and angles, and lines laid right next to the places
// where a circle crosses the capture surface, where a winner's height and
// the entry height are closest.
#include "sweep/sweep_profile.h"

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "exact/exact_capture.h"
#include "geometry/surface_bands.h"
#include "sweep/sweep_hints.h"
#include "sweep/sweep_window.h"
#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"

namespace {

using egm_test::pi;

// A random profile of 2 to 50 points over about 200 m: some vertical faces
// (a repeated x), some level runs, bumps of up to 10 m.
egm::ground_profile random_profile(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  egm::ground_profile p;
  const int points = 2 + static_cast<int>(unit(rng) * 49.0);
  double x = -100.0 - 40.0 * unit(rng);
  double z = 6.0 * (unit(rng) - 0.5);
  for (int i = 0; i < points; ++i) {
    p.x.push_back(x);
    p.z.push_back(z);
    const double kind = unit(rng);
    x += kind < 0.1 ? 0.0 : 200.0 / points * (0.3 + 1.4 * unit(rng));
    z = kind >= 0.1 && kind < 0.25 ? z : z + 10.0 * (unit(rng) - 0.5);
  }
  return p;
}

struct random_circles {
  std::array<double, egm::max_conductors> x{}, y{}, r{};
  int n = 0;
  egm::circle_set set() const { return {x.data(), y.data(), r.data(), n}; }
};

random_circles circles_over(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  random_circles c;
  c.n = 1 + static_cast<int>(unit(rng) * 8.0);
  for (std::size_t k = 0; k < static_cast<std::size_t>(c.n); ++k) {
    c.x[k] = 40.0 * (unit(rng) - 0.5);
    c.y[k] = 12.0 + 35.0 * unit(rng);
    c.r[k] = 6.0 + 60.0 * unit(rng);
  }
  return c;
}

// Lines i * step + start, i = 0 .. count - 1, decided as the study's sweep
// decides them (stage one to the window's floor, guided by the exact
// construction, then held against the profile), or with stage one at the
// surface's lowest point and the bands laid over the runs alone; each line
// against profile_capture_literal.
void expect_literal_decisions(const egm::circle_set &c, double theta, const egm::tower_ground &ground,
                              double start, double step, long long count, bool window_bands,
                              int trial) {
  const double last = static_cast<double>(count - 1) * step + start;
  const double k = std::cos(theta) / std::sin(theta);
  egm::surface_bands bands;
  double floor = ground.lowest;
  if (window_bands) {
    bands.prepare(ground.surface, ground.bounded, ground.magnitude, k, start, last);
    floor = egm::window_floor(ground, bands, start, last);
  }
  egm::sweep_setup setup{};
  egm::sweep_prepare(c, theta, floor, std::fmax(std::fabs(start), std::fabs(last)), setup);
  egm::line_ranges ranges{};
  const int stretches = egm::sweep_line_ranges(setup, start, step, count, ranges);
  std::vector<egm::line_run> runs;
  egm::runs_within_reach(setup, start, step, ranges, stretches, egm::exact_points_of(c, ground.lowest), runs);
  if (window_bands) {
    egm::runs_over_profile(setup, start, step, ground, bands, runs);
  } else {
    egm::runs_over_profile(setup, start, step, ground, runs);
  }
  std::vector<int> got(static_cast<std::size_t>(count), 0);
  long long previous = -1;
  for (const egm::line_run &r : runs) {
    ASSERT_LE(r.first, r.last);
    ASSERT_GT(r.first, previous) << "trial " << trial << ": runs out of order";
    ASSERT_NE(r.conductor, 0);
    previous = r.last;
    for (long long i = r.first; i <= r.last; ++i) {
      got[static_cast<std::size_t>(i)] = r.conductor;
    }
  }
  for (long long i = 0; i < count; ++i) {
    const double g = static_cast<double>(i) * step + start;
    const int literal = egm::profile_capture_literal(c, theta, ground, g);
    ASSERT_EQ(got[static_cast<std::size_t>(i)], literal)
        << "trial " << trial << ", theta " << theta << ", line " << i << " (g " << egm_test::describe(g)
        << ")";
  }
}

TEST(SweepProfile, RandomProfilesAgreeWithTheLiteralDecision) {
  std::mt19937_64 rng(4711);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 400; ++trial) {
    const egm::ground_profile p = random_profile(rng);
    const random_circles c = circles_over(rng);
    const egm::tower_ground ground = egm::tower_ground_of(p, 4.0 + 50.0 * unit(rng));
    const double theta = (trial % 7 == 0 ? 90.0 : 1.0 + 178.0 * unit(rng)) / 180.0 * pi;
    const egm::sweep_window w =
        egm::sweep_window_of(c.set(), theta, 0.0, 0.0, trial % 3 == 0 ? 0.05 : 0.1 + 1.5 * unit(rng));
    expect_literal_decisions(c.set(), theta, ground, w.start, w.step, w.count, trial % 4 != 3, trial);
  }
}

// Lines laid at 1e-13 to 1e-2 m either side of the line through every
// point where a circle crosses the capture surface: there the winner's
// height and the entry height meet.
TEST(SweepProfile, LinesNextToEveryCrossingOfACircleAndTheSurface) {
  std::mt19937_64 rng(1218);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> power(-13, -2);
  int trial = 0;
  for (int tower = 0; tower < 30; ++tower) {
    const egm::ground_profile p = random_profile(rng);
    const random_circles c = circles_over(rng);
    const egm::tower_ground ground = egm::tower_ground_of(p, 4.0 + 50.0 * unit(rng));
    const double theta = (1.0 + 178.0 * unit(rng)) / 180.0 * pi;
    const double k = std::cos(theta) / std::sin(theta);
    for (int j = 0; j < c.n; ++j) {
      const auto u = static_cast<std::size_t>(j);
      for (const egm::surface_crossing &x : egm::circle_surface_crossings(ground.surface, c.x[u], c.y[u], c.r[u])) {
        const double step = 0.5 / std::sin(theta);
        const double offset = std::pow(10.0, power(rng)) * (trial % 2 == 0 ? 1.0 : -1.0);
        // Line 40 passes within the offset of the crossing point.
        const double start = (x.x - x.y * k + offset) - 40.0 * step;
        expect_literal_decisions(c.set(), theta, ground, start, step, 81, trial % 3 != 2, trial);
        ++trial;
      }
    }
  }
}

}  // namespace

// A winner whose circle just reaches the capture surface: level ground at
// z = 0 (the surface there the segment at height rho = 10 m) beside a dip
// that brings the sweep's first stage down to about 5 m, one circle under
// vertical strokes with its top cy + r at 10 m (cy = 4, r = 6) or a hair
// above or below it. The line through g = 0 (line k of start = -k step,
// exactly 0) meets the circle's top, where the circle touches the
// surface; stage one's run of the circle (|g| <= sqrt(35) m) is halved
// about it, so for some steps and line counts the tangent line is the end
// of a run being held. Each line against the literal decision.
TEST(SweepProfile, ARunEndingWhereTheWinnerTouchesTheSurface) {
  egm::ground_profile p;
  p.x = {-60.0, 50.0, 60.0, 70.0, 120.0};
  p.z = {0.0, 0.0, -5.0, 0.0, 0.0};
  const egm::tower_ground ground = egm::tower_ground_of(p, 10.0);
  const double theta = pi / 2.0;
  int trial = 0;
  for (const double lift : {0.0, 1e-12, -1e-12, 1e-9, -1e-9, 1e-6, -1e-6}) {
    const std::array<double, 1> x{0.0}, y{4.0 + lift}, r{6.0};
    const egm::circle_set c{x.data(), y.data(), r.data(), 1};
    for (const double step : {0.05, 0.1, 0.37, 1.0, 1.5}) {
      for (const long long k : {7LL, 16LL, 31LL, 64LL}) {
        const double start = -static_cast<double>(k) * step;
        expect_literal_decisions(c, theta, ground, start, step, 2 * k + 1 + trial % 5, trial % 2 == 0,
                                 trial);
        ++trial;
      }
    }
  }
}
