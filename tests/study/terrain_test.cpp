// Studies over a ground profile: the fast decisions against the literal
// ones to the bit, the level cases reached through the profile against the
// level ones to the bit, and the physics (true distances to the profile,
// strokes from the true vertical, horizontal widths) against a brute-force
// search written here: each line walked down in small steps, its highest
// crossing with every circle found from the circle's equation and its entry
// into the ground's capture region by sampling profile_distance.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "exact/exact_capture.h"
#include "geometry/circle_set.h"
#include "geometry/ground_profile.h"
#include "sweep/sweep_profile.h"
#include "models/striking_distance.h"
#include "models/stroke_distributions.h"
#include "study/analyse_study.h"
#include "tests/support/bits.h"
#include "tests/support/terrain_fixtures.h"
#include "tests/support/built_in_case.h"

namespace {

using egm_test::line_top_on_circle;
using egm_test::profile;
using egm_test::total_weight;
using egm_test::wire;

constexpr egm::construction_kind both[] = {egm::construction_kind::sweep,
                                           egm::construction_kind::exact};

const char *name_of(egm::construction_kind k) {
  return k == egm::construction_kind::exact ? "exact" : "sweep";
}

// A shield wire over two phases, a cos^m angle grid of 30 degree steps, a
// few currents.
egm::study small_tower(egm::distance_kind kind) {
  egm::study s;
  s.conductors = {wire("S", egm::conductor_role::shield, 0.0, 32.0),
                  wire("A", egm::conductor_role::phase, -5.0, 22.0),
                  wire("B", egm::conductor_role::phase, 6.0, 20.0)};
  s.groups = {"phases"};
  s.distance_model.kind = kind;
  s.angles.kind = egm::angle_kind::cos_power;
  s.angles.step_degrees = 30.0;
  s.lowest_kA = 4.0;
  s.step_kA = 9.0;
  s.count = 3;
  s.spacing_m = 0.05;
  s.cfo_kV = 600.0;
  return s;
}

// Whether the line enters the ground's capture region (within rho of the
// profile) anywhere above height h: walked down from the region's top, each
// step the distance still to go to the region (the line cannot come nearer
// the profile by more than it moves), at least a millimetre.
bool ground_above(const egm::ground_profile &p, double rho, double g, double c, double h) {
  const auto distance = [&](double y) { return egm::profile_distance(p, g + y * c, y); };
  for (double y = *std::max_element(p.z.begin(), p.z.end()) + rho; y > h;) {
    const double d = distance(y);
    if (d <= rho) {
      return true;
    }
    y -= std::fmax(d - rho, 1e-3);
  }
  return distance(h + 1e-9) <= rho;
}

// Each conductor's exposure D at one current (m; the angle grid's weights)
// by brute force over lines dg apart at height z = 0 of the true frame: a
// line goes to the circle it meets highest unless it enters the ground's
// region above that point, and counts with its own horizontal width dg,
// wherever it would land (the lines' width on every horizontal plane, the
// leaders' before they meet the ground). The circles stand where the
// conductors do, their radii from the model at the height above the foot.
std::vector<double> brute_exposure(const egm::study &s, const egm::ground_profile &ground,
                                   double current, double dg) {
  const double foot = egm::profile_height(ground, 0.0);
  const std::size_t n = s.conductors.size();
  // The ground-factor heights: each phase's own for ieee-1243, the first
  // phase's crediting the rest; else the first shield wire's for all.
  std::vector<double> at(n, s.conductors[0].y);
  if (egm::ground_depends_on_phase(s.distance_model)) {
    double first = NAN;
    for (std::size_t k = 0; k < n; ++k) {
      if (s.conductors[k].role == egm::conductor_role::phase && std::isnan(first)) {
        first = s.conductors[k].y;
      }
    }
    for (std::size_t k = 0; k < n; ++k) {
      at[k] = s.conductors[k].role == egm::conductor_role::phase ? s.conductors[k].y : first;
    }
  }
  std::vector<double> d(n, 0.0);
  for (const egm::stroke_angle &a : egm::angle_grid(s.angles)) {
    const double c = std::cos(a.theta) / std::sin(a.theta);
    std::vector<double> taken(n, 0.0);
    for (std::size_t credited = 0; credited < n; ++credited) {
      const egm::striking_distances m = egm::model_distances(s.distance_model, current, at[credited] - foot);
      std::vector<double> x(n), y(n), r(n);
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      for (std::size_t k = 0; k < n; ++k) {
        x[k] = s.conductors[k].x;
        y[k] = s.conductors[k].y;
        r[k] = s.conductors[k].role == egm::conductor_role::phase ? m.phase : m.shield;
      }
      const std::size_t k = credited;
      lo = x[k] - y[k] * c - r[k] * std::sqrt(1.0 + c * c);
      hi = x[k] - y[k] * c + r[k] * std::sqrt(1.0 + c * c);
      for (double g = lo; g <= hi; g += dg) {
        std::size_t best = n;
        double top = -HUGE_VAL;
        for (std::size_t j = 0; j < n; ++j) {
          const double t = line_top_on_circle(g, c, x[j], y[j], r[j]);
          if (t > top) {
            top = t;
            best = j;
          }
        }
        if (best == credited && !ground_above(ground, m.ground, g, c, top)) {
          taken[credited] += dg;
        }
      }
    }
    for (std::size_t k = 0; k < n; ++k) {
      d[k] += taken[k] * a.weight * a.factor / 180.0;
    }
  }
  return d;
}

void expect_near_brute(const egm::study &s, const egm::ground_profile &ground, double tolerance,
                       const std::string &what) {
  const egm::study_result r = egm::analyse_study(s, 0);
  for (std::size_t i = 0; i < r.current.size(); ++i) {
    const std::vector<double> brute = brute_exposure(s, ground, r.current[i], 0.04);
    for (std::size_t k = 0; k < brute.size(); ++k) {
      EXPECT_NEAR(r.exposure[k][i], brute[k], tolerance * total_weight(s))
          << what << ", " << name_of(s.construction) << ", conductor " << k << ", " << r.current[i]
          << " kA";
    }
  }
}

}  // namespace

