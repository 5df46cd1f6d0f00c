// Hostile ground profiles for the fast constructions over terrain: vertical
// faces, several faces at one x, segments of 1e-9 m and of no length,
// spikes, 89.9 degree zigzags, profiles of two and of 10000 points, far from
// the tower or only under it, a conductor 1e-6 m above the ground, an
// object on a ridge, ground distances from about 1 m to about 500 m, every
// angle and distance model. The fast forms against their literal forms to
// the bit; the exact construction against the sweep as the lines close up;
// and the physics of vertical strokes against a brute force written here
// from the geometry alone (each line's entry into the ground's region from
// the profile's disks and strips, its highest circle crossing from the
// circle's equation).
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exact/exact_capture.h"
#include "geometry/circle_set.h"
#include "geometry/ground_profile.h"
#include "models/striking_distance.h"
#include "models/stroke_distributions.h"
#include "study/analyse_study.h"
#include "sweep/sweep_profile.h"
#include "tests/support/bits.h"
#include "tests/support/terrain_fixtures.h"

namespace {

using egm_test::line_top_on_circle;
using egm_test::profile;
using egm_test::total_weight;
using egm_test::wire;

// A shield wire over two phases, standing on the ground at height 0.
egm::study tower(egm::distance_kind kind, egm::angle_kind angles) {
  egm::study s;
  s.conductors = {wire("S", egm::conductor_role::shield, 0.0, 32.0),
                  wire("A", egm::conductor_role::phase, -5.0, 22.0),
                  wire("B", egm::conductor_role::phase, 6.0, 20.0)};
  s.groups = {"phases"};
  s.distance_model.kind = kind;
  s.angles.kind = angles;
  s.angles.step_degrees = 15.0;
  s.lowest_kA = 3.0;
  s.step_kA = 11.0;
  s.count = 3;
  s.spacing_m = 0.5;
  s.cfo_kV = 600.0;
  return s;
}

// A zigzag of teeth rising and falling by h over dx each (m), from x0.
egm::ground_profile zigzag(double x0, int teeth, double dx, double h) {
  egm::ground_profile p;
  for (int i = 0; i <= 2 * teeth; ++i) {
    p.x.push_back(x0 + dx * i);
    p.z.push_back(i % 2 == 0 ? 0.0 : h);
  }
  return p;
}

// A ground that waves gently under the tower, n points over [-w, w].
egm::ground_profile waves(int n, double w) {
  egm::ground_profile p;
  for (int i = 0; i < n; ++i) {
    const double x = -w + 2.0 * w * i / (n - 1);
    p.x.push_back(x);
    p.z.push_back(0.3 * std::sin(x) + 3.0 * std::sin(x / 17.0));
  }
  return p;
}

struct hostile {
  const char *name;
  egm::ground_profile ground;
  // The tower's changes: a conductor added (role, x, y), or none (nan x).
  egm::conductor_role extra_role;
  double extra_x, extra_y;
};

// tan(89.9 degrees) = 572.96: a rise of 5.7296 m over 0.01 m.
const std::vector<hostile> &hostile_profiles() {
  static const std::vector<hostile> cases = {
      {"vertical faces", profile({-60, -20, -20, 10, 10, 60}, {0, 0, 9, 9, -4, -4}),
       egm::conductor_role::phase, NAN, NAN},
      {"faces at one x", profile({-60, 3, 3, 3, 3, 60}, {0, 0, 12, -5, 7, 7}),
       egm::conductor_role::phase, NAN, NAN},
      {"1e-9 m faces", profile({-60, 2, 2 + 1e-9, 8, 8 + 1e-9, 60}, {0, 0, 6, 6, 0, 0}),
       egm::conductor_role::phase, NAN, NAN},
      {"repeated points", profile({-60, -5, -5, -5, 5, 5, 60}, {0, 3, 3, 3, -2, -2, 0}),
       egm::conductor_role::phase, NAN, NAN},
      {"spike under B", profile({-60, 5.999, 6, 6.001, 60}, {0, 0, 17, 0, 0}),
       egm::conductor_role::phase, NAN, NAN},
      {"89.9 degree zigzag", zigzag(-3.0, 30, 0.01, 5.7296), egm::conductor_role::phase, NAN, NAN},
      {"zigzag", zigzag(-60.0, 20, 3.0, 8.0), egm::conductor_role::phase, NAN, NAN},
      {"two points far off", profile({900, 1000}, {0, 50}), egm::conductor_role::phase, NAN, NAN},
      {"only under the tower", profile({-3, 3}, {2, -2}), egm::conductor_role::phase, NAN, NAN},
      {"B 1e-6 m above a ridge", profile({-60, 6, 60}, {0, 20 - 1e-6, 0}),
       egm::conductor_role::phase, NAN, NAN},
      {"object on a ridge", profile({-60, 5, 30, 55, 60}, {0, 0, 24.9, 0, 0}),
       egm::conductor_role::object, 30.0, 25.0},
      {"phase deep in a valley", profile({-60, 15, 18, 21, 60}, {0, 0, -30, 0, 0}),
       egm::conductor_role::phase, 18.0, -28.0},
  };
  return cases;
}

egm::study with_ground(egm::study s, const hostile &h) {
  s.profile = h.ground;
  if (!std::isnan(h.extra_x)) {
    s.conductors.push_back(wire("X", h.extra_role, h.extra_x, h.extra_y));
  }
  return s;
}

void expect_same_figures(const egm::study_result &a, const egm::study_result &b, const std::string &what) {
  ASSERT_EQ(a.exposure.size(), b.exposure.size()) << what;
  for (std::size_t k = 0; k < a.exposure.size(); ++k) {
    for (std::size_t i = 0; i < a.current.size(); ++i) {
      EXPECT_SAME_BITS(a.exposure[k][i], b.exposure[k][i]) << what << ", conductor " << k << ", " << a.current[i] << " kA";
    }
    EXPECT_SAME_BITS(a.sfr.conductor[k], b.sfr.conductor[k]) << what << ", " << k;
    EXPECT_SAME_BITS(a.sffor.conductor[k], b.sffor.conductor[k]) << what << ", " << k;
    EXPECT_SAME_BITS(a.max_current.conductor[k], b.max_current.conductor[k]) << what << ", " << k;
  }
  for (std::size_t v = 0; v < a.rate.size(); ++v) {
    EXPECT_SAME_BITS(a.rate[v], b.rate[v]) << what << ", rate " << v;
    for (std::size_t i = 0; i < a.current.size(); ++i) {
      EXPECT_SAME_BITS(a.share[v][i], b.share[v][i]) << what << ", share " << v << ", " << i;
    }
  }
  EXPECT_SAME_BITS(a.sfr.total, b.sfr.total) << what;
  EXPECT_SAME_BITS(a.sffor.total, b.sffor.total) << what;
}

const egm::distance_kind every_model[] = {egm::distance_kind::egmshield,        egm::distance_kind::love,
                                          egm::distance_kind::ieee_1243,        egm::distance_kind::ieee_1410,
                                          egm::distance_kind::brown_whitehead,  egm::distance_kind::armstrong_whitehead};
const egm::angle_kind every_angle_model[] = {egm::angle_kind::vertical, egm::angle_kind::egmshield,
                                             egm::angle_kind::cos_power};

}  // namespace

