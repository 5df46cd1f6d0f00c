// The exact construction against the closed forms of the electrogeometric
// model where they hold, against a brute-force search where they do not,
// against the stroke-line sweep at decreasing spacing, and for its own
// invariants.
#include "exact/exact_capture.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/reference/reference_exact.h"
#include "tests/reference/same_bits.h"
#include "study/analyse_study.h"
#include "sweep/sweep_capture.h"
#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"
#include "tests/support/random_towers.h"

namespace {

using egm_test::pi;

struct two_wires {
  double h, y, a;  // shield (0, h), phase (a, y), m
  double rc, rg;   // conductor and ground striking distances, m
};

// D = r_c [cos theta - cos(alpha + beta')] (valid while alpha >= beta').
double closed_form(const two_wires &t) {
  const double theta = t.rg <= t.y ? 0.0 : std::asin((t.rg - t.y) / t.rc);
  const double alpha = std::atan(t.a / (t.h - t.y));
  const double beta = std::asin(std::hypot(t.a, t.h - t.y) / (2.0 * t.rc));
  return t.rc * (std::cos(theta) - std::cos(alpha + beta));
}

// Vertical strokes by brute force: for x in small steps, the upper crossing
// of each circle is cy + sqrt(r^2 - (x - cx)^2); the higher takes the
// stroke if it reaches rg. Returns the phase's width.
double brute_force(const two_wires &t, int steps) {
  const double lo = t.a - t.rc, hi = t.a + t.rc;
  const double dx = (hi - lo) / steps;
  double width = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double x = lo + (i + 0.5) * dx;
    const double shield = std::fabs(x) <= t.rc ? t.h + std::sqrt(t.rc * t.rc - x * x) : -HUGE_VAL;
    const double phase = t.y + std::sqrt(std::fmax(0.0, t.rc * t.rc - (x - t.a) * (x - t.a)));
    width += phase > shield && phase >= t.rg ? dx : 0.0;
  }
  return width;
}

double exact_width(const two_wires &t) {
  const double x[2] = {0.0, t.a}, y[2] = {t.h, t.y}, r[2] = {t.rc, t.rc};
  return egm::exact_capture_of({x, y, r, 2}, pi / 2, t.rg).width[1];
}

TEST(ExactCapture, ClosedFormsForVerticalStrokes) {
  struct law {
    double A, b, Ag, bg;
  };
  const law laws[] = {{10.0, 0.65, 10.0, 0.65}, {7.1, 0.75, 6.4, 0.75}, {6.7, 0.8, 6.0, 0.8},
                      {10.0, 0.65, 9.0, 0.65}};
  for (const law &m : laws) {
    for (double current : {1.5, 2.0, 3.0, 4.0}) {
      const two_wires t{12.0, 10.0, 1.0, m.A * std::pow(current, m.b), m.Ag * std::pow(current, m.bg)};
      const double expected = std::fmax(0.0, closed_form(t));
      EXPECT_NEAR(exact_width(t), expected, 1e-9 * std::fmax(expected, 1.0))
          << m.A << " I^" << m.b << " at " << current << " kA";
    }
  }
}

// A phase nearly under its wire: the shield circle shadows part of the arc
// (alpha < beta'), the closed form overstates the exposure, and the exact
// construction follows the brute-force search.
TEST(ExactCapture, PhaseNearlyUnderTheWire) {
  // Love's model at 2 kA: the closed form gives 3.63 m, the search 0.93 m.
  const two_wires t{30.0, 10.0, 2.0, 10.0 * std::pow(2.0, 0.65), 10.0 * std::pow(2.0, 0.65)};
  const double searched = brute_force(t, 2000000);
  const double exact = exact_width(t);
  EXPECT_NEAR(exact, searched, 1e-4);
  EXPECT_GT(exact, 0.5);
  EXPECT_GT(closed_form(t), exact + 2.0);  // where the published formula goes wrong
}