// Lines decided in proved runs against every line decided by the literal
// search over profiles of 2 to 50 points (hills, valleys, vertical faces,
// level runs), random towers, every striking-distance model, currents up
// to 40 kA and angles 5 or 10 degrees apart: the same bits in every
// exposure and rate.
TEST(Terrain, RunsOfLinesGiveTheLiteralBitsOverAProfile) {
  std::mt19937_64 rng(2718);
  std::uniform_real_distribution<double> pos(-15.0, 15.0), height(8.0, 45.0), z(-12.0, 14.0),
      unit(0.0, 1.0);
  const egm::distance_kind models[] = {egm::distance_kind::egmshield, egm::distance_kind::love,
                                       egm::distance_kind::ieee_1243, egm::distance_kind::ieee_1410,
                                       egm::distance_kind::brown_whitehead,
                                       egm::distance_kind::armstrong_whitehead};
  for (int trial = 0; trial < 48; ++trial) {
    egm::study s = small_tower(models[trial % 6]);
    s.spacing_m = trial % 3 == 0 ? 0.2 : 1.0;
    s.angles.step_degrees = trial % 4 == 1 ? 5.0 : 10.0;
    s.count = 3 + trial % 3;
    const int extra = trial % 4;
    for (int k = 0; k < extra; ++k) {
      s.conductors.push_back(wire("P" + std::to_string(k), egm::conductor_role::phase, pos(rng), height(rng)));
    }
    if (trial % 5 == 2) {
      s.conductors.push_back(wire("O", egm::conductor_role::object, pos(rng) * 2.0, height(rng)));
    }
    const int points = trial % 2 == 0 ? 50 : 2 + trial;
    double x = -90.0;
    for (int p = 0; p < points; ++p) {
      s.profile.x.push_back(x);
      const double u = unit(rng);
      // Some level runs and some vertical faces.
      s.profile.z.push_back(u < 0.2 && p > 0 ? s.profile.z.back() : z(rng));
      x += u > 0.85 ? 0.0 : 180.0 / points * (0.5 + unit(rng));
    }
    const egm::study_result runs = egm::analyse_study(s, 0);
    const egm::study_result literal = egm::analyse_study(s, 0, nullptr, egm::line_decision::literal);
    double any = 0.0;
    for (std::size_t k = 0; k < s.conductors.size(); ++k) {
      for (std::size_t i = 0; i < runs.current.size(); ++i) {
        EXPECT_SAME_BITS(runs.exposure[k][i], literal.exposure[k][i]) << "trial " << trial << ", " << k << ", " << i;
        any += runs.exposure[k][i];
      }
    }
    EXPECT_GT(any, 0.0) << "trial " << trial;
    for (std::size_t v = 0; v < runs.rate.size(); ++v) {
      EXPECT_SAME_BITS(runs.rate[v], literal.rate[v]) << "trial " << trial << ", rate " << v;
    }
  }
}

