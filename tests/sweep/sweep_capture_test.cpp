/*
 * Holds the prepared sweep to the literal search: for the same circles, angle, ground distance and
 * line position both must name the same conductor, with 0 for none. A setup is prepared once for
 * each tower and angle, then asked line by line with a hint that may affect the work but not the
 * answer. Most tests build a 42-value table of 14 positions, 14 heights and 14 radii, bend it into
 * ties, tangents or non-finite values, and pass it to a shared comparison. The range test instead
 * checks the lines a sweep would skip, and the last test uses separate arrays to vary the
 * conductor count.
 */
#include "sweep/sweep_capture.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"
#include "tests/support/random_towers.h"

namespace {

using egm_test::pi;
constexpr double half_pi = 1.5707963267948966;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Counts the decisions made with the carried hint, and how many of them reported falling back to
// the literal search. The repeat with a random hint is not counted, so the ratio of the two
// describes an ordinary sweep.
struct tally {
  long long lines = 0;
  long long literal = 0;
};

// Decide every position of gs both ways, carrying the hint as a sweep does,
// and once more with a random hint: the decisions must be the same conductors.
void expect_same_decisions(const egm::conductor_table &t, double theta, double ground,
                           const std::vector<double> &gs, double g_magnitude, std::mt19937_64 &rng,
                           tally &count, const char *what, int trial) {
  egm::sweep_setup setup{};
  egm::sweep_prepare(egm::circles_of(t), theta, ground, g_magnitude, setup);
  // The tables hold conductors 1 to 14, so this range also gives negative hints, 0 for no
  // conductor, and 15 and 16, which lie past the last one.
  std::uniform_int_distribution<int> any_hint(-3, 16);
  int hint = -1;
  for (double g : gs) {
    const int expected = egm::sweep_capture_literal(egm::circles_of(t), theta, ground, g);
    // Declared afresh for each line, so a fallback reported by an earlier line cannot be counted
    // again.
    bool literal = false;
    const int got = egm::sweep_capture(setup, g, hint, &literal);
    // A fatal assertion leaves only this helper; the calling test goes on with its next trial,
    // which is why the message carries the trial number.
    ASSERT_EQ(got, expected)
        << what << ", trial " << trial << ", g " << egm_test::describe(g) << ": got " << got
        << ", literal " << expected;
    int other_hint = any_hint(rng);
    ASSERT_EQ(egm::sweep_capture(setup, g, other_hint), expected)
        << what << ", trial " << trial << " with hint " << other_hint;
    ++count.lines;
    count.literal += literal ? 1 : 0;
  }
}

// Returns count evenly spaced positions followed by 8 scattered ones. The even part starts within
// the span but may run far past it: 120 lines at a step of 3 cover 357 m.
std::vector<double> sweep_positions(std::mt19937_64 &rng, int count, double span) {
  std::uniform_real_distribution<double> g(-span, span);
  std::vector<double> gs;
  const double start = g(rng);
  const double step = std::uniform_real_distribution<double>(0.05, 3.0)(rng);
  for (int i = 0; i < count; ++i) {
    gs.push_back(static_cast<double>(i) * step + start);
  }
  // Jumps to unrelated positions, where the hint carried from the previous line is likely to be
  // stale.
  for (int i = 0; i < 8; ++i) {
    gs.push_back(g(rng));
  }
  return gs;
}

TEST(SweepCapture, RandomTowersAgreeWithTheLiteralSearch) {
  // A fixed seed makes a failing trial repeatable. The same generator feeds the tower, angle,
  // positions and hints, so an added or removed draw changes every later trial.
  std::mt19937_64 rng(1812);
  std::uniform_int_distribution<int> degrees(1, 179);
  std::uniform_real_distribution<double> any_angle(1e-3, pi - 1e-3);
  std::uniform_int_distribution<int> kind(0, 9);
  tally count;
  for (int trial = 0; trial < 1500; ++trial) {
    double ground = 0.0;
    egm::conductor_table t = egm_test::random_capture_table(rng, ground);
    const int k = kind(rng);
    // Of the ten kinds, 0 to 2 mirror the tower, 3 duplicates conductors, 4 plants NaN, and 5 to 9
    // leave the tower as drawn.
    if (k < 3) {
      t = egm_test::mirrored(t);
    } else if (k == 3) {  // exact duplicates
      // Copies conductors 1, 4, 7, 10 and 13 onto their right-hand neighbours in all three blocks
      // of the table; c stops at 12, so c + 1 stays within the 14.
      for (std::size_t c = 0; c < 14; c += 3) {
        t[c + 1] = t[c];
        t[14 + c + 1] = t[14 + c];
        t[28 + c + 1] = t[28 + c];
      }
    } else if (k == 4) {  // NaN conductors
      // One NaN in each block: the position of conductor 4, the height of conductor 8 and the
      // radius of conductor 10.
      t[3] = nan;
      t[14 + 7] = nan;
      t[28 + 9] = nan;
    }
    const double theta = trial % 4 == 0 ? any_angle(rng) : degrees(rng) / 180.0 * pi;
    std::vector<double> gs = sweep_positions(rng, 120, 250.0);
    gs.push_back(0.0);  // the axis of a mirrored tower
    // Half the sweeps promise the range of their lines, the others promise
    // less than they use.
    const double g_magnitude = trial % 2 == 0 ? 1e4 : 50.0;
    expect_same_decisions(t, theta, ground, gs, g_magnitude, rng, count, "tower", trial);
  }
  // Both ways of deciding were taken, and the bounds decided most lines
  // (the exact duplicates and mirror images send their ties to the literal
  // search).
  EXPECT_GT(count.literal, 0);
  // With 129 lines in each of 1500 trials there are 193500 decisions, so fewer than 19350 may fall
  // back. Without this limit a sweep that always used the literal search would pass.
  EXPECT_LT(count.literal * 10, count.lines);
}

// Each circle gets eight vertical lines: for either side the tangent position, its two
// neighbouring doubles and one slightly inside. These are places where rounding alone can turn a
// hit into a miss.
TEST(SweepCapture, TangentsAndNearTangents) {
  std::mt19937_64 rng(7);
  tally count;
  for (int trial = 0; trial < 200; ++trial) {
    double ground = 0.0;
    egm::conductor_table t = egm_test::random_capture_table(rng, ground);
    std::vector<double> gs;
    for (std::size_t k = 0; k < 14; ++k) {
      // Centres on the ground: vertical lines at cx +- r are exact tangents.
      t[14 + k] = trial % 2 == 0 ? 0.0 : t[14 + k];
      const double cx = t[k];
      const double r = t[28 + k];
      for (double side : {-1.0, 1.0}) {
        const double g = cx + side * r;
        gs.push_back(g);
        gs.push_back(std::nextafter(g, inf));
        gs.push_back(std::nextafter(g, -inf));
        // Moves a billionth of the radius towards the centre: with cx = 10, r = 50 and side = 1
        // the line lies at 60 - 5e-8.
        gs.push_back(g - side * r * 1e-9);
      }
    }
    // On even trials the centres lie at height 0, and so do the tangent points; a ground distance
    // of -1 keeps them above it, so the tangent decides the line.
    expect_same_decisions(t, half_pi, trial % 2 == 0 ? -1.0 : ground, gs, 1e4, rng, count,
                          "tangent", trial);
  }
  EXPECT_GT(count.literal, 0);
}

TEST(SweepCapture, ExtremeValuesAgreeWithTheLiteralSearch) {
  struct Case {
    const char *name;
    double ground;
    double position, height, radius;  // applied to conductor 5
  };
  // The finite cases around the miss marker straddle -1000: height -3000 with radius 2500 spans
  // -5500 to -500, and height 60 with radius 1200 reaches down to -1140.
  const Case cases[] = {
      {"NaN ground distance", nan, 0, 60, 90},
      {"ground distance at the miss marker", -1000.0, 0, 60, 90},
      {"ground distance below the miss marker", -2000.0, 0, -3000, 2500},
      {"infinite ground distance", inf, 0, 60, 90},
      {"zero ground distance", 0.0, 0, 60, 90},
      {"zero radius", 30.0, 0, 60, 0},
      {"infinite radius", 30.0, 0, 60, inf},
      {"infinite height", 30.0, 0, inf, 90},
      {"minus infinite height", 30.0, 0, -inf, inf},
      {"huge position", 30.0, 1e300, 60, 90},
      {"circle down to the miss marker", 30.0, 0, 60, 1200},
      {"NaN radius", 30.0, 0, 60, nan},
  };
  std::mt19937_64 rng(99);
  tally count;
  int trial = 0;
  for (const Case &c : cases) {
    for (int degrees : {1, 45, 90, 135, 179}) {
      // The ground distance drawn with the tower is dropped, since each case brings its own.
      double ignored = 0.0;
      egm::conductor_table t = egm_test::random_capture_table(rng, ignored);
      // Indices 4, 18 and 32 are the position, height and radius of the fifth conductor; the other
      // 13 stay ordinary, so the extreme one has to compete with them.
      t[4] = c.position;
      t[18] = c.height;
      t[32] = c.radius;
      const std::vector<double> gs = sweep_positions(rng, 60, 150.0);
      // The trial number runs on across cases, five angles to each: trial 17 is the fourth case at
      // 90 degrees.
      expect_same_decisions(t, degrees / 180.0 * pi, c.ground, gs, 1e4, rng, count, c.name,
                            trial++);
    }
  }
}

}  // namespace