TEST(ExactCapture, MaximumCurrentAgainstTheClosedForm) {
  egm::study s;
  egm::study_conductor shield, phase;
  shield.name = "S";
  shield.role = egm::conductor_role::shield;
  shield.x = 0.0;
  shield.y = 12.0;
  phase.name = "A";
  phase.group = "phases";
  phase.x = 1.0;
  phase.y = 10.0;
  s.conductors = {shield, phase};
  s.groups = {"phases"};
  s.distance_model.kind = egm::distance_kind::love;
  s.angles.kind = egm::angle_kind::vertical;
  s.construction = egm::construction_kind::exact;
  s.lowest_kA = 1.0;
  s.step_kA = 0.5;
  s.count = 10;
  const egm::study_result r = egm::analyse_study(s, 0);
  EXPECT_NEAR(r.max_current.total, 2.8767, 1e-3);  // the closed form's 2.877 kA
  EXPECT_NEAR(r.max_current.conductor[1], 2.8767, 1e-3);
}

// Random towers, angles and currents: the sweep's widths at spacing s differ
// from the exact ones by at most a line per interval end, and converge.
TEST(ExactCapture, SweepConvergesToTheExactWidths) {
  std::mt19937_64 rng(1313);
  std::uniform_real_distribution<double> current(3.0, 60.0);
  std::uniform_int_distribution<int> degrees(20, 160);
  for (int trial = 0; trial < 30; ++trial) {
    const int n = 2 + trial % 5;
    const double radius = 10.0 * std::pow(current(rng), 0.65);
    const auto [x, y, r] = egm_test::random_circles(rng, n, 10.0, 10.0, 60.0, [&] { return radius; });
    const egm::circle_set c{x.data(), y.data(), r.data(), n};
    const double theta = degrees(rng) / 180.0 * pi;
    const double ground = 0.8 * radius;
    const egm::exact_capture e = egm::exact_capture_of(c, theta, ground);
    for (double spacing : {1.0, 0.1, 0.01}) {
      const double step = spacing / std::sin(theta);
      std::vector<double> swept(x.size(), 0.0);
      for (double g = e.reach_from - 1.0; g <= e.reach_to + 1.0; g += step) {
        const int k = egm::sweep_capture_literal(c, theta, ground, g);
        if (k != 0) {
          swept[static_cast<std::size_t>(k) - 1] += step;
        }
      }
      for (std::size_t k = 0; k < x.size(); ++k) {
        int ends = 0;
        for (const egm::capture_interval &i : e.intervals) {
          ends += i.conductor == static_cast<int>(k) + 1 ? 2 : 0;
        }
        EXPECT_LE(std::fabs(swept[k] - e.width[k]), (ends + 1) * step)
            << "trial " << trial << ", spacing " << spacing << ", conductor " << k;
      }
    }
  }
}