// A level profile at height 0 gives rho as the entry height to the bit:
// the same bits as level ground in every figure, both constructions, the
// ground factor at each phase's height (ieee-1243) included; and so does a
// step up or down beyond every circle's reach (the lines that meet a
// circle enter the ground long before they come near it).
TEST(Terrain, LevelProfileAndAFarStepGiveTheLevelBits) {
  for (const egm::construction_kind kind : both) {
    for (const egm::distance_kind model : {egm::distance_kind::egmshield, egm::distance_kind::ieee_1243}) {
      egm::study level = small_tower(model);
      level.construction = kind;
      level.spacing_m = 0.5;
      level.angles.step_degrees = 15.0;
      for (const egm::ground_profile &p :
           {profile({-50.0, 50.0}, {0.0, 0.0}), profile({-3.0, 0.0, 2.0, 7.0}, {0.0, 0.0, 0.0, 0.0}),
            profile({-2000.0, -2000.0, 3000.0, 3000.0}, {40.0, 0.0, 0.0, -30.0})}) {
        egm::study s = level;
        s.profile = p;
        const egm::study_result a = egm::analyse_study(s, 0);
        const egm::study_result b = egm::analyse_study(level, 0);
        for (std::size_t k = 0; k < s.conductors.size(); ++k) {
          EXPECT_SAME_BITS(a.sfr.conductor[k], b.sfr.conductor[k]) << name_of(kind) << ", " << k;
          EXPECT_SAME_BITS(a.sffor.conductor[k], b.sffor.conductor[k]) << name_of(kind) << ", " << k;
          EXPECT_SAME_BITS(a.max_current.conductor[k], b.max_current.conductor[k]) << name_of(kind) << ", " << k;
        }
        for (std::size_t v = 0; v < a.rate.size(); ++v) {
          EXPECT_SAME_BITS(a.rate[v], b.rate[v]) << name_of(kind) << ", rate " << v;
        }
      }
    }
  }
}

