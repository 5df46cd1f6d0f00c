/*
 * Checks the search for the circle that a stroke line meets highest, which reports a conductor
 * number and a height. Hand-worked cases fix the rules for ties, misses, NaN and the conductor
 * count; one further case fixes how first and second points rank. Random tables are then put
 * through this search, a plain reference and the search for towers of any size, and all three must
 * agree to the bit. The crossing points themselves are checked against the equations of the line
 * and the circle, so agreement between searches is not the only evidence.
 */
#include "fourteen_conductor/more_circle_line_cross.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "geometry/first_capture.h"
#include "fourteen_conductor/single_circle_line_crosspoint.h"
#include "tests/reference/reference_capture.h"
#include "tests/support/bits.h"
#include "tests/support/random_towers.h"

namespace {

constexpr double half_pi = 1.5707963267948966;
const double nan = std::numeric_limits<double>::quiet_NaN();

struct Circle {
  double x, y, r;
};

// Lays the circles out as the table expects: 14 positions, then 14 heights, then 14 radii. It
// takes at most 14 circles, and unlisted slots stay zero, so a case's n should not exceed the
// number listed.
egm::conductor_table table_of(std::initializer_list<Circle> circles) {
  egm::conductor_table t{};
  std::size_t k = 0;
  for (const Circle &c : circles) {
    t[k] = c.x;
    t[14 + k] = c.y;
    t[28 + k] = c.r;
    ++k;
  }
  return t;
}

// The conductor is numbered from 1 and is 0 when no circle is hit, in which case the height is
// -1000. NaN heights lose to any number, even to the -1000 of a miss; only when every height is
// NaN does conductor 1 come back with NaN.
struct CaptureCase {
  const char *name;
  egm::conductor_table table;
  double n;
  egm::stroke_line line;
  double conductor;
  double height;  // to within 1e-13 m, NaN where NaN is expected
};

// Heights worked by hand from the circles: a vertical line at g crosses
// circle (cx, cy, r) at cy -/+ sqrt(r^2 - (g - cx)^2).
const CaptureCase capture_cases[] = {
    {"second point of conductor 1 wins", table_of({{0, 10, 5}, {20, 30, 5}}), 2, {half_pi, 3}, 1,
     14},
    {"first point of conductor 2 wins", table_of({{0, 10, 5}, {20, 30, 5}}), 2, {half_pi, 17}, 2,
     34},
    {"every circle missed", table_of({{0, 10, 5}, {20, 30, 5}}), 2, {half_pi, -30}, 0, -1000},
    {"equal maxima: the lower conductor", table_of({{0, 10, 5}, {0, 10, 5}}), 2, {half_pi, 3}, 1,
     14},
    {"equal maxima among three: conductor 2 over 3",
     table_of({{50, 10, 1}, {0, 10, 5}, {0, 10, 5}}), 3, {half_pi, 3}, 2, 14},
    {"horizontal line: all NaN, conductor 1", table_of({{0, 10, 5}, {20, 30, 5}}), 2, {0.0, 3}, 1,
     nan},
    {"NaN conductor passed over", table_of({{nan, nan, 5}, {0, 10, 5}}), 2, {half_pi, 3}, 2, 14},
    {"NaN conductors and misses", table_of({{nan, 10, 5}, {90, 10, 5}}), 2, {half_pi, 3}, 0,
     -1000},
    {"tangent: its first point", table_of({{0, 0, 5}, {40, 0, 1}}), 2, {half_pi, 5}, 1, 0},
    {"only the first n conductors count", table_of({{0, 10, 5}, {3, 90, 5}}), 1, {half_pi, 3}, 1,
     14},
};

TEST(MoreCircleLineCross, Cases) {
  for (const CaptureCase &c : capture_cases) {
    // No case expects -7, so an output left unwritten fails the comparison.
    double conductor = -7.0;
    double height = -7.0;
    egm::more_circle_line_cross(c.table, c.n, c.line, conductor, height);
    EXPECT_SAME_BITS(conductor, c.conductor) << c.name;
    // NaN never passes a nearness check and -1000 is an exact marker, so both are compared by
    // their bits.
    if (std::isnan(c.height) || c.height == -1000.0) {
      EXPECT_SAME_BITS(height, c.height) << c.name;
    } else {
      EXPECT_NEAR(height, c.height, 1e-13) << c.name;
    }
  }
}

TEST(MoreCircleLineCross, AFirstPointBeatsAnEarlierConductorsSecondPointOfTheSameHeight) {
  // Mirror-image circles high above the ground: conductor 1's second point
  // and conductor 2's first point round to the same height (checked below).
  const egm::conductor_table t = table_of({{-3, 1e6, 5}, {3, 1e6, 5}});
  // The line passes 3 m from each centre, so both upper crossings lie sqrt(25 - 9) = 4 m above it,
  // at 1000004. For conductor 1 that is the second point, for conductor 2 the first.
  const egm::stroke_line line{half_pi, 0.0};
  egm::crossing_points p1{}, p2{};
  egm::single_circle_line_crosspoint({-3, 1e6, 5}, line, p1);
  egm::single_circle_line_crosspoint({3, 1e6, 5}, line, p2);
  ASSERT_TRUE(egm_reference::same_bits(p1[3], p2[1])) << egm_test::describe(p1[3]);
  double conductor = 0.0;
  double height = 0.0;
  egm::more_circle_line_cross(t, 2.0, line, conductor, height);
  // Conductor 2 wins although conductor 1 has the lower number: on equal heights all first points
  // rank before any second point, and the conductor number decides only after that.
  EXPECT_SAME_BITS(conductor, 2.0);
  EXPECT_SAME_BITS(height, p2[1]);
}

TEST(MoreCircleLineCrossDeathTest, ACountOutsideOneToFourteenStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const egm::conductor_table t = table_of({{0, 10, 5}});
  // The count is passed as a double, so a fraction and NaN have to be refused as well as whole
  // numbers out of range.
  const double bad[] = {0.0, 15.0, -1.0, 2.5, nan};
  for (double n : bad) {
    double c = 0.0, h = 0.0;
    EXPECT_EXIT(egm::more_circle_line_cross(t, n, {half_pi, 3.0}, c, h),
                ::testing::ExitedWithCode(1), "conductor count")
        << n;
  }
}

// Random towers and lines: both points of every hit lie on the line and on
// the circle, and the search agrees with the plain reference to the bit.
// Duplicated conductors give exact ties, NaN coordinates are sprinkled in.
TEST(MoreCircleLineCross, RandomTowersAgreeWithTheReference) {
  std::mt19937_64 rng(20261218);
  std::uniform_real_distribution<double> pos(-60.0, 60.0);
  std::uniform_int_distribution<int> degrees(1, 179);
  std::uniform_int_distribution<int> pick(0, 13);
  std::uniform_int_distribution<int> chance(0, 19);
  for (int trial = 0; trial < 4000; ++trial) {
    egm::conductor_table t = egm_test::random_table(rng, 60.0, -10.0, 120.0, 0.5, 150.0);
    // Happens in about one trial in five. The two picks may coincide, which leaves the table as it
    // was.
    if (chance(rng) < 4) {  // an exact duplicate of another conductor
      const auto a = static_cast<std::size_t>(pick(rng));
      const auto b = static_cast<std::size_t>(pick(rng));
      t[a] = t[b];
      t[14 + a] = t[14 + b];
      t[28 + a] = t[28 + b];
    }
    // The index stays below 14, so only a position becomes NaN; the height and radius of that
    // conductor remain numbers.
    if (chance(rng) < 2) {
      t[static_cast<std::size_t>(pick(rng))] = nan;
    }
    const double theta = degrees(rng) / 180.0 * 3.141592653589793;
    const egm::stroke_line line{theta, pos(rng) * 3.0};
    // n runs from 1 to 14, so a duplicate or NaN conductor can also fall outside the count and
    // must then have no effect.
    const int n = 1 + pick(rng);

    double conductor = 0.0;
    double h = 0.0;
    egm::more_circle_line_cross(t, n, line, conductor, h);
    const egm_reference::capture ref = egm_reference::reference_capture(t, n, line);
    ASSERT_TRUE(egm_reference::same_bits(conductor, static_cast<double>(ref.conductor))) << "trial " << trial;
    // The search for towers of any size gives the same on the same circles.
    int any_conductor = -1;
    // The same table is handed over as three pointers, to positions, heights and radii, with the
    // count as an integer.
    double any_h = 0.0;
    egm::first_capture({t.data(), t.data() + 14, t.data() + 28, n}, line[0], line[1], any_conductor, any_h);
    ASSERT_EQ(any_conductor, ref.conductor) << "trial " << trial;
    ASSERT_TRUE(egm_reference::same_bits(any_h, h)) << "trial " << trial;
    ASSERT_TRUE(egm_reference::same_bits(h, ref.height)) << "trial " << trial;

    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
      const egm::capture_circle c{t[k], t[14 + k], t[28 + k]};
      egm::crossing_points p{};
      egm::single_circle_line_crosspoint(c, line, p);
      // A missed circle or a NaN one has no points to check.
      if (p[0] == -1000.0 || std::isnan(p[0])) {
        continue;
      }
      // The points are stored as x, y, x, y, so point q starts at element 2q.
      for (int q = 0; q < 2; ++q) {
        const double x = p[static_cast<std::size_t>(2 * q)];
        const double y = p[static_cast<std::size_t>(2 * q + 1)];
        // Rounding error grows with the size of the coordinates, so the tolerance is taken
        // relative to them.
        const double scale = std::fabs(c[0]) + std::fabs(c[1]) + c[2] + std::fabs(line[1]);
        // On the line x = g + y cot(theta). Multiplying the horizontal gap by sin(theta) turns it
        // into the distance from the line; at 1 degree the cotangent is about 57, and the bare gap
        // would magnify rounding in y by that much.
        const double off_line = x - (line[1] + y * std::cos(theta) / std::sin(theta));
        EXPECT_LE(std::fabs(off_line * std::sin(theta)), 1e-12 * scale) << "trial " << trial;
        EXPECT_LE(std::fabs(std::hypot(x - c[0], y - c[1]) - c[2]), 1e-12 * scale)
            << "trial " << trial;
      }
    }
  }
}

}  // namespace