// Widths are never negative, every interval lies within its conductor's
// reach, intervals are sorted and apart, and they add up to the widths,
// which are those of the plain construction; 1 to 64 circles of any size,
// inside one another too.
TEST(ExactCapture, Invariants) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> radius(5.0, 120.0);
  std::uniform_int_distribution<int> degrees(1, 179);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + trial % 64;
    auto [x, y, r] = egm_test::random_circles(rng, n, 20.0, 5.0, 80.0, [&] { return radius(rng); });
    if (trial % 7 == 0) {
      y[0] = NAN;
    }
    if (n > 2 && trial % 3 == 0) {  // a coincident pair: the first one takes the strokes
      x[2] = x[1];
      y[2] = y[1];
      r[2] = r[1];
    }
    const double theta = degrees(rng) / 180.0 * pi;
    const double ground = 0.7 * radius(rng);
    const egm::exact_capture e = egm::exact_capture_of({x.data(), y.data(), r.data(), n}, theta, ground);
    std::vector<double> total(x.size(), 0.0);
    double previous = -HUGE_VAL;
    for (const egm::capture_interval &i : e.intervals) {
      const auto k = static_cast<std::size_t>(i.conductor) - 1;
      const double centre = x[k] - y[k] * std::cos(theta) / std::sin(theta);
      const double half = r[k] / std::sin(theta);
      EXPECT_LT(i.from, i.to);
      EXPECT_GE(i.from, previous);
      EXPECT_GE(i.from, centre - half - 1e-9 * half);
      EXPECT_LE(i.to, centre + half + 1e-9 * half);
      previous = i.to;
      total[k] += i.to - i.from;
    }
    const egm::exact_capture plain =
        egm_reference::reference_exact_capture({x.data(), y.data(), r.data(), n}, theta, ground);
    for (std::size_t k = 0; k < x.size(); ++k) {
      EXPECT_GE(e.width[k], 0.0);
      EXPECT_NEAR(e.width[k], total[k], 1e-9 * (1.0 + total[k]));
      EXPECT_TRUE(egm_reference::same_bits(e.width[k], plain.width[k])) << trial << ", " << k;
    }
    if (n > 2 && trial % 3 == 0) {
      EXPECT_EQ(e.width[2], 0.0) << trial;
    }
    if (trial % 7 == 0) {
      EXPECT_EQ(e.width[0], 0.0) << trial;  // a NaN conductor takes nothing
    }
  }
}

// The lines along the ground line, named by their height above it, are the
// limit of lines nearing it from above: at theta = pi - delta (coming from
// the left) and delta (from the right), delta = 1e-6, each conductor's
// width along the ground line times sin(theta) is its width across the
// lines, within the 2 delta (spread + 2 r) m a line rises or falls over the
// circles at each end of an interval. Random circles, a coincident pair (the
// first takes the strokes), a NaN conductor (takes nothing); every interval
// lies at or above the ground distance, within the reach of its circle.
TEST(ExactCapture, AlongTheGroundIsTheLimitOfLinesNearingIt) {
  std::mt19937_64 rng(91);
  std::uniform_real_distribution<double> radius(5.0, 120.0);
  for (int trial = 0; trial < 120; ++trial) {
    const int n = 1 + trial % 12;
    auto [x, y, r] = egm_test::random_circles(rng, n, 20.0, 5.0, 80.0, [&] { return radius(rng); });
    if (trial % 7 == 0) {
      y[0] = NAN;
    }
    if (n > 2 && trial % 3 == 0) {
      x[2] = x[1];
      y[2] = y[1];
      r[2] = r[1];
    }
    const egm::circle_set circles{x.data(), y.data(), r.data(), n};
    const double ground = 0.7 * radius(rng);
    const egm::exact_points points = egm::exact_points_of(circles, ground);
    double span = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
      span = std::fmax(span, std::fabs(x[k]) + 2.0 * r[k]);
    }
    const double delta = 1e-6;
    for (const bool from_left : {true, false}) {
      const double theta = from_left ? pi - delta : delta;
      egm::exact_capture along, near;
      egm::exact_capture_along(circles, from_left, ground, points, along);
      egm::exact_capture_of(circles, theta, ground, points, near);
      for (const egm::capture_interval &i : along.intervals) {
        const auto k = static_cast<std::size_t>(i.conductor) - 1;
        EXPECT_LT(i.from, i.to);
        EXPECT_GE(i.from, ground);
        EXPECT_GE(i.from, y[k] - r[k]);
        EXPECT_LE(i.to, y[k] + r[k]);
      }
      for (std::size_t k = 0; k < x.size(); ++k) {
        EXPECT_NEAR(along.width[k], near.width[k] * std::sin(theta), 2.0 * 2.0 * delta * 2.0 * span)
            << trial << ", " << k << (from_left ? ", from the left" : ", from the right");
      }
      if (n > 2 && trial % 3 == 0) {
        EXPECT_EQ(along.width[2], 0.0) << trial;
      }
      if (trial % 7 == 0) {
        EXPECT_EQ(along.width[0], 0.0) << trial;
      }
    }
  }
}