// A two-point profile through the foot is the sloping ground of
// slope_degrees with strokes from the true vertical (a positive slope turns
// the tower counter-clockwise on level ground: the ground falls to the
// right, z = -x tan(slope)): both studies against
// the brute force over that profile (the brute force's profile reaches far
// beyond every line that meets a circle). Each line weighs its width on a
// horizontal plane in both: the exact construction's exposures of the two
// agree to rounding (the slope's widths along its own ground, times
// sin(theta + slope) / sin(theta), and the profile's at height 0). At 30
// and -30 degrees the strokes at 150 and 30 degrees run along the slope:
// there the slope counts its lines by their height above it, the brute
// force by where they land on the profile, far beyond the tower.
TEST(Terrain, TwoPointProfileIsTheSlopeWithStrokesFromTheVertical) {
  for (const egm::construction_kind kind : both) {
    for (const double degrees : {12.0, -20.0, 30.0, -30.0}) {
      const double t = -std::tan(degrees / 180.0 * egm_test::pi);
      const egm::ground_profile line = profile({-3000.0, 3000.0}, {-3000.0 * t, 3000.0 * t});
      egm::study slope = small_tower(egm::distance_kind::love);
      slope.construction = kind;
      slope.slope_degrees = degrees;
      slope.slope_mode = egm::slope_treatment::vertical;
      egm::study terrain = small_tower(egm::distance_kind::love);
      terrain.construction = kind;
      terrain.profile = line;
      const double tolerance = kind == egm::construction_kind::exact ? 0.04 : 0.2;
      expect_near_brute(slope, line, tolerance, "slope " + std::to_string(degrees));
      expect_near_brute(terrain, line, tolerance, "profile " + std::to_string(degrees));
      if (kind == egm::construction_kind::exact) {
        const egm::study_result a = egm::analyse_study(slope, 1), b = egm::analyse_study(terrain, 1);
        for (std::size_t k = 0; k < a.exposure.size(); ++k) {
          for (std::size_t i = 0; i < a.current.size(); ++i) {
            EXPECT_NEAR(a.exposure[k][i], b.exposure[k][i], 1e-9 * (1.0 + b.exposure[k][i])) << degrees << ", " << k << ", " << i;
          }
        }
      }
    }
  }
}

// A level profile at z0 is level ground with every conductor lowered by z0:
// both against the brute force, and the two within the brute force's
// resolution of each other.
TEST(Terrain, LevelProfileAtAHeightIsTheTowerLowered) {
  for (const egm::construction_kind kind : both) {
    const double z0 = -7.5;
    egm::study terrain = small_tower(egm::distance_kind::ieee_1243);
    terrain.construction = kind;
    for (egm::study_conductor &c : terrain.conductors) {
      c.y += z0;
    }
    terrain.profile = profile({-40.0, 10.0, 60.0}, {z0, z0, z0});
    egm::study level = small_tower(egm::distance_kind::ieee_1243);
    level.construction = kind;
    const double tolerance = kind == egm::construction_kind::exact ? 0.04 : 0.2;
    expect_near_brute(terrain, terrain.profile, tolerance, "profile at z0");
    expect_near_brute(level, profile({-1.0, 1.0}, {0.0, 0.0}), tolerance, "level");
    const egm::study_result a = egm::analyse_study(terrain, 0);
    const egm::study_result b = egm::analyse_study(level, 0);
    for (std::size_t k = 0; k < terrain.conductors.size(); ++k) {
      EXPECT_NEAR(a.sfr.conductor[k], b.sfr.conductor[k], 1e-6 + 1e-6 * b.sfr.conductor[k]) << k;
      if (std::isnan(b.sffor.conductor[k])) {
        EXPECT_TRUE(std::isnan(a.sffor.conductor[k])) << k;  // a shield wire: no insulation
      } else {
        EXPECT_NEAR(a.sffor.conductor[k], b.sffor.conductor[k], 1e-6 + 1e-6 * b.sffor.conductor[k]) << k;
      }
    }
  }
}