// Every hostile profile under two distance models and one angle model,
// each model in turn, currents from 0.1 kA to 400 kA (ground distances from under a
// metre to some 500 m): the runs against every line decided literally, the
// same bits in every exposure, share, rate and figure.
TEST(TerrainProbe, RunsGiveTheLiteralBitsOverHostileProfiles) {
  int turn = 0;
  for (const hostile &h : hostile_profiles()) {
    for (const egm::distance_kind model : {every_model[turn % 6], every_model[(turn + 3) % 6]}) {
      egm::study s = with_ground(tower(model, every_angle_model[turn % 3]), h);
      s.angles.step_degrees = 20.0;
      s.lowest_kA = turn % 2 == 0 ? 0.1 : 0.7;
      s.step_kA = turn % 2 == 0 ? 199.9 : 37.3;
      s.count = 3;
      s.spacing_m = turn % 4 < 2 ? 1.0 : 0.3;
      // The runs on one to three threads: the same bits for every count.
      const egm::study_result runs = egm::analyse_study(s, 1 + turn % 3, nullptr, egm::line_decision::runs);
      ++turn;
      const egm::study_result literal = egm::analyse_study(s, 1, nullptr, egm::line_decision::literal);
      expect_same_figures(runs, literal, std::string(h.name) + ", " + egm::distance_kind_name(model));
    }
  }
}

// A profile of 10000 points (0.1 m apart, gentle waves; cos^3 strokes) and
// one of two points 2e-9 m apart (vertical and cos^3 strokes): the same, at
// a coarse spacing so the literal search stays quick.
TEST(TerrainProbe, RunsGiveTheLiteralBitsOverLongAndShortProfiles) {
  for (const egm::ground_profile &p : {waves(10000, 500.0), profile({-1e-9, 1e-9}, {0.0, 1e-9})}) {
    for (const egm::angle_kind angles : {egm::angle_kind::vertical, egm::angle_kind::cos_power}) {
      if (p.x.size() > 2 && angles == egm::angle_kind::vertical) {
        continue;  // the long profile once, at slanting angles
      }
      egm::study s = tower(egm::distance_kind::love, angles);
      s.profile = p;
      s.angles.step_degrees = 45.0;
      s.lowest_kA = 2.0;
      s.step_kA = 38.0;
      s.count = 2;
      s.spacing_m = 2.1;
      const egm::study_result runs = egm::analyse_study(s, 1, nullptr, egm::line_decision::runs);
      const egm::study_result literal = egm::analyse_study(s, 1, nullptr, egm::line_decision::literal);
      expect_same_figures(runs, literal, std::to_string(p.x.size()) + " points");
    }
  }
}

