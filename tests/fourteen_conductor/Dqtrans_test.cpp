#include "fourteen_conductor/Dqtrans.h"

#include <cmath>

#include <gtest/gtest.h>

#include "fourteen_conductor/point_shadow_on_x.h"
#include "tests/support/bits.h"

namespace {

egm::conductor_table table_with(double x, double y) {
  egm::conductor_table t{};
  for (int k = 0; k < 14; ++k) {
    t[static_cast<std::size_t>(k)] = x + k;
    t[static_cast<std::size_t>(14 + k)] = y - k;
    t[static_cast<std::size_t>(28 + k)] = 90.0 + k;
  }
  return t;
}

// Expected turned points are the exact rotations; the computed ones are
// within a few 1e-15 of them.
TEST(Dqtrans, TurnsCounterClockwiseByDegrees) {
  struct Case {
    double x, y, degrees, x_turned, y_turned;
  };
  const Case cases[] = {
      {10.0, 0.0, 30.0, 8.660254037844386, 5.0},
      {3.0, 4.0, 90.0, -4.0, 3.0},
      {8.660254037844386, 5.0, -30.0, 10.0, 0.0},
      {1.0, 0.0, 180.0, -1.0, 0.0},
  };
  for (const Case &c : cases) {
    egm::conductor_table t{};
    t[0] = c.x;
    t[14] = c.y;
    egm::conductor_table out{};
    egm::Dqtrans(t, c.degrees, out);
    EXPECT_NEAR(out[0], c.x_turned, 1e-14) << c.degrees;
    EXPECT_NEAR(out[14], c.y_turned, 1e-14) << c.degrees;
  }
}

// The table before and after a turn by `degrees`, and the input as the
// turn left it.
struct turned {
  egm::conductor_table before, input, out;
};
turned turn(double degrees) {
  turned r{table_with(-9.0, 75.7), {}, {}};
  r.input = r.before;
  egm::Dqtrans(r.input, degrees, r.out);
  return r;
}

TEST(Dqtrans, ZeroSlopeChangesNoBit) {
  const turned r = turn(0.0);
  for (std::size_t e = 0; e < 42; ++e) {
    EXPECT_SAME_BITS(r.out[e], r.before[e]) << e;
  }
}

TEST(Dqtrans, KeepsRadiiAndDistancesAndRewritesTheInput) {
  const turned r = turn(17.0);
  const egm::conductor_table &t = r.input;
  const egm::conductor_table &before = r.before;
  const egm::conductor_table &out = r.out;
  for (std::size_t e = 0; e < 42; ++e) {
    EXPECT_SAME_BITS(t[e], out[e]) << e;  // the input table is turned in place
  }
  for (std::size_t e = 28; e < 42; ++e) {
    EXPECT_SAME_BITS(out[e], before[e]) << e;
  }
  for (std::size_t a = 0; a < 14; ++a) {
    for (std::size_t b = a + 1; b < 14; ++b) {
      const double d0 = std::hypot(before[a] - before[b], before[14 + a] - before[14 + b]);
      const double d1 = std::hypot(out[a] - out[b], out[14 + a] - out[14 + b]);
      EXPECT_NEAR(d1, d0, 1e-12);
    }
  }
}

TEST(PointShadowOnX, FollowsTheStrokeLineToTheGround) {
  struct Case {
    double x, y, angle, expected;
    bool exact;
  };
  const double pi = 3.141592653589793;
  const Case cases[] = {
      {3.0, 1e300, 1.5707963267948966, 3.0, true},  // vertical: no division at all
      {3.0, 4.0, pi / 4.0, -1.0, false},
      {3.0, 4.0, 3.0 * pi / 4.0, 7.0, false},
      {-2.5, 0.0, 0.3, -2.5, true},  // a point on the ground stays where it is
      {-2.5, 0.0, 2.9, -2.5, true},
  };
  for (const Case &c : cases) {
    const double got = egm::point_shadow_on_x({c.x, c.y}, c.angle);
    if (c.exact) {
      EXPECT_SAME_BITS(got, c.expected) << c.angle;
    } else {
      EXPECT_NEAR(got, c.expected, 1e-14) << c.angle;
    }
  }
}

TEST(PointShadowOnX, OnlyTheExactVerticalSkipsTheProjection) {
  // One ulp off pi/2 the tangent is finite and the height enters.
  const double near_vertical = std::nextafter(1.5707963267948966, 0.0);
  EXPECT_NE(egm::point_shadow_on_x({3.0, 1e20}, near_vertical), 3.0);
}

}  // namespace