// The construction leaves out events no winner can change at (points
// clearly inside another circle, reach ends below the ground distance or
// inside another circle); it must find the intervals of the plain
// construction, which keeps them all: towers of transmission lines, their
// mirror images (exact ties), a coincident pair, circles inside one
// another, a NaN conductor, to the bit. Where events meet in an exact tie,
// the plain construction's extra event can move an end by rounding (a few
// 1e-15 m on the axis of a mirrored tower).
TEST(ExactCapture, SameIntervalsAsThePlainConstruction) {
  std::mt19937_64 rng(2024);
  std::uniform_int_distribution<int> degrees(1, 179);
  for (int trial = 0; trial < 400; ++trial) {
    double ground = 0.0;
    egm::conductor_table t = egm_test::random_capture_table(rng, ground);
    if (trial % 4 == 1) {
      t = egm_test::mirrored(t);
    }
    constexpr std::size_t n = egm::conductor_count;
    double *const x = t.data(), *const y = t.data() + n, *const r = t.data() + 2 * n;
    if (trial % 4 == 2) {  // conductor 4 on conductor 3; conductor 6 deep inside conductor 5
      x[3] = x[2];
      y[3] = y[2];
      r[3] = r[2];
      x[5] = x[4] + 0.1 * r[4];
      r[5] = 0.5 * r[4];
      y[5] = y[4];
    }
    if (trial % 4 == 3) {
      y[7] = NAN;
    }
    const double theta = trial % 5 == 0 ? pi / 2 : degrees(rng) / 180.0 * pi;
    const egm::circle_set c{x, y, r, static_cast<int>(n)};
    const egm::exact_capture fast = egm::exact_capture_of(c, theta, ground);
    const egm::exact_capture plain = egm_reference::reference_exact_capture(c, theta, ground);
    // Vertical strokes on a mirrored tower: ties on the axis.
    const bool ties = trial % 4 == 1 && trial % 5 == 0;
    const double rounding = ties ? 1e-12 * (plain.reach_to - plain.reach_from) : 0.0;
    const auto same = [&](double a, double b) { return ties ? std::fabs(a - b) <= rounding : egm_reference::same_bits(a, b); };
    ASSERT_EQ(fast.intervals.size(), plain.intervals.size()) << "trial " << trial;
    for (std::size_t i = 0; i < fast.intervals.size(); ++i) {
      EXPECT_EQ(fast.intervals[i].conductor, plain.intervals[i].conductor) << trial << ", " << i;
      EXPECT_TRUE(same(fast.intervals[i].from, plain.intervals[i].from)) << trial << ", " << i;
      EXPECT_TRUE(same(fast.intervals[i].to, plain.intervals[i].to)) << trial << ", " << i;
    }
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_TRUE(same(fast.width[k], plain.width[k])) << trial << ", " << k;
    }
  }
}