// The capture surface and the exact construction over each hostile profile
// against their literal forms, to the bit, at ground distances from 1e-3 m
// to 500 m, the tower's circles at several currents, angles across the
// whole range.
TEST(TerrainProbe, ExactConstructionGivesTheLiteralBitsOverHostileProfiles) {
  egm::exact_capture fast, literal;
  for (const hostile &h : hostile_profiles()) {
    const egm::study s = with_ground(tower(egm::distance_kind::love, egm::angle_kind::vertical), h);
    for (const double current : {0.05, 1.0, 8.0, 35.0, 150.0, 420.0}) {
      const egm::study_circles c = egm::circles_of(s, current, 30.0);
      const int n = static_cast<int>(c.x.size());
      const egm::circle_set circles{c.x.data(), c.y.data(), c.r.data(), n};
      const double rho = current == 0.05 ? 1e-3 : c.distances.ground;
      const std::vector<egm::surface_piece> a = egm::capture_surface(h.ground, rho);
      const std::vector<egm::surface_piece> b = egm::capture_surface_literal(h.ground, rho);
      ASSERT_EQ(a.size(), b.size()) << h.name << ", rho " << rho;
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].kind, b[i].kind) << h.name << ", rho " << rho << ", piece " << i;
        for (const auto field : {&egm::surface_piece::x0, &egm::surface_piece::y0, &egm::surface_piece::x1,
                                 &egm::surface_piece::y1, &egm::surface_piece::cx, &egm::surface_piece::cy,
                                 &egm::surface_piece::r, &egm::surface_piece::a0, &egm::surface_piece::a1}) {
          EXPECT_SAME_BITS(a[i].*field, b[i].*field) << h.name << ", rho " << rho << ", piece " << i;
        }
      }
      const egm::tower_ground ground = egm::tower_ground_of(h.ground, rho);
      const egm::exact_points at = egm::exact_points_of(circles, ground.level);
      const egm::exact_surface_points surface = egm::exact_surface_points_of(circles, at, ground);
      for (int k = 1; k < 60; ++k) {
        const double theta = 3.141592653589793 * k / 60.0;
        egm::exact_capture_of(circles, theta, ground, at, surface, fast);
        egm::exact_capture_literal(circles, theta, ground, at, surface, literal);
        ASSERT_EQ(fast.intervals.size(), literal.intervals.size()) << h.name << ", " << current << " kA, " << k;
        for (std::size_t i = 0; i < fast.intervals.size(); ++i) {
          EXPECT_SAME_BITS(fast.intervals[i].from, literal.intervals[i].from) << h.name << ", " << current << ", " << k;
          EXPECT_SAME_BITS(fast.intervals[i].to, literal.intervals[i].to) << h.name << ", " << current << ", " << k;
          EXPECT_EQ(fast.intervals[i].conductor, literal.intervals[i].conductor) << h.name << ", " << k;
        }
        for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
          EXPECT_SAME_BITS(fast.width[j], literal.width[j]) << h.name << ", " << current << " kA, " << k << ", " << j;
        }
      }
    }
  }
}

namespace {

// The profile's height at x (m): linear between points, level beyond the
// ends, the top of a vertical face.
double height_at(const egm::ground_profile &p, double x) {
  const std::size_t n = p.x.size();
  if (x <= p.x[0]) {
    return x == p.x[0] ? std::max(p.z[0], p.z[1 < n && p.x[1] == x ? 1 : 0]) : p.z[0];
  }
  double top = -HUGE_VAL;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (p.x[i] == x) {
      top = std::max(top, p.z[i]);
    } else if (p.x[i] < x && x < p.x[i + 1]) {
      top = std::max(top, p.z[i] + (x - p.x[i]) / (p.x[i + 1] - p.x[i]) * (p.z[i + 1] - p.z[i]));
    }
  }
  return x >= p.x[n - 1] ? std::max(top, p.z[n - 1]) : top;
}

// Where the vertical line at x enters the region within rho of the profile
// (m): the highest of each point's disk, each sloping segment's strip (its
// top the segment moved by rho along its upward normal; a vertical strip's
// top is under its upper point's disk) and the two level rays' strips.
double vertical_entry(const egm::ground_profile &p, double rho, double x) {
  const std::size_t n = p.x.size();
  double best = x <= p.x[0] ? p.z[0] + rho : -HUGE_VAL;
  best = x >= p.x[n - 1] ? std::max(best, p.z[n - 1] + rho) : best;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = x - p.x[i];
    if (std::fabs(d) <= rho) {
      best = std::max(best, p.z[i] + std::sqrt(rho * rho - d * d));
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double ux = p.x[i + 1] - p.x[i], uz = p.z[i + 1] - p.z[i];
    const double length = std::hypot(ux, uz);
    if (ux <= 0.0 || length == 0.0) {
      continue;
    }
    const double a = p.x[i] - uz / length * rho;
    if (x >= a && x <= a + ux) {
      best = std::max(best, p.z[i] + ux / length * rho + (x - a) / ux * uz);
    }
  }
  return best;
}