// A bump under a phase: against the brute force; it takes lines from the
// phase (its run changes), and it reaches none of the shield wire's lines:
// the shield wire's run on every cell has the level ground's bits, and so
// has its SFR (its lines weigh what they weigh on level ground, though
// some of them would land on the bump's slopes).
TEST(Terrain, ABumpUnderAPhaseReducesNothingItCannotReach) {
  for (const egm::construction_kind kind : both) {
    egm::study level = small_tower(egm::distance_kind::love);
    level.construction = kind;
    egm::study bump = level;
    bump.profile = profile({-50.0, 4.0, 14.0, 24.0, 50.0}, {0.0, 0.0, 12.0, 0.0, 0.0});
    const double tolerance = kind == egm::construction_kind::exact ? 0.04 : 0.2;
    expect_near_brute(bump, bump.profile, tolerance, "bump");
    const egm::study_result a = egm::analyse_study(bump, 0);
    const egm::study_result b = egm::analyse_study(level, 0);
    EXPECT_NE(a.sfr.conductor[2], b.sfr.conductor[2]) << name_of(kind);
    if (kind != egm::construction_kind::sweep) {
      continue;
    }
    bool phase_changed = false;
    for (const double current : a.current) {
      for (const egm::stroke_angle &angle : egm::angle_grid(bump.angles)) {
        const egm::study_cell x = egm::study_cell_runs(bump, current, angle.theta);
        const egm::study_cell y = egm::study_cell_runs(level, current, angle.theta);
        EXPECT_SAME_BITS(x.start[0], y.start[0]) << current << ", " << angle.theta;
        EXPECT_SAME_BITS(x.end[0], y.end[0]) << current << ", " << angle.theta;
        phase_changed = phase_changed || x.start[2] != y.start[2] || x.end[2] != y.end[2];
      }
    }
    EXPECT_TRUE(phase_changed);  // the bump takes lines from the phase
    EXPECT_SAME_BITS(a.sfr.conductor[0], b.sfr.conductor[0]);
  }
}

// The sweep and the exact construction agree as the lines get closer, over
// a profile of 50 points with slopes, bumps and a vertical face: with lines
// 0.01 m apart every exposure within 0.01 m (times the angle weights) of
// the exact one (a run's ends are off by up to a line each).
TEST(Terrain, SweepApproachesTheExactConstructionOverAProfile) {
  egm::study s = small_tower(egm::distance_kind::ieee_1410);
  s.spacing_m = 0.01;
  s.angles.step_degrees = 20.0;
  for (int i = 0; i < 50; ++i) {
    const double x = -60.0 + 120.0 * i / 49.0;
    s.profile.x.push_back(i == 30 ? s.profile.x.back() : x);
    s.profile.z.push_back(0.2 * x + 2.5 * std::sin(x / 3.0) + (i >= 30 ? 4.0 : 0.0));
  }
  egm::study exact = s;
  exact.construction = egm::construction_kind::exact;
  const egm::study_result a = egm::analyse_study(s, 0);
  const egm::study_result b = egm::analyse_study(exact, 0);
  double any = 0.0;
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    for (std::size_t i = 0; i < a.current.size(); ++i) {
      EXPECT_NEAR(a.exposure[k][i], b.exposure[k][i], 0.01 * total_weight(s)) << k << ", " << i;
      any += b.exposure[k][i];
    }
  }
  EXPECT_GT(any, 0.0);
}

namespace {

// Where the line g (m) at angle theta first meets the profile coming down:
// the x (m) of its highest crossing with the profile's segments and end
// rays, each worked out from the line's and the segment's equations.
double landing_x(const egm::ground_profile &p, double theta, double g) {
  const double k = std::cos(theta) / std::sin(theta);
  double best_y = -HUGE_VAL, best_x = NAN;
  const auto offer = [&](double y) {
    if (y > best_y) {
      best_y = y;
      best_x = g + y * k;
    }
  };
  // The rays: level at the end heights beyond the end points.
  if (g + p.z.front() * k <= p.x.front()) {
    offer(p.z.front());
  }
  if (g + p.z.back() * k >= p.x.back()) {
    offer(p.z.back());
  }
  for (std::size_t i = 0; i + 1 < p.x.size(); ++i) {
    // x = g + y k on the segment x = x0 + t dx, z = z0 + t dz.
    const double dx = p.x[i + 1] - p.x[i], dz = p.z[i + 1] - p.z[i];
    const double t = (g + p.z[i] * k - p.x[i]) / (dx - dz * k);
    if (t >= 0.0 && t <= 1.0) {
      offer(p.z[i] + t * dz);
    }
  }
  return best_x;
}

}  // namespace