namespace {

// Every line left out of the ranges goes to no conductor in the literal
// search; the ranges are sorted, disjoint and within the sweep.
TEST(SweepLineRanges, LinesLeftOutGoToNoConductor) {
  std::mt19937_64 rng(5150);
  std::uniform_int_distribution<int> degrees(1, 179);
  std::uniform_real_distribution<double> far(-3000.0, 3000.0);
  long long left_out = 0;
  for (int trial = 0; trial < 300; ++trial) {
    double ground = 0.0;
    egm::conductor_table t = egm_test::random_capture_table(rng, ground);
    if (trial % 3 == 0) {  // conductors scattered far apart: gaps in the sweep
      for (std::size_t k = 0; k < 14; k += 4) {
        t[k] = far(rng);
      }
    }
    const double theta = degrees(rng) / 180.0 * pi;
    const double step = 1.0 / std::sin(theta);
    const double start = -4000.0 - step * 0.37;
    const long long count = static_cast<long long>(8000.0 / step);
    egm::sweep_setup setup{};
    egm::sweep_prepare(egm::circles_of(t), theta, ground, 1e4, setup);
    egm::line_ranges ranges{};
    const int n = egm::sweep_line_ranges(setup, start, step, count, ranges);
    // The first line not yet accounted for. Both ends of a range are inclusive, so it moves to
    // last + 1, and a range may start right there.
    long long next = 0;
    for (int r = 0; r < n; ++r) {
      ASSERT_GE(ranges[static_cast<std::size_t>(r)].first, next);
      ASSERT_LE(ranges[static_cast<std::size_t>(r)].first, ranges[static_cast<std::size_t>(r)].last);
      for (long long i = next; i < ranges[static_cast<std::size_t>(r)].first; ++i) {
        const double g = static_cast<double>(i) * step + start;
        ASSERT_EQ(egm::sweep_capture_literal(egm::circles_of(t), theta, ground, g), 0)
            << "trial " << trial << ", line " << i;
        ++left_out;
      }
      next = ranges[static_cast<std::size_t>(r)].last + 1;
    }
    ASSERT_LE(next, count);
    // The tail after the last range; with no ranges at all, next is still 0 and the whole sweep is
    // checked here.
    for (long long i = next; i < count; ++i) {
      const double g = static_cast<double>(i) * step + start;
      ASSERT_EQ(egm::sweep_capture_literal(egm::circles_of(t), theta, ground, g), 0)
          << "trial " << trial << ", line " << i;
      ++left_out;
    }
  }
  // Guards against an empty proof: ranges that covered every line would leave nothing to compare.
  EXPECT_GT(left_out, 0);
}

}  // namespace

