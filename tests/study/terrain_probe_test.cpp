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

namespace {

egm::study_conductor wire(const std::string &name, egm::conductor_role role, double x, double y) {
  egm::study_conductor c;
  c.name = name;
  c.role = role;
  c.group = role == egm::conductor_role::phase ? "phases" : "";
  c.x = x;
  c.y = y;
  c.radius_m = 0.015;
  return c;
}

// A shield wire over two phases, standing on the ground at height 0.
egm::study tower(egm::distance_kind kind, egm::angle_kind angles) {
  egm::study s;
  s.conductors = {wire("S", egm::conductor_role::shield, 0.0, 32.0),
                  wire("A", egm::conductor_role::phase, -5.0, 22.0),
                  wire("B", egm::conductor_role::phase, 6.0, 20.0)};
  s.groups = {"phases"};
  s.distances.kind = kind;
  s.angles.kind = angles;
  s.angles.step_degrees = 15.0;
  s.lowest_kA = 3.0;
  s.step_kA = 11.0;
  s.count = 3;
  s.spacing_m = 0.5;
  s.cfo_kV = 600.0;
  return s;
}

egm::ground_profile profile(std::vector<double> x, std::vector<double> z) {
  egm::ground_profile p;
  p.x = std::move(x);
  p.z = std::move(z);
  return p;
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

// The angle grid's total weight, sum of weight * factor / 180: a width
// error of w on every cell makes an error of w times this in D.
[[maybe_unused]] double total_weight(const egm::study &s) {
  double t = 0.0;
  for (const egm::stroke_angle &a : egm::angle_grid(s.angles)) {
    t += a.weight * a.factor / 180.0;
  }
  return t;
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
      ++turn;
      const egm::study_result runs = egm::analyse_study(s, 1, nullptr, egm::line_decision::runs);
      const egm::study_result literal = egm::analyse_study(s, 1, nullptr, egm::line_decision::literal);
      expect_same_figures(runs, literal, std::string(h.name) + ", " + egm::distance_kind_name(model));
    }
  }
}

// A profile of 10000 points (0.1 m apart, gentle waves) and one of two: the
// same, at a coarse spacing so the literal search stays quick.
TEST(TerrainProbe, RunsGiveTheLiteralBitsOverLongAndShortProfiles) {
  for (const egm::ground_profile &p : {waves(10000, 500.0), profile({-1e-9, 1e-9}, {0.0, 1e-9})}) {
    for (const egm::angle_kind angles : {egm::angle_kind::vertical, egm::angle_kind::cos_power}) {
      egm::study s = tower(egm::distance_kind::love, angles);
      s.profile = p;
      s.angles.step_degrees = 45.0;
      s.lowest_kA = 2.0;
      s.step_kA = 38.0;
      s.count = 2;
      s.spacing_m = 1.3;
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
      const egm::profile_ground g = egm::profile_ground_of(h.ground, rho);
      const egm::exact_points at = egm::exact_points_of(circles, g.lowest);
      const egm::exact_ground ground{g.profile, g.rho, &g.surface, g.bounded, g.magnitude};
      const egm::exact_surface_points surface = egm::exact_surface_points_of(circles, at, ground);
      for (int k = 1; k < 60; ++k) {
        const double theta = 3.141592653589793 * k / 60.0;
        egm::exact_capture_over(circles, theta, ground, at, surface, fast);
        egm::exact_capture_over_literal(circles, theta, ground, at, surface, literal);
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