// The height (m, above 0) each conductor's construction takes the ground
// factor at: the first shield wire's, or for ieee-1243 at the phase's own
// height each phase's own, the others the first phase's (the first shield
// wire's when there is no phase).
std::vector<double> ground_factor_heights(const egm::study &s) {
  std::vector<double> at(s.conductors.size(), s.conductors[0].y);
  if (egm::ground_depends_on_phase(s.distance_model)) {
    double first = s.conductors[0].y;
    for (auto k = s.conductors.size(); k-- > 0;) {
      first = s.conductors[k].role == egm::conductor_role::phase ? s.conductors[k].y : first;
    }
    for (std::size_t k = 0; k < at.size(); ++k) {
      at[k] = s.conductors[k].role == egm::conductor_role::phase ? s.conductors[k].y : first;
    }
  }
  return at;
}

// Each conductor's exposure D (m) to vertical strokes at one current by
// brute force over vertical lines h apart (midpoints): a line goes to the
// circle whose top on it is highest, when that top is at or above its
// entry into the ground's region, and counts with its own width h (the
// ground below a vertical line is where it lands). The ground factor at
// ground_factor_heights' heights above the foot.
std::vector<double> brute_vertical(const egm::study &s, const egm::ground_profile &ground, double current,
                                   double h) {
  const double foot = height_at(ground, 0.0);
  const std::size_t n = s.conductors.size();
  const std::vector<double> at = ground_factor_heights(s);
  std::vector<double> d(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    const egm::striking_distances m = egm::model_distances(s.distance_model, current, at[k] - foot);
    std::vector<double> r(n);
    for (std::size_t j = 0; j < n; ++j) {
      r[j] = s.conductors[j].role == egm::conductor_role::phase ? m.phase : m.shield;
    }
    const double from = s.conductors[k].x - r[k];
    const auto lines = static_cast<long long>(2.0 * r[k] / h);
    for (long long i = 0; i < lines; ++i) {
      const double x = from + (static_cast<double>(i) + 0.5) * h;
      std::size_t best = n;
      double top = -HUGE_VAL;
      for (std::size_t j = 0; j < n; ++j) {
        const double u = x - s.conductors[j].x;
        if (std::fabs(u) <= r[j] && s.conductors[j].y + std::sqrt(r[j] * r[j] - u * u) > top) {
          top = s.conductors[j].y + std::sqrt(r[j] * r[j] - u * u);
          best = j;
        }
      }
      if (best == k && top >= vertical_entry(ground, m.ground, x)) {
        d[k] += h;
      }
    }
  }
  return d;
}

void expect_near_vertical_brute(const egm::study &s, const egm::ground_profile &ground, const std::string &what) {
  const egm::study_result r = egm::analyse_study(s, 1);
  // The brute force's lines 2 mm apart miss up to one line at each end of
  // each interval; the sweep's lines up to one at each end of each run.
  const double tolerance = s.construction == egm::construction_kind::exact ? 0.008 : 0.01 + 2.0 * s.spacing_m;
  double any = 0.0;
  for (std::size_t i = 0; i < r.current.size(); ++i) {
    const std::vector<double> brute = brute_vertical(s, ground, r.current[i], 2e-3);
    for (std::size_t k = 0; k < brute.size(); ++k) {
      EXPECT_NEAR(r.exposure[k][i], brute[k], tolerance)
          << what << (s.construction == egm::construction_kind::exact ? ", exact" : ", sweep") << ", conductor "
          << k << ", " << r.current[i] << " kA";
      any += brute[k];
    }
  }
  EXPECT_GT(any, 0.0) << what;
}

}  // namespace

// Vertical strokes over every hostile profile, both constructions, the
// distance models in turn, ground distances from about 1 m to over 100 m:
// each conductor's exposure against the brute force.
TEST(TerrainProbe, VerticalStrokesOverHostileProfilesMatchTheBruteForce) {
  int turn = 0;
  for (const hostile &h : hostile_profiles()) {
    egm::study s = with_ground(tower(every_model[turn % 6], egm::angle_kind::vertical), h);
    ++turn;
    s.lowest_kA = 0.4;
    s.step_kA = 29.6;
    s.count = 3;
    s.spacing_m = 0.05;
    for (const egm::construction_kind kind : {egm::construction_kind::sweep, egm::construction_kind::exact}) {
      s.construction = kind;
      expect_near_vertical_brute(s, h.ground, h.name);
    }
  }
}

