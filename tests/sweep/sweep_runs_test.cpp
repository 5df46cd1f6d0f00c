// Runs of lines against the literal decision of every line, to the bit:
// random towers and angles, ties, NaN and coincident conductors, lines
// placed right next to the places where the winner changes, and hints that
// are right, missing or wrong.
#include "sweep/sweep_runs.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "exact/exact_capture.h"
#include "geometry/circle_line_crossing.h"
#include "geometry/constants.h"
#include "sweep/run_bounds.h"
#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"
#include "tests/support/random_towers.h"

namespace {

using egm_test::pi;

enum class hints { exact, none, wrong };

// The lines first..last of the sweep through sweep_runs, expanded line by
// line, against sweep_capture_literal for each line.
void expect_literal_decisions(const egm::circle_set &c, double theta, double ground, double start,
                              double step, long long count, hints kind, std::mt19937_64 &rng,
                              const char *what, int trial) {
  const double last_g = static_cast<double>(count - 1) * step + start;
  egm::sweep_setup setup{};
  egm::sweep_prepare(c, theta, ground, std::fmax(std::fabs(start), std::fabs(last_g)), setup);
  std::vector<egm::expected_piece> expected;
  if (kind == hints::exact) {
    const egm::exact_capture e = egm::exact_capture_of(c, theta, ground);
    for (const egm::capture_interval &i : e.intervals) {
      expected.push_back({i.from, i.to, i.conductor});
    }
  } else if (kind == hints::wrong) {
    std::uniform_int_distribution<int> conductor(0, c.n);
    double from = start;
    while (from < last_g) {
      const double to = from + std::uniform_real_distribution<double>(0.5, 40.0)(rng) * step;
      expected.push_back({from, to, conductor(rng)});
      from = to + step;
    }
  }
  std::vector<egm::line_run> runs;
  egm::sweep_runs(setup, start, step, 0, count - 1, expected, runs);
  std::vector<int> got(static_cast<std::size_t>(count), 0);
  long long previous = -1;
  for (const egm::line_run &r : runs) {
    ASSERT_LE(r.first, r.last);
    ASSERT_GT(r.first, previous) << what << ", trial " << trial << ": runs out of order";
    previous = r.last;
    for (long long i = r.first; i <= r.last; ++i) {
      got[static_cast<std::size_t>(i)] = r.conductor;
    }
  }
  for (long long i = 0; i < count; ++i) {
    const double g = static_cast<double>(i) * step + start;
    const int literal = egm::sweep_capture_literal(c, theta, ground, g);
    ASSERT_EQ(got[static_cast<std::size_t>(i)], literal)
        << what << ", trial " << trial << ", line " << i << " (g " << egm_test::describe(g)
        << "): " << got[static_cast<std::size_t>(i)] << ", literal " << literal;
  }
}

// The circles of a random transmission tower in the rotated frame.
struct tower_circles {
  egm::conductor_table t{};
  double ground = 0.0;
  egm::circle_set circles() { return {t.data(), t.data() + 14, t.data() + 28, 14}; }
};

TEST(SweepRuns, RandomTowersAgreeWithTheLiteralDecision) {
  std::mt19937_64 rng(1515);
  std::uniform_int_distribution<int> degrees(1, 179);
  std::uniform_real_distribution<double> spacing(0.01, 3.0);
  for (int trial = 0; trial < 240; ++trial) {
    tower_circles w;
    w.t = egm_test::random_capture_table(rng, w.ground);
    if (trial % 4 == 1) {
      w.t = egm_test::mirrored(w.t);  // exact ties on the axis for vertical strokes
    } else if (trial % 4 == 2) {
      w.t[3] = w.t[2];  // conductor 4 on conductor 3
      w.t[17] = w.t[16];
      w.t[31] = w.t[30];
    } else if (trial % 4 == 3) {
      w.t[19] = NAN;
    }
    const double theta = trial % 5 == 0 ? pi / 2 : degrees(rng) / 180.0 * pi;
    const double step = spacing(rng) / std::sin(theta);
    const double reach = 400.0 / std::sin(theta);
    const auto count = static_cast<long long>(2.0 * reach / step);
    const hints kind = trial % 3 == 0 ? hints::exact : trial % 3 == 1 ? hints::none : hints::wrong;
    expect_literal_decisions(w.circles(), theta, w.ground, -reach, step, std::min(count, 200000LL),
                             kind, rng, "random", trial);
  }
}

// Lines laid at 1e-13 to 1e-2 m from every event of the exact construction
// (tangencies, ground crossings, arcs crossing): where the bounds are
// tightest.
TEST(SweepRuns, LinesNextToEveryEvent) {
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<int> degrees(1, 179);
  std::uniform_int_distribution<int> power(-13, -2);
  int trial = 0;
  for (int tower = 0; tower < 12; ++tower) {
    tower_circles w;
    w.t = egm_test::random_capture_table(rng, w.ground);
    const double theta = degrees(rng) / 180.0 * pi;
    const egm::circle_set c = w.circles();
    std::vector<double> events;
    egm::exact_events(c, theta, w.ground, egm::exact_points_of(c, w.ground), events);
    for (double e : events) {
      const double step = 1.0 / std::sin(theta);
      const double offset = std::pow(10.0, power(rng)) * (trial % 2 == 0 ? 1.0 : -1.0);
      // Line 40 sits at e + offset.
      const double start = (e + offset) - 40.0 * step;
      expect_literal_decisions(c, theta, w.ground, start, step, 81, hints::exact, rng, "next to an event",
                               trial++);
    }
  }
}

// Towers of 1 to 64 conductors of any radius, circles inside one another.
TEST(SweepRuns, OneToSixtyFourConductors) {
  std::mt19937_64 rng(6464);
  std::uniform_real_distribution<double> radius(3.0, 150.0);
  std::uniform_int_distribution<int> degrees(1, 179);
  for (int trial = 0; trial < 64; ++trial) {
    const int n = 1 + trial;
    const auto [x, y, r] = egm_test::random_circles(rng, n, 30.0, 5.0, 90.0, [&] { return radius(rng); });
    const egm::circle_set c{x.data(), y.data(), r.data(), n};
    const double theta = degrees(rng) / 180.0 * pi;
    const double step = 0.5 / std::sin(theta);
    const double reach = 400.0 / std::sin(theta);
    expect_literal_decisions(c, theta, 0.6 * radius(rng), -reach, step,
                             static_cast<long long>(2.0 * reach / step), hints::exact, rng, "n circles", trial);
  }
}

// The bounds of one line's height hold its literal height (the higher
// crossing of circle_line_crossing) on random lines, lines near the
// circles' tangents among them; height_range gives lowest_height's and
// highest_height's bits, and so do floor_from and top_from from the end
// lines' kept crossings (line_height from a kept crossing its own bits);
// top_of, cy + r, is at or above every top.
TEST(RunBounds, LineHeightHoldsTheLiteralHeight) {
  std::mt19937_64 rng(3141);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> power(-14, -3);
  for (int trial = 0; trial < 60; ++trial) {
    tower_circles w;
    w.t = egm_test::random_capture_table(rng, w.ground);
    const egm::circle_set c = w.circles();
    const double theta = (trial % 6 == 0 ? 90.0 : 1.0 + 178.0 * unit(rng)) / 180.0 * pi;
    const double step = (0.01 + 2.0 * unit(rng)) / std::sin(theta);
    const double start = -400.0 / std::sin(theta);
    egm::sweep_setup setup{};
    egm::sweep_prepare(c, theta, -50.0, -start + 2000.0 * step, setup);
    const egm::run_bounds bounds(setup, start, step);
    const double k = 1.0 / std::tan(theta);
    const double sq = std::sqrt(k * k + 1.0);
    for (int j = 0; j < c.n; ++j) {
      const auto u = static_cast<std::size_t>(j);
      // Lines across the circle, and the lines nearest its two tangents
      // (d = +-r: g = cx - cy k +- r sq) moved in by 1e-14 to 1e-3 of r.
      std::vector<long long> lines;
      for (int i = 0; i < 40; ++i) {
        lines.push_back(static_cast<long long>(unit(rng) * 2000.0));
      }
      for (const double side : {-1.0, 1.0}) {
        const double g = c.x[u] - c.y[u] * k + side * c.r[u] * sq * (1.0 - std::pow(10.0, power(rng)));
        lines.push_back(static_cast<long long>(std::floor((g - start) / step)));
        lines.push_back(lines.back() + 1);
      }
      for (const long long i : lines) {
        const double g = static_cast<double>(i) * step + start;
        const egm::line_crossing x = egm::circle_line_crossing(c.x[u], c.y[u], c.r[u], theta, g);
        const double literal = std::fmax(x.y1, x.y2);
        double low = 0.0, high = 0.0;
        bounds.line_height(i, j + 1, low, high);
        if (!std::isnan(low) || !std::isnan(high)) {
          ASSERT_NE(x.y1, egm::miss_marker) << "trial " << trial << ": bounds for a line that misses";
          EXPECT_LE(low, literal) << "trial " << trial << ", conductor " << j + 1 << ", line " << i;
          EXPECT_GE(high, literal) << "trial " << trial << ", conductor " << j + 1 << ", line " << i;
        }
        double lowest = 0.0, highest = 0.0;
        bounds.height_range(i, i + 7, j + 1, lowest, highest);
        EXPECT_SAME_BITS(lowest, bounds.lowest_height(i, i + 7, j + 1));
        EXPECT_SAME_BITS(highest, bounds.highest_height(i, i + 7, j + 1));
        // The same from the end lines' kept crossings, to the bit.
        const egm::run_bounds::end_crossing xa = bounds.end_of(i, j + 1);
        const egm::run_bounds::end_crossing xb = bounds.end_of(i + 7, j + 1);
        EXPECT_SAME_BITS(bounds.floor_from(i, i + 7, j + 1, xa, xb), lowest);
        EXPECT_SAME_BITS(bounds.top_from(i, i + 7, j + 1, xa, xb), highest);
        double kept_low = 0.0, kept_high = 0.0;
        bounds.line_height(i, j + 1, xa, kept_low, kept_high);
        EXPECT_SAME_BITS(kept_low, low);
        EXPECT_SAME_BITS(kept_high, high);
        EXPECT_GE(bounds.top_of(j + 1), highest) << "trial " << trial << ", conductor " << j + 1;
      }
    }
  }
}

}  // namespace