// The one entry over the ground record: level ground, a plane slope (level
// ground in its turned frame) and a profile all at one height z0 are level
// ground at ground distance rho, resp. z0 + rho (the closed form of the
// entry height on level ground), and give the level construction's bits at
// that distance, fast and literal alike; the surface points are then empty
// and every conductor may take an interval (the cell is worked out). A
// profile raised by 1e-6 m at one point is a profile: the construction
// over its surface (fast held to literal, to the bit), its level bound the
// surface's lowest point.
TEST(ExactCapture, GroundRecordOnLevelGroundIsTheLevelConstruction) {
  std::mt19937_64 rng(77);
  std::uniform_int_distribution<int> degrees(1, 179);
  const double rho = 21.5, z0 = -3.25;
  egm::ground_profile flat, raised;
  for (const double x : {-80.0, -10.0, 0.0, 35.0, 90.0}) {
    flat.x.push_back(x);
    flat.z.push_back(z0);
  }
  raised = flat;
  raised.z[2] += 1e-6;
  struct level_case {
    egm::tower_ground ground;
    double distance;  // m, rho or z0 + rho
  };
  const std::vector<level_case> cases{{egm::level_ground(rho), rho},
                                      {egm::level_ground(rho, egm::ground_kind::plane_slope), rho},
                                      {egm::tower_ground_of(flat, rho), z0 + rho}};
  for (int trial = 0; trial < 60; ++trial) {
    double unused = 0.0;
    egm::conductor_table t = egm_test::random_capture_table(rng, unused);
    constexpr std::size_t n = egm::conductor_count;
    const egm::circle_set c{t.data(), t.data() + n, t.data() + 2 * n, static_cast<int>(n)};
    const double theta = trial % 5 == 0 ? pi / 2 : degrees(rng) / 180.0 * pi;
    for (const level_case &l : cases) {
      ASSERT_TRUE(egm::exact_level(l.ground));
      EXPECT_SAME_BITS(l.ground.level, l.distance);
      const egm::exact_points points = egm::exact_points_of(c, l.ground.level);
      const egm::exact_surface_points surface = egm::exact_surface_points_of(c, points, l.ground);
      EXPECT_TRUE(surface.x.empty() && surface.covered.empty() && surface.level_x.empty());
      egm::exact_capture level, fast, literal;
      egm::exact_capture_of(c, theta, l.distance, egm::exact_points_of(c, l.distance), level);
      egm::exact_capture_of(c, theta, l.ground, points, surface, fast);
      egm::exact_capture_literal(c, theta, l.ground, points, surface, literal);
      for (const egm::exact_capture *e : {&fast, &literal}) {
        ASSERT_EQ(e->intervals.size(), level.intervals.size()) << trial;
        for (std::size_t i = 0; i < level.intervals.size(); ++i) {
          EXPECT_EQ(e->intervals[i].conductor, level.intervals[i].conductor) << trial << ", " << i;
          EXPECT_SAME_BITS(e->intervals[i].from, level.intervals[i].from) << trial << ", " << i;
          EXPECT_SAME_BITS(e->intervals[i].to, level.intervals[i].to) << trial << ", " << i;
        }
        for (std::size_t k = 0; k < n; ++k) {
          EXPECT_SAME_BITS(e->width[k], level.width[k]) << trial << ", " << k;
        }
      }
      for (int k = 0; k < static_cast<int>(n); ++k) {
        EXPECT_TRUE(egm::exact_takes_over(c, theta, l.ground, points, surface, k)) << trial << ", " << k;
      }
    }
    const egm::tower_ground ground = egm::tower_ground_of(raised, rho);
    ASSERT_FALSE(egm::exact_level(ground));
    EXPECT_SAME_BITS(ground.level, ground.lowest);
    EXPECT_LE(ground.lowest, z0 + rho);
    const egm::exact_points points = egm::exact_points_of(c, ground.level);
    const egm::exact_surface_points surface = egm::exact_surface_points_of(c, points, ground);
    egm::exact_capture fast, literal;
    egm::exact_capture_of(c, theta, ground, points, surface, fast);
    egm::exact_capture_literal(c, theta, ground, points, surface, literal);
    ASSERT_EQ(fast.intervals.size(), literal.intervals.size()) << trial;
    for (std::size_t i = 0; i < fast.intervals.size(); ++i) {
      EXPECT_EQ(fast.intervals[i].conductor, literal.intervals[i].conductor) << trial << ", " << i;
      EXPECT_SAME_BITS(fast.intervals[i].from, literal.intervals[i].from) << trial << ", " << i;
      EXPECT_SAME_BITS(fast.intervals[i].to, literal.intervals[i].to) << trial << ", " << i;
    }
  }
}

}  // namespace