// The plain grounds the profile must reproduce, vertical strokes, both
// constructions, against the brute force over the profile they stand for:
// a level profile 1500 m up with the tower raised with it (and the tower on
// level ground: the same brute force, lowered) for every distance model;
// ground sloping by 25 and -40 degrees (slope_degrees, strokes from the
// true vertical) and the two-point profile through the foot that is the
// same ground.
TEST(TerrainProbe, LevelMountainAndSlopesMatchTheBruteForce) {
  for (const egm::construction_kind kind : {egm::construction_kind::sweep, egm::construction_kind::exact}) {
    for (const egm::distance_kind model : every_model) {
      egm::study level = tower(model, egm::angle_kind::vertical);
      level.construction = kind;
      level.spacing_m = 0.05;
      egm::study mountain = level;
      for (egm::study_conductor &c : mountain.conductors) {
        c.y += 1500.0;
      }
      mountain.profile = profile({-30.0, 0.0, 40.0}, {1500.0, 1500.0, 1500.0});
      expect_near_vertical_brute(mountain, mountain.profile, "1500 m up");
      expect_near_vertical_brute(level, profile({-1.0, 1.0}, {0.0, 0.0}), "level");
    }
    for (const double degrees : {25.0, -40.0}) {
      const double t = -std::tan(degrees / 180.0 * 3.141592653589793);
      const egm::ground_profile line = profile({-3000.0, 3000.0}, {-3000.0 * t, 3000.0 * t});
      egm::study slope = tower(egm::distance_kind::ieee_1243, egm::angle_kind::vertical);
      slope.construction = kind;
      slope.spacing_m = 0.05;
      egm::study terrain = slope;
      slope.slope_degrees = degrees;
      slope.slope_mode = egm::slope_treatment::vertical;
      terrain.profile = line;
      expect_near_vertical_brute(slope, line, "slope " + std::to_string(degrees));
      expect_near_vertical_brute(terrain, line, "profile " + std::to_string(degrees));
    }
  }
}

// A vertical face up or down just beyond the reach of vertical strokes
// (1 m beyond the farthest circle's edge plus the ground distance, at the
// highest current): the level bits in every figure, both constructions,
// every distance model.
TEST(TerrainProbe, AFaceJustBeyondTheVerticalStrokesReachKeepsTheLevelBits) {
  for (const egm::construction_kind kind : {egm::construction_kind::sweep, egm::construction_kind::exact}) {
    for (const egm::distance_kind model : every_model) {
      egm::study level = tower(model, egm::angle_kind::vertical);
      level.construction = kind;
      const double top = level.lowest_kA + level.step_kA * (level.count - 1);
      double reach = 0.0;
      for (const egm::study_conductor &c : level.conductors) {
        // The ground factor's height hardly matters: the largest radius
        // and ground distance over heights 0 to 40 m.
        for (const double at : {0.0, 20.0, 32.0, 40.0}) {
          const egm::striking_distances m = egm::model_distances(level.distance_model, top, at);
          reach = std::max(reach, std::fabs(c.x) + std::max(m.phase, m.shield) + m.ground + 1.0);
        }
      }
      for (const double side : {-1.0, 1.0}) {
        for (const double rise : {35.0, -35.0}) {
          egm::study s = level;
          s.profile = side > 0 ? profile({-10.0, reach, reach, reach + 5.0}, {0.0, 0.0, rise, rise})
                               : profile({-reach - 5.0, -reach, -reach, 10.0}, {rise, rise, 0.0, 0.0});
          expect_same_figures(egm::analyse_study(s, 1), egm::analyse_study(level, 1),
                              std::string(egm::distance_kind_name(model)) + ", side " + std::to_string(side) +
                                  ", rise " + std::to_string(rise));
        }
      }
    }
  }
}

// The exact construction against the sweep with lines 0.02 m apart over
// every hostile profile, cos^3 angles 20 degrees apart: within two lines
// at each end of each run (times the angle weights).
TEST(TerrainProbe, SweepApproachesTheExactConstructionOverHostileProfiles) {
  int turn = 0;
  for (const hostile &h : hostile_profiles()) {
    egm::study s = with_ground(tower(every_model[(turn + 2) % 6], egm::angle_kind::cos_power), h);
    ++turn;
    s.angles.step_degrees = 20.0;
    s.lowest_kA = 2.0;
    s.step_kA = 25.0;
    s.count = 2;
    s.spacing_m = 0.02;
    egm::study exact = s;
    exact.construction = egm::construction_kind::exact;
    const egm::study_result a = egm::analyse_study(s, 1);
    const egm::study_result b = egm::analyse_study(exact, 1);
    for (std::size_t k = 0; k < a.exposure.size(); ++k) {
      for (std::size_t i = 0; i < a.current.size(); ++i) {
        EXPECT_NEAR(a.exposure[k][i], b.exposure[k][i], 0.04 * total_weight(s))
            << h.name << ", conductor " << k << ", " << a.current[i] << " kA";
      }
    }
  }
}