namespace {

// Towers of 1 to 64 conductors, some repeated, some NaN: the fast decision
// equals the literal search over the same circles, line by line.
TEST(SweepCapture, TowersOfOneToSixtyFourConductors) {
  std::mt19937_64 rng(6464);
  std::uniform_int_distribution<int> size(1, egm::max_conductors);
  std::uniform_int_distribution<int> degrees(1, 179);
  std::uniform_real_distribution<double> radius(5.0, 150.0);
  std::uniform_int_distribution<int> chance(0, 9);
  for (int trial = 0; trial < 300; ++trial) {
    // The first 64 trials take each size from 1 to 64 once, the rest draw theirs at random.
    const int n = trial < 64 ? trial + 1 : size(rng);
    const double shared_radius = radius(rng);
    // About seven in ten conductors share one radius, the others draw their own.
    auto [x, y, r] = egm_test::random_circles(rng, n, 40.0, 5.0, 90.0, [&] {
      return chance(rng) < 7 ? shared_radius : radius(rng);
    });
    for (std::size_t k = 0; k < x.size(); ++k) {
      // The previous conductor may itself be a copy or have a NaN height, so repeats can form
      // longer groups and NaN can spread along them.
      if (k > 0 && chance(rng) == 0) {  // an exact copy of the previous conductor
        x[k] = x[k - 1];
        y[k] = y[k - 1];
        r[k] = r[k - 1];
      } else if (chance(rng) == 0) {
        y[k] = nan;
      }
    }
    const egm::circle_set circles{x.data(), y.data(), r.data(), n};
    const double theta = degrees(rng) / 180.0 * pi;
    const double ground = std::uniform_real_distribution<double>(0.3, 1.0)(rng) * shared_radius;
    egm::sweep_setup setup{};
    egm::sweep_prepare(circles, theta, ground, 1e4, setup);
    // No conductor has the number -1, so the first line starts without a usable hint.
    int hint = -1;
    for (double g : sweep_positions(rng, 150, 300.0)) {
      const int expected = egm::sweep_capture_literal(circles, theta, ground, g);
      ASSERT_EQ(egm::sweep_capture(setup, g, hint), expected)
          << n << " conductors, trial " << trial << ", g " << g;
    }
  }
}

}  // namespace