// Each exact interval counts its lines' horizontal width in the air, not
// the ground they land on: over a zigzag profile (slopes of +-1/3, no face
// turned away from the strokes) a conductor's width is the sum of its
// intervals' lengths along the ground line at height 0, to the bit (the
// lines' width on every horizontal plane). The ground their first and
// last lines land on, found here from the lines' and the segments'
// equations, is wider or narrower by far more than rounding at every
// inclined angle: a width weighed by where the lines land would show.
TEST(Terrain, ExactWidthIsTheLinesHorizontalWidthWhereverTheyLand) {
  egm::ground_profile p;
  for (int i = 0; i <= 20; ++i) {
    p.x.push_back(-60.0 + 6.0 * i);
    p.z.push_back(i % 2 == 0 ? 0.0 : 2.0);
  }
  const std::array<double, 2> cx{-4.0, 5.0}, cy{24.0, 30.0}, cr{18.0, 22.0};
  const egm::circle_set circles{cx.data(), cy.data(), cr.data(), 2};
  const egm::tower_ground ground = egm::tower_ground_of(p, 6.0);
  const egm::exact_points at = egm::exact_points_of(circles, ground.level);
  const egm::exact_surface_points surface = egm::exact_surface_points_of(circles, at, ground);
  for (const double degrees : {50.0, 75.0, 90.0, 120.0, 140.0}) {
    const double theta = degrees / 180.0 * egm_test::pi;
    egm::exact_capture out;
    egm::exact_capture_of(circles, theta, ground, at, surface, out);
    std::array<double, 2> landed{}, along{};
    for (const egm::capture_interval &i : out.intervals) {
      const auto k = static_cast<std::size_t>(i.conductor - 1);
      landed[k] += landing_x(p, theta, i.to) - landing_x(p, theta, i.from);
      along[k] += i.to - i.from;
    }
    EXPECT_GT(along[0] + along[1], 10.0) << degrees;
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_SAME_BITS(out.width[k], along[k]) << degrees << " " << k;
    }
    if (degrees != 90.0) {
      EXPECT_GT(std::fabs(landed[0] - along[0]) + std::fabs(landed[1] - along[1]), 1e-3) << degrees;
    }
  }
}

// Two shield wires 1.3e-9 m apart at one height split their lines at the
// line through their circles' upper crossing point, whose ground position
// is found here from the circles' equations: at each angle there is one
// boundary between the two, there. The profile has a corner whose lines
// land 1e-4 m beside that boundary: the piece between two events is
// decided once, at its middle, so the narrow part beside it, where the
// two crossings differ by less than their rounding, goes to no wrong
// wire.
TEST(Terrain, NearlyCoincidentWiresSplitAtTheirCrossingLine) {
  const double x0 = -2.6044070060161069, dx = 1.3371797e-9, y0 = 137.34106425547859, r = 60.0;
  const std::array<double, 2> cx{x0, x0 + dx}, cy{y0, y0}, cr{r, r};
  const egm::circle_set circles{cx.data(), cy.data(), cr.data(), 2};
  // The upper crossing point, on the bisector of the two centres.
  const double px = x0 + dx / 2.0, py = y0 + std::sqrt(r * r - dx * dx / 4.0);
  for (const double degrees : {35.0, 80.0, 125.0}) {
    const double theta = degrees / 180.0 * egm_test::pi;
    const double k = std::cos(theta) / std::sin(theta);
    const double split = px - py * k;
    // A corner 20 m up whose lines land 1e-4 m beside the split.
    const egm::ground_profile p = profile({-400.0, split + 1e-4 + 20.0 * k, 400.0}, {0.0, 20.0, 0.0});
    const egm::tower_ground ground = egm::tower_ground_of(p, 8.0);
    const egm::exact_points at = egm::exact_points_of(circles, ground.level);
    const egm::exact_surface_points surface = egm::exact_surface_points_of(circles, at, ground);
    egm::exact_capture out;
    egm::exact_capture_of(circles, theta, ground, at, surface, out);
    int boundaries = 0;
    for (std::size_t i = 0; i + 1 < out.intervals.size(); ++i) {
      if (out.intervals[i].to == out.intervals[i + 1].from &&
          out.intervals[i].conductor != out.intervals[i + 1].conductor) {
        ++boundaries;
        EXPECT_NEAR(out.intervals[i].to, split, 1e-6) << degrees;
      }
    }
    EXPECT_EQ(boundaries, 1) << degrees;
  }
}