namespace {

// The line (g + y c, y) against the segment from (ax, ay) to (bx, by): the
// height where they cross (m), -inf when they do not (or run parallel).
double line_meets_segment(double g, double c, double ax, double ay, double bx, double by) {
  // g + y c = ax + t (bx - ax), y = ay + t (by - ay): solved for t.
  const double ux = bx - ax, uy = by - ay;
  const double det = ux - c * uy;
  if (det == 0.0) {
    return -HUGE_VAL;
  }
  const double t = (g + c * ay - ax) / det;
  return t >= 0.0 && t <= 1.0 ? ay + t * uy : -HUGE_VAL;
}

// Where the line (g + y c, y) enters the region within rho of the profile
// (m): the highest of its crossings with the region's pieces' boundaries,
// each point's circle, both long sides of each segment's strip and the
// level rays' offsets (every such point lies in the region, and the line
// enters it through one of them).
double slanted_entry(const egm::ground_profile &p, double rho, double g, double c) {
  const std::size_t n = p.x.size();
  const double left = p.z[0] + rho, right = p.z[n - 1] + rho;
  double best = g + left * c <= p.x[0] ? left : -HUGE_VAL;
  best = g + right * c >= p.x[n - 1] ? std::max(best, right) : best;
  for (std::size_t i = 0; i < n; ++i) {
    best = std::max(best, line_top_on_circle(g, c, p.x[i], p.z[i], rho));
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double ux = p.x[i + 1] - p.x[i], uz = p.z[i + 1] - p.z[i];
    const double length = std::hypot(ux, uz);
    if (length == 0.0) {
      continue;
    }
    for (const double side : {-rho, rho}) {
      const double nx = -uz / length * side, nz = ux / length * side;
      best = std::max(best, line_meets_segment(g, c, p.x[i] + nx, p.z[i] + nz, p.x[i + 1] + nx, p.z[i + 1] + nz));
    }
  }
  return best;
}

// Each conductor's exposure D (m; the angle grid's weights) at one current
// by brute force over lines h apart at height 0, as brute_vertical but for
// every angle of the grid, each line counting with its horizontal width h
// wherever it lands.
std::vector<double> brute_slanted(const egm::study &s, double current, double h) {
  const egm::ground_profile &ground = s.profile;
  const double foot = height_at(ground, 0.0);
  const std::size_t n = s.conductors.size();
  const std::vector<double> at = ground_factor_heights(s);
  std::vector<double> d(n, 0.0);
  for (const egm::stroke_angle &a : egm::angle_grid(s.angles)) {
    const double c = std::cos(a.theta) / std::sin(a.theta);
    for (std::size_t k = 0; k < n; ++k) {
      const egm::striking_distances m = egm::model_distances(s.distance_model, current, at[k] - foot);
      std::vector<double> r(n);
      for (std::size_t j = 0; j < n; ++j) {
        r[j] = s.conductors[j].role == egm::conductor_role::phase ? m.phase : m.shield;
      }
      const double reach = r[k] * std::sqrt(1.0 + c * c);
      const double from = s.conductors[k].x - s.conductors[k].y * c - reach;
      const auto lines = static_cast<long long>(2.0 * reach / h);
      double taken = 0.0;
      for (long long i = 0; i < lines; ++i) {
        const double g = from + (static_cast<double>(i) + 0.5) * h;
        std::size_t best = n;
        double top = -HUGE_VAL;
        for (std::size_t j = 0; j < n; ++j) {
          const double y = line_top_on_circle(g, c, s.conductors[j].x, s.conductors[j].y, r[j]);
          if (y > top) {
            top = y;
            best = j;
          }
        }
        if (best == k && top >= slanted_entry(ground, m.ground, g, c)) {
          taken += h;
        }
      }
      d[k] += taken * a.weight * a.factor / 180.0;
    }
  }
  return d;
}

}  // namespace

// Strokes at cos^3 angles 20 degrees apart over every hostile profile, both
// constructions: each conductor's exposure against brute_slanted.
TEST(TerrainProbe, SlantedStrokesOverHostileProfilesMatchTheBruteForce) {
  int turn = 0;
  for (const hostile &h : hostile_profiles()) {
    egm::study s = with_ground(tower(every_model[(turn + 4) % 6], egm::angle_kind::cos_power), h);
    ++turn;
    s.angles.step_degrees = 20.0;
    s.lowest_kA = 2.5;
    s.step_kA = 17.5;
    s.count = 2;
    s.spacing_m = 0.05;
    for (const egm::construction_kind kind : {egm::construction_kind::sweep, egm::construction_kind::exact}) {
      s.construction = kind;
      const egm::study_result r = egm::analyse_study(s, 1);
      const double tolerance = (kind == egm::construction_kind::exact ? 0.012 : 0.02 + 2.0 * s.spacing_m) * total_weight(s);
      for (std::size_t i = 0; i < r.current.size(); ++i) {
        const std::vector<double> brute = brute_slanted(s, r.current[i], 5e-3);
        for (std::size_t k = 0; k < brute.size(); ++k) {
          EXPECT_NEAR(r.exposure[k][i], brute[k], tolerance)
              << h.name << (kind == egm::construction_kind::exact ? ", exact" : ", sweep") << ", conductor " << k
              << ", " << r.current[i] << " kA";
        }
      }
    }
  }
}

namespace {

// A random hostile profile: pieces drawn from vertical faces, faces of
// 1e-9 m and 1e-12 m, repeated points, 89.9 degree teeth, level runs and
// plain slopes, starting anywhere from far left to under the tower.
egm::ground_profile hostile_random(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  egm::ground_profile p;
  double x = unit(rng) < 0.1 ? 300.0 + 1e4 * unit(rng) : -150.0 + 170.0 * unit(rng);
  double z = 30.0 * (unit(rng) - 0.5);
  const int n = 2 + static_cast<int>(unit(rng) * 60.0);
  for (int i = 0; i < n; ++i) {
    p.x.push_back(x);
    p.z.push_back(z);
    const double kind = unit(rng);
    const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
    if (kind < 0.15) {
      z += sign * 20.0 * unit(rng);  // a vertical face
    } else if (kind < 0.25) {
      x += unit(rng) < 0.5 ? 1e-9 : 1e-12;
      z += sign * 10.0 * unit(rng);
    } else if (kind < 0.3) {
      // a repeated point
    } else if (kind < 0.45) {
      x += 0.01;
      z += sign * 5.7296;
    } else if (kind < 0.6) {
      x += 15.0 * unit(rng);
    } else {
      x += 15.0 * unit(rng);
      z += sign * 15.0 * unit(rng);
    }
  }
  return p;
}

// A random tower over the profile: a shield wire and one to four more,
// now and then an object, a fifth of them 1e-6 m above the ground.
void random_tower(std::mt19937_64 &rng, egm::study &s) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  s.conductors.clear();
  const int n = 2 + static_cast<int>(unit(rng) * 4.0);
  for (int k = 0; k < n; ++k) {
    const double x = 40.0 * (unit(rng) - 0.5);
    const double ground = height_at(s.profile, x);
    const double y = unit(rng) < 0.2 ? ground + 1e-6 : std::max(ground, 0.0) + 1.0 + 40.0 * unit(rng);
    const egm::conductor_role role = k == 0                 ? egm::conductor_role::shield
                                     : unit(rng) < 0.15 ? egm::conductor_role::object
                                                        : egm::conductor_role::phase;
    s.conductors.push_back(wire("C" + std::to_string(k), role, x, y));
  }
}

}  // namespace

// Random hostile profiles and towers (hostile_random, random_tower), every
// distance model and angle model in turn, currents from 0.1 kA to 250 kA:
// the runs against the literal decisions, and the capture surface and the
// exact construction against their literal forms, to the bit.
TEST(TerrainProbe, RandomHostileGroundsGiveTheLiteralBits) {
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  egm::exact_capture fast, literal;
  for (int trial = 0; trial < 12; ++trial) {
    egm::study s = tower(every_model[trial % 6], every_angle_model[trial % 3]);
    s.profile = hostile_random(rng);
    random_tower(rng, s);
    s.angles.step_degrees = 10.0;
    s.lowest_kA = 0.1 + 100.0 * unit(rng);
    s.step_kA = 150.0 * unit(rng);
    s.count = 2;
    s.spacing_m = 0.3 + unit(rng);
    const std::string what = "trial " + std::to_string(trial);
    expect_same_figures(egm::analyse_study(s, 1, nullptr, egm::line_decision::runs),
                        egm::analyse_study(s, 1, nullptr, egm::line_decision::literal), what);
    for (const double current : {s.lowest_kA, s.lowest_kA + s.step_kA}) {
      const egm::study_circles c = egm::circles_of(s, current, 20.0);
      const int m = static_cast<int>(c.x.size());
      const egm::circle_set circles{c.x.data(), c.y.data(), c.r.data(), m};
      const egm::tower_ground ground = egm::tower_ground_of(s.profile, c.distances.ground);
      const std::vector<egm::surface_piece> pieces = egm::capture_surface_literal(s.profile, c.distances.ground);
      ASSERT_EQ(ground.surface.size(), pieces.size()) << what;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_SAME_BITS(ground.surface[i].x0, pieces[i].x0) << what << ", piece " << i;
        EXPECT_SAME_BITS(ground.surface[i].y0, pieces[i].y0) << what << ", piece " << i;
        EXPECT_SAME_BITS(ground.surface[i].x1, pieces[i].x1) << what << ", piece " << i;
        EXPECT_SAME_BITS(ground.surface[i].y1, pieces[i].y1) << what << ", piece " << i;
      }
      const egm::exact_points at = egm::exact_points_of(circles, ground.level);
      const egm::exact_surface_points surface = egm::exact_surface_points_of(circles, at, ground);
      for (int a = 1; a < 36; ++a) {
        const double theta = 3.141592653589793 * a / 36.0;
        egm::exact_capture_of(circles, theta, ground, at, surface, fast);
        egm::exact_capture_literal(circles, theta, ground, at, surface, literal);
        ASSERT_EQ(fast.intervals.size(), literal.intervals.size()) << what << ", " << a;
        for (std::size_t i = 0; i < fast.intervals.size(); ++i) {
          EXPECT_SAME_BITS(fast.intervals[i].from, literal.intervals[i].from) << what << ", " << a;
          EXPECT_SAME_BITS(fast.intervals[i].to, literal.intervals[i].to) << what << ", " << a;
          EXPECT_EQ(fast.intervals[i].conductor, literal.intervals[i].conductor) << what << ", " << a;
        }
        for (std::size_t j = 0; j < static_cast<std::size_t>(m); ++j) {
          EXPECT_SAME_BITS(fast.width[j], literal.width[j]) << what << ", " << a << ", " << j;
        }
      }
    }
  }
}