namespace {

// The exact construction over a profile against its literal form, to the
// bit: random circles (up to a full tower, coincident ones among them)
// over random profiles (vertical faces, level runs and valleys among them,
// and bumpy slopes like the benchmark's), at ground distances from a
// fraction of the bumps to far beyond the profile, at angles across the
// whole range; the surface's index bounds the entry height, the buckets
// only where it cannot tell, and a surface with gaps has neither. One
// result each is reused throughout, as a study's threads reuse theirs.
// Nested and overlapping circles among them let the fast form leave out of
// its search the circles whose upper half other circles cover at an angle,
// and circles touching another (within 1e-6 to 1e-15 of the radius) or
// nearly concentric with it put reach ends where the angle alone cannot
// tell whether they lie inside.
// Whether a conductor is taken at all (the I_m search's question) is held
// to the literal intervals too. The level events are also kept as they
// were once kept, every point but those within rho - 1e-9 of the
// magnitudes of the profile (now: within rho - 1e-12 of them, so that the
// level ground crossings just under a level ray go): the literal
// construction from them gives the same bits, and some trials (the
// benchmark's bumpy slopes among them) drop points.
TEST(Terrain, ExactConstructionOverAProfileGivesTheLiteralBits) {
  std::mt19937_64 rng(20261218);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  egm::exact_capture fast, literal, before;
  std::size_t dropped = 0;
  for (int trial = 0; trial < 240; ++trial) {
    egm::ground_profile p;
    double x = -80.0 - 40.0 * unit(rng);
    double z = 4.0 * (unit(rng) - 0.5);
    const int points = 2 + static_cast<int>(unit(rng) * 50.0);
    const bool bumpy = trial % 3 == 2;
    const double rise = unit(rng) - 0.5, bump = 6.0 * unit(rng), wave = 2.0 + 10.0 * unit(rng);
    for (int i = 0; i < points; ++i) {
      if (bumpy) {
        x = -120.0 + 240.0 * i / std::max(1, points - 1);
        z = rise * x + bump * std::sin(x / wave);
      }
      p.x.push_back(x);
      p.z.push_back(z);
      const double kind = unit(rng);
      x += kind < 0.1 ? 0.0 : 12.0 * unit(rng);
      z = kind >= 0.1 && kind < 0.25 ? z : z + 10.0 * (unit(rng) - 0.5);
    }
    const int n = 2 + static_cast<int>(unit(rng) * (egm::max_conductors - 1));
    std::array<double, egm::max_conductors> cx{}, cy{}, cr{};
    for (int k = 0; k < n; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      const double kind = unit(rng);
      if (k > 0 && kind < 0.1) {
        cx[ku] = cx[ku - 1];
        cy[ku] = cy[ku - 1];
        cr[ku] = cr[ku - 1];
        continue;
      }
      if (k > 0 && kind < 0.25) {
        // Touching the one before, from inside or outside, within 1e-6 to
        // 1e-15 of its radius, or nearly concentric with it: where a reach
        // end's tangent point is too near to call by angle alone.
        const double a = 6.283185307179586 * unit(rng), off = 2.0 + 20.0 * unit(rng);
        const double touch = std::pow(10.0, -6.0 - 9.0 * unit(rng)) * (unit(rng) < 0.5 ? -1.0 : 1.0);
        const double prev = cr[ku - 1];
        const int how = static_cast<int>(unit(rng) * 3.0);
        cx[ku] = cx[ku - 1] + (how == 2 ? 1e-4 * prev : off) * std::cos(a);
        cy[ku] = cy[ku - 1] + (how == 2 ? 1e-4 * prev : off) * std::sin(a);
        cr[ku] = how == 0 ? prev + off * (1.0 + touch) : how == 1 ? std::fabs(prev - off) * (1.0 + touch) + 1e-3 : prev * (1.0 + touch);
        continue;
      }
      cx[ku] = 30.0 * (unit(rng) - 0.5);
      cy[ku] = 10.0 + 30.0 * unit(rng);
      cr[ku] = 8.0 + (trial % 4 == 3 ? 300.0 : 50.0) * unit(rng);
    }
    const egm::circle_set circles{cx.data(), cy.data(), cr.data(), n};
    const double rho = trial % 4 == 3 ? 50.0 + 250.0 * unit(rng) : 1.0 + 55.0 * unit(rng);
    const egm::tower_ground ground = egm::tower_ground_of(p, rho);
    const egm::exact_points at = egm::exact_points_of(circles, ground.level);
    const egm::exact_surface_points surface = egm::exact_surface_points_of(circles, at, ground);
    egm::exact_surface_points kept = surface;
    kept.level_x.clear();
    kept.level_y.clear();
    for (std::size_t e = 0; e < at.x.size(); ++e) {
      if (!(egm::profile_distance(p, at.x[e], at.y[e]) < rho - 1e-9 * (ground.magnitude + rho))) {
        kept.level_x.push_back(at.x[e]);
        kept.level_y.push_back(at.y[e]);
      }
    }
    dropped += kept.level_x.size() - surface.level_x.size();
    for (int a = 1; a < 45; ++a) {
      const double theta = 3.141592653589793 * a / 45.0;
      egm::exact_capture_of(circles, theta, ground, at, surface, fast);
      egm::exact_capture_literal(circles, theta, ground, at, surface, literal);
      egm::exact_capture_literal(circles, theta, ground, at, kept, before);
      ASSERT_EQ(before.intervals.size(), literal.intervals.size()) << trial << " " << a;
      for (std::size_t i = 0; i < before.intervals.size(); ++i) {
        EXPECT_SAME_BITS(before.intervals[i].from, literal.intervals[i].from);
        EXPECT_SAME_BITS(before.intervals[i].to, literal.intervals[i].to);
        EXPECT_EQ(before.intervals[i].conductor, literal.intervals[i].conductor);
      }
      for (int k = 0; k < n; ++k) {
        EXPECT_SAME_BITS(before.width[static_cast<std::size_t>(k)], literal.width[static_cast<std::size_t>(k)]);
      }
      ASSERT_EQ(fast.intervals.size(), literal.intervals.size()) << trial << " " << a;
      for (std::size_t i = 0; i < fast.intervals.size(); ++i) {
        EXPECT_SAME_BITS(fast.intervals[i].from, literal.intervals[i].from);
        EXPECT_SAME_BITS(fast.intervals[i].to, literal.intervals[i].to);
        EXPECT_EQ(fast.intervals[i].conductor, literal.intervals[i].conductor);
      }
      for (int k = 0; k < n; ++k) {
        EXPECT_SAME_BITS(fast.width[static_cast<std::size_t>(k)], literal.width[static_cast<std::size_t>(k)]);
        const bool taken = std::any_of(literal.intervals.begin(), literal.intervals.end(),
                                       [&](const egm::capture_interval &i) { return i.conductor == k + 1; });
        EXPECT_EQ(egm::exact_takes_over(circles, theta, ground, at, surface, k), taken) << trial << " " << a << " " << k;
      }
    }
  }
  EXPECT_GT(dropped, 0u);
}

}  // namespace