// Random hostile profiles and towers, vertical and cos^3 strokes in turn,
// one current of 0.5 to 20 kA: the exact construction against
// brute_slanted with lines 1 mm apart.
TEST(TerrainProbe, RandomHostileGroundsMatchTheBruteForce) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 6; ++trial) {
    egm::study s = tower(every_model[trial], trial % 2 ? egm::angle_kind::vertical : egm::angle_kind::cos_power);
    s.profile = hostile_random(rng);
    random_tower(rng, s);
    s.angles.step_degrees = 20.0;
    s.lowest_kA = 0.5 + 19.5 * unit(rng);
    s.count = 1;
    s.construction = egm::construction_kind::exact;
    const egm::study_result r = egm::analyse_study(s, 1);
    const std::vector<double> brute = brute_slanted(s, r.current[0], 1e-3);
    double any = 0.0;
    for (std::size_t k = 0; k < brute.size(); ++k) {
      EXPECT_NEAR(r.exposure[k][0], brute[k], 0.01 * total_weight(s)) << "trial " << trial << ", conductor " << k;
      any += brute[k];
    }
    EXPECT_GT(any, 0.0) << "trial " << trial;
  }
}

// Random hostile grounds pushed to the extremes, in turn: ends a
// thousand kilometres out, a cliff of up to 800 m some 3 km off (for the
// grazing angles of egmshield's model, 1 degree apart), a ground distance
// of 1e-3 or 0.05 of the shield wire's, everything 4000 m up; now and then
// two coincident conductors. The runs against the literal decisions and
// the exact construction at angles 1 degree apart against its literal
// form, to the bit.
TEST(TerrainProbe, ExtremeGroundsGiveTheLiteralBits) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  egm::exact_capture fast, literal;
  for (int trial = 0; trial < 8; ++trial) {
    egm::study s = tower(every_model[trial % 6], every_angle_model[trial % 3]);
    const int flavour = trial % 4;
    s.profile = hostile_random(rng);
    if (flavour == 0) {
      s.profile.x.insert(s.profile.x.begin(), -1e6);
      s.profile.z.insert(s.profile.z.begin(), 300.0 * unit(rng));
      s.profile.x.push_back(1e6);
      s.profile.z.push_back(-300.0 * unit(rng));
    } else if (flavour == 1) {
      s.profile.x.push_back(s.profile.x.back() + 3000.0);
      s.profile.z.push_back(s.profile.z.back());
      s.profile.x.push_back(s.profile.x.back() + 1.0);
      s.profile.z.push_back(800.0 * unit(rng));
    } else if (flavour == 2) {
      s.distance_model.kind = egm::distance_kind::table;
      s.distance_model.ground_factor = unit(rng) < 0.5 ? 1e-3 : 0.05;
    } else {
      for (double &z : s.profile.z) {
        z += 4000.0;
      }
    }
    random_tower(rng, s);  // over the ground as it now stands
    if (unit(rng) < 0.3 && s.conductors.size() > 2) {
      s.conductors[2].x = s.conductors[1].x;
      s.conductors[2].y = s.conductors[1].y;
    }
    s.angles.step_degrees = s.angles.kind == egm::angle_kind::egmshield ? 1.0 : 5.0;
    s.lowest_kA = 0.1 + 100.0 * unit(rng);
    s.step_kA = 150.0 * unit(rng);
    s.count = 2;
    s.spacing_m = 0.3 + 2.0 * unit(rng);
    const std::string what = "trial " + std::to_string(trial) + " flavour " + std::to_string(flavour);
    expect_same_figures(egm::analyse_study(s, 1, nullptr, egm::line_decision::runs),
                        egm::analyse_study(s, 1, nullptr, egm::line_decision::literal), what);
    for (const double current : {s.lowest_kA, s.lowest_kA + s.step_kA}) {
      const egm::study_circles c = egm::circles_of(s, current, 20.0);
      const int m = static_cast<int>(c.x.size());
      const egm::circle_set circles{c.x.data(), c.y.data(), c.r.data(), m};
      const egm::tower_ground ground = egm::tower_ground_of(s.profile, c.distances.ground);
      const egm::exact_points at = egm::exact_points_of(circles, ground.level);
      const egm::exact_surface_points surface = egm::exact_surface_points_of(circles, at, ground);
      for (int a = 1; a < 180; ++a) {
        const double theta = 3.141592653589793 * a / 180.0;
        egm::exact_capture_of(circles, theta, ground, at, surface, fast);
        egm::exact_capture_literal(circles, theta, ground, at, surface, literal);
        ASSERT_EQ(fast.intervals.size(), literal.intervals.size()) << what << ", " << a;
        for (std::size_t j = 0; j < static_cast<std::size_t>(m); ++j) {
          EXPECT_SAME_BITS(fast.width[j], literal.width[j]) << what << ", " << a << ", " << j;
        }
      }
    }
  }
}
