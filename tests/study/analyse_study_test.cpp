// Tower studies: the built-in case to the bit, and each model, distribution,
// angle option and slope treatment against values worked out apart from the
// code (closed forms of the electrogeometric model, integrals of the
// distributions, a brute-force search over stroke lines).
#include "study/analyse_study.h"
#include "study/backflash_study.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "fourteen_conductor/EGM_double_x.h"
#include "io/load_inputs.h"
#include "io/study_file.h"
#include "fourteen_conductor/fourteen_conductor_study.h"
#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"
#include "tests/support/temp_dir.h"

namespace {

using egm_test::built_in_rates;
using egm_test::pi;

TEST(AnalyseStudy, BuiltInTowerToTheBit) {
  const egm::study s = egm::study_of_inputs(egm::default_inputs());
  for (int threads : {1, 2, 0}) {
    const egm::study_result r = egm::analyse_study(s, threads);
    ASSERT_EQ(r.rate.size(), 4U);
    for (std::size_t v = 0; v < 4; ++v) {
      EXPECT_SAME_BITS(r.rate[v], built_in_rates[v]) << threads << " threads, rate " << v;
    }
  }
}

// The progress a program polls: the built-in grid of 101 currents and 179
// angles is 18,079 cells, and the search beyond it 179 more (phases 3, 4, 6
// and 7, still exposed at 105 kA, take no stroke at 210 kA: every angle of
// that current is tried), every one counted by the end; counting changes
// no bit. Skipped (the fourteen-conductor program's way, which shows no
// I_m), the search adds no cell, leaves no phase beyond the grid, and
// changes no bit of a rate, an exposure, SFR or the grid's I_m; the
// program's own routine gives those rates to the bit too.
TEST(AnalyseStudy, ProgressCountsEveryCell) {
  const egm::study s = egm::study_of_inputs(egm::default_inputs());
  const struct {
    egm::beyond_grid_search search;
    long long cells;
    std::size_t beyond;  // phases followed beyond the grid
  } rows[] = {
      {egm::beyond_grid_search::follow, 101 * 179 + 179, 4},
      {egm::beyond_grid_search::skip, 101 * 179, 0},
  };
  egm::study_result followed;
  for (const auto &c : rows) {
    egm::study_progress progress;
    const egm::study_result r =
        egm::analyse_study(s, 2, nullptr, egm::line_decision::runs, &progress, c.search);
    EXPECT_EQ(progress.total.load(), c.cells);
    EXPECT_EQ(progress.done.load(), c.cells);
    EXPECT_EQ(r.beyond_grid.size(), c.beyond);
    for (std::size_t v = 0; v < 4; ++v) {
      EXPECT_SAME_BITS(r.rate[v], built_in_rates[v]) << "rate " << v;
    }
    if (c.search == egm::beyond_grid_search::follow) {
      followed = r;
      continue;
    }
    EXPECT_EQ(r.exposure, followed.exposure);
    EXPECT_SAME_BITS(r.sfr.total, followed.sfr.total);
    EXPECT_SAME_BITS(r.sffor.total, followed.sffor.total);
    EXPECT_EQ(r.max_current_end.total, followed.max_current_end.total);
  }
  const egm::run_inputs in = egm::default_inputs();
  const egm::parameter_set &p = in.parameters;
  const egm::shielding_rates rates =
      egm::fourteen_conductor_rates(p[0], p[1], p[2], p[3], in.xy, p[4], p[5], 2, egm::line_decision::runs);
  for (std::size_t v = 0; v < 4; ++v) {
    EXPECT_SAME_BITS(rates[v], built_in_rates[v]) << "rate " << v;
  }
}

// Stroke lines decided in proved runs against every line decided by the
// literal search: the same bits in every exposure and rate, on random towers
// of 1 to 40 conductors, every striking-distance model, the angle options,
// both slope treatments, spacings down to 0.1 m, a mirrored tower and a NaN
// conductor. Small grids keep the literal search quick.
TEST(AnalyseStudy, RunsOfLinesGiveTheLiteralBits) {
  std::mt19937_64 rng(1515);
  std::uniform_real_distribution<double> pos(-15.0, 15.0), height(8.0, 60.0), slope(-25.0, 25.0);
  const egm::distance_kind models[] = {egm::distance_kind::egmshield, egm::distance_kind::love,
                                       egm::distance_kind::ieee_1243, egm::distance_kind::ieee_1410,
                                       egm::distance_kind::brown_whitehead,
                                       egm::distance_kind::armstrong_whitehead};
  for (int trial = 0; trial < 18; ++trial) {
    egm::study s;
    const int n = 1 + (trial * 7) % 40;
    for (int k = 0; k < n; ++k) {
      egm::study_conductor c;
      c.name = "c" + std::to_string(k);
      c.role = k < 2 && n > 2 ? egm::conductor_role::shield : egm::conductor_role::phase;
      c.group = c.role == egm::conductor_role::phase ? (k % 2 == 0 ? "a" : "b") : "";
      c.x = pos(rng);
      c.y = c.role == egm::conductor_role::shield ? height(rng) + 10.0 : height(rng);
      c.radius_m = 0.015;
      s.conductors.push_back(c);
    }
    if (trial % 6 == 3 && n > 3) {  // mirror images: exact ties
      for (int k = 1; k < n; k += 2) {
        s.conductors[static_cast<std::size_t>(k)].x = -s.conductors[static_cast<std::size_t>(k - 1)].x;
        s.conductors[static_cast<std::size_t>(k)].y = s.conductors[static_cast<std::size_t>(k - 1)].y;
      }
    }
    if (trial % 6 == 5 && n > 2) {
      s.conductors[2].y = NAN;
    }
    for (const egm::study_conductor &c : s.conductors) {
      if (c.role == egm::conductor_role::phase &&
          std::find(s.groups.begin(), s.groups.end(), c.group) == s.groups.end()) {
        s.groups.push_back(c.group);
      }
    }
    s.distance_model.kind = models[trial % 6];
    s.angles.kind = trial % 3 == 0 ? egm::angle_kind::vertical : egm::angle_kind::cos_power;
    s.angles.step_degrees = 9.0;
    s.slope_degrees = trial % 6 == 3 ? 0.0 : slope(rng);
    s.slope_mode = trial % 2 == 0 ? egm::slope_treatment::rotate : egm::slope_treatment::vertical;
    s.spacing_m = trial % 4 == 0 ? 0.1 : 1.0;
    s.lowest_kA = 3.0;
    s.step_kA = 23.0;
    s.count = 4;
    s.cfo_kV = 600.0;
    const egm::study_result runs = egm::analyse_study(s, 0);
    const egm::study_result literal = egm::analyse_study(s, 0, nullptr, egm::line_decision::literal);
    for (std::size_t k = 0; k < s.conductors.size(); ++k) {
      for (std::size_t i = 0; i < runs.current.size(); ++i) {
        EXPECT_SAME_BITS(runs.exposure[k][i], literal.exposure[k][i]) << "trial " << trial << ", " << k << ", " << i;
      }
    }
    for (std::size_t v = 0; v < runs.rate.size(); ++v) {
      EXPECT_SAME_BITS(runs.rate[v], literal.rate[v]) << "trial " << trial << ", rate " << v;
    }
    EXPECT_SAME_BITS(runs.sffor.total, literal.sffor.total) << "trial " << trial;
  }
}

// The exact construction on every thread count: the same bits in every
// figure, I_m's bisection included (the built-in tower has three phases
// cleared within the grid).
TEST(AnalyseStudy, ExactFiguresDoNotDependOnTheThreadCount) {
  egm::study s = egm::study_of_inputs(egm::default_inputs());
  s.construction = egm::construction_kind::exact;
  const egm::study_result one = egm::analyse_study(s, 1);
  const egm::study_result all = egm::analyse_study(s, 0);
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    EXPECT_SAME_BITS(all.sfr.conductor[k], one.sfr.conductor[k]) << k;
    EXPECT_SAME_BITS(all.max_current.conductor[k], one.max_current.conductor[k]) << k;
    for (std::size_t i = 0; i < one.current.size(); ++i) {
      EXPECT_SAME_BITS(all.exposure[k][i], one.exposure[k][i]) << k << ", " << i;
    }
  }
  for (std::size_t v = 0; v < one.rate.size(); ++v) {
    EXPECT_SAME_BITS(all.rate[v], one.rate[v]) << v;
  }
}

// A shield wire at (0, h) and one phase at (a, y), vertical strokes on level
// ground, lines `spacing` apart.
egm::study two_wires(egm::distance_kind kind, double h, double y, double a, double spacing) {
  egm::study s;
  egm::study_conductor shield;
  shield.name = "S";
  shield.role = egm::conductor_role::shield;
  shield.x = 0.0;
  shield.y = h;
  egm::study_conductor phase;
  phase.name = "A";
  phase.group = "phases";
  phase.x = a;
  phase.y = y;
  phase.radius_m = 0.01;
  s.conductors = {shield, phase};
  s.groups = {"phases"};
  s.distance_model.kind = kind;
  s.angles.kind = egm::angle_kind::vertical;
  s.spacing_m = spacing;
  return s;
}

struct law {
  double conductor_A, conductor_b, ground_A, ground_b;
};

// The closed form of the exposure of the phase (valid while alpha >= beta'):
// D = r_c [cos theta - cos(alpha + beta')], theta = asin((r_g - y) / r_c)
// (0 when r_g <= y), alpha = atan(a / (h - y)), beta' = asin(F / (2 r_c)),
// F = sqrt(a^2 + (h - y)^2).
double closed_form_exposure(const law &m, double current, double h, double y, double a) {
  const double rc = m.conductor_A * std::pow(current, m.conductor_b);
  const double rg = m.ground_A * std::pow(current, m.ground_b);
  const double theta = rg <= y ? 0.0 : std::asin((rg - y) / rc);
  const double alpha = std::atan(a / (h - y));
  const double f = std::sqrt(a * a + (h - y) * (h - y));
  const double beta = std::asin(f / (2.0 * rc));
  return std::fmax(0.0, rc * (std::cos(theta) - std::cos(alpha + beta)));
}

// The closed form of the maximum shielding failure current:
// gamma = A_c / A_g, k0 = 1 - gamma^2 sin^2 alpha,
// r_gm = ((h + y) / (2 k0)) [1 + sqrt(1 - k0 (1 + (a / (h + y))^2))],
// I_m = (r_gm / A_g)^(1 / b).
double closed_form_im(const law &m, double h, double y, double a) {
  const double gamma = m.conductor_A / m.ground_A;
  const double alpha = std::atan(a / (h - y));
  const double k0 = 1.0 - gamma * gamma * std::sin(alpha) * std::sin(alpha);
  const double q = a / (h + y);
  const double rgm = (h + y) / (2.0 * k0) * (1.0 + std::sqrt(1.0 - k0 * (1.0 + q * q)));
  return std::pow(rgm / m.ground_A, 1.0 / m.ground_b);
}

TEST(AnalyseStudy, ExposureAndMaximumCurrentAgainstTheClosedForms) {
  struct Case {
    egm::distance_kind kind;
    law m;
  };
  const Case cases[] = {
      {egm::distance_kind::love, {10.0, 0.65, 10.0, 0.65}},
      {egm::distance_kind::brown_whitehead, {7.1, 0.75, 6.4, 0.75}},
      {egm::distance_kind::armstrong_whitehead, {6.7, 0.8, 6.0, 0.8}},
      // the ground factor at the phase's height of 10 m
      {egm::distance_kind::ieee_1243, {10.0, 0.65, 10.0 * (0.36 + 0.168 * std::log(33.0)), 0.65}},
  };
  const double h = 12.0, y = 10.0, a = 1.0, spacing = 0.002;
  for (const Case &c : cases) {
    const double im = closed_form_im(c.m, h, y, a);
    egm::study s = two_wires(c.kind, h, y, a, spacing);
    s.lowest_kA = 1.0;
    s.step_kA = 0.25;
    s.count = 28;  // 1 to 7.75 kA
    const egm::study_result r = egm::analyse_study(s, 0);
    for (std::size_t i = 0; i < r.current.size(); ++i) {
      const double expected = closed_form_exposure(c.m, r.current[i], h, y, a);
      EXPECT_NEAR(r.exposure[1][i], expected, 2.0 * spacing)
          << egm::distance_kind_name(c.kind) << " at " << r.current[i] << " kA";
    }
    // The grid I_m is the first grid current at or above the closed form.
    EXPECT_GE(r.max_current.total, im - 0.25) << egm::distance_kind_name(c.kind);
    EXPECT_LE(r.max_current.total, im + 0.25) << egm::distance_kind_name(c.kind);
  }
  // The published check value.
  EXPECT_NEAR(closed_form_im({10.0, 0.65, 10.0, 0.65}, 12.0, 10.0, 1.0), 2.877, 5e-4);
}

// Where each phase's exposure ends, for the wire and phase of the closed
// forms above (Love, h = 12, y = 10, a = 1 m: I_m = 2.8767 kA) with a
// second phase U straight under the wire, 7 m lower: with the same radius
// as the wire, U's circle lies 7 m below the wire's at every x, so no
// vertical stroke reaches it at any current. A grid ending below 2.8767 kA
// leaves A exposed at its top and the doubled top clear once above it (the
// second row ends 0.0017 kA short of I_m, where A's width has nearly
// vanished); the phase A alone, with no wire (and no U), is exposed at
// every current (its circle's top, y + r, is above the ground distance r),
// so the search goes on to the ceiling: 2 kA doubled 12 times, 8192 kA,
// then 10,000 kA itself, still exposed there.
TEST(AnalyseStudy, WhereAPhasesExposureEnds) {
  using end = egm::exposure_end;
  const double im = closed_form_im({10.0, 0.65, 10.0, 0.65}, 12.0, 10.0, 1.0);
  struct Case {
    egm::construction_kind construction;
    bool wire;
    double lowest, step;
    int count;
    end a;         // A's, its group's and the total's end
    double a_im;   // A's I_m, kA (NaN: none)
    double exposed_kA, clear_kA;  // beyond the grid (A's, when a is beyond_grid)
  };
  const double none = egm::not_given;
  const Case cases[] = {
      {egm::construction_kind::exact, true, 1.0, 0.5, 3, end::beyond_grid, none, 2.0, 4.0},
      {egm::construction_kind::exact, true, 2.375, 0.5, 2, end::beyond_grid, none, 2.875, 5.75},
      {egm::construction_kind::exact, true, 1.0, 0.5, 10, end::at_current, im, none, none},
      // the grid's first current above the closed form
      {egm::construction_kind::sweep, true, 1.0, 0.25, 28, end::at_current, 3.0, none, none},
      {egm::construction_kind::exact, false, 1.0, 0.5, 3, end::beyond_grid, none, 10000.0, none},
  };
  for (const Case &c : cases) {
    egm::study s = two_wires(egm::distance_kind::love, 12.0, 10.0, 1.0, 0.002);
    egm::study_conductor u = s.conductors[1];
    u.name = "U";
    u.group = "low";
    u.x = 0.0;
    u.y = 5.0;
    s.conductors.push_back(u);
    s.groups.push_back("low");
    if (!c.wire) {
      s.conductors = {s.conductors[1]};
      s.groups = {"phases"};
    }
    const std::size_t a = c.wire ? 1 : 0, under = 2;
    s.construction = c.construction;
    s.lowest_kA = c.lowest;
    s.step_kA = c.step;
    s.count = c.count;
    const egm::study_result r = egm::analyse_study(s, 0);
    const std::string what = std::to_string(c.lowest) + " kA, " + std::to_string(c.count) + " currents";
    EXPECT_EQ(r.max_current_end.conductor[a], c.a) << what;
    EXPECT_EQ(r.max_current_end.group[0], c.a) << what;
    EXPECT_EQ(r.max_current_end.total, c.a) << what;
    if (std::isnan(c.a_im)) {
      EXPECT_TRUE(std::isnan(r.max_current.conductor[a])) << what;
    } else {
      EXPECT_NEAR(r.max_current.conductor[a], c.a_im, 1e-3) << what;
    }
    EXPECT_SAME_BITS(r.max_current.group[0], r.max_current.conductor[a]);
    EXPECT_SAME_BITS(r.max_current.total, r.max_current.conductor[a]);
    if (c.wire) {
      // U: no current at all, its group's neither, and no SFR.
      EXPECT_EQ(r.max_current_end.conductor[under], end::shielded_on_grid) << what;
      EXPECT_EQ(r.max_current_end.group[1], end::shielded_on_grid) << what;
      EXPECT_TRUE(std::isnan(r.max_current.conductor[under]) && std::isnan(r.max_current.group[1])) << what;
      EXPECT_SAME_BITS(r.sfr.conductor[under], 0.0);
    }
    if (c.a != end::beyond_grid) {
      EXPECT_TRUE(r.beyond_grid.empty()) << what;
      continue;
    }
    ASSERT_EQ(r.beyond_grid.size(), 1U) << what;
    EXPECT_EQ(r.beyond_grid[0].conductor, a);
    EXPECT_SAME_BITS(r.beyond_grid[0].exposed_kA, c.exposed_kA);
    EXPECT_SAME_BITS(r.beyond_grid[0].clear_kA, c.clear_kA);
  }
}

// The search beyond the grid ends the same way whatever grid it starts
// from: a phase at (-12, 30) m beside a shield wire at (0, 32) m, egmshield's
// laws and angles, is still exposed at a grid's highest current of 105 kA
// and of 3,004 kA. By hand from 105 kA: 210, 420, 840, 1680, 3360, 6720 kA,
// the phase exposed at 3360 kA and clear at 6720 kA; from 3,004 kA: 6008 kA,
// then not 12,016 kA but the ceiling, 10,000 kA, where it is clear as at
// 6720 kA (its exposure, ended by the ground's competition, does not come
// back at higher currents), and as a grid of 9,998 and 10,000 kA finds it
// (shielded on that grid: no search). Each current tried adds its 179 angles to the progress's count (the
// engine's counter of cells) beyond the grid's 2 x 179.
TEST(AnalyseStudy, SearchBeyondTheGridEndsAlikeForEveryGrid) {
  const double none = egm::not_given;
  const struct {
    double lowest;
    egm::exposure_end end;
    int tried;  // currents tried beyond the grid
    double exposed_kA, clear_kA;
  } rows[] = {
      {103.0, egm::exposure_end::beyond_grid, 6, 3360.0, 6720.0},
      {3002.0, egm::exposure_end::beyond_grid, 2, 6008.0, 10000.0},
      {9998.0, egm::exposure_end::shielded_on_grid, 0, none, none},
  };
  for (const auto &c : rows) {
    egm::study s;
    ASSERT_EQ(egm::read_study_text("[tower]\nconductors = [{ name = \"S\", role = \"shield\", x = 0, y = 32 },\n"
                                   "  { name = \"A\", role = \"phase\", x = -12, y = 30 }]\n"
                                   "[currents]\nlowest_kA = " + std::to_string(c.lowest) + "\nstep_kA = 2\ncount = 2\n",
                                   "side.toml", s),
              0);
    egm::study_progress progress;
    const egm::study_result r = egm::analyse_study(s, 0, nullptr, egm::line_decision::runs, &progress);
    EXPECT_EQ(r.max_current_end.conductor[1], c.end) << c.lowest;
    EXPECT_EQ(progress.total.load(), (2 + c.tried) * 179LL) << c.lowest;
    EXPECT_EQ(progress.done.load(), progress.total.load()) << c.lowest;
    if (c.end != egm::exposure_end::beyond_grid) {
      EXPECT_TRUE(r.beyond_grid.empty()) << c.lowest;
      continue;
    }
    ASSERT_EQ(r.beyond_grid.size(), 1U) << c.lowest;
    EXPECT_EQ(r.beyond_grid[0].conductor, 1U);
    EXPECT_SAME_BITS(r.beyond_grid[0].exposed_kA, c.exposed_kA);
    EXPECT_SAME_BITS(r.beyond_grid[0].clear_kA, c.clear_kA);
  }
}

// SFR and SFFOR from the exposures: 0.1 Ng sum D(I) w(I), the latter over
// I >= I_c = 2 CFO / Z, Z = 60 ln(2 y / r). Worked here from the closed-form
// exposure and the log-logistic density.
TEST(AnalyseStudy, FlashoverRateAboveTheCriticalCurrent) {
  const law love{10.0, 0.65, 10.0, 0.65};
  egm::study s = two_wires(egm::distance_kind::love, 12.0, 10.0, 1.0, 0.002);
  s.lowest_kA = 1.0;
  s.step_kA = 0.1;
  s.count = 30;
  s.cfo_kV = 500.0;
  s.ground_flash_density = 4.0;
  const egm::study_result r = egm::analyse_study(s, 0);
  const double ic = 2.0 * 500.0 / (60.0 * std::log(2.0 * 10.0 / 0.01));  // 2.19 kA
  EXPECT_NEAR(r.phases[1].shielding_failure_critical_kA, ic, 1e-12);
  double sfr = 0.0, sffor = 0.0;
  for (int i = 0; i < 30; ++i) {
    const double current = 1.0 + 0.1 * i;
    const double u = current / 31.0;
    const double density = 2.8 * std::pow(u, 1.8) / (31.0 * (1 + std::pow(u, 2.8)) * (1 + std::pow(u, 2.8)));
    const double term = 0.1 * 4.0 * closed_form_exposure(love, current, 12.0, 10.0, 1.0) * density * 0.1;
    sfr += term;
    sffor += current >= ic ? term : 0.0;
  }
  EXPECT_NEAR(r.sfr.total, sfr, 0.01 * sfr);
  EXPECT_NEAR(r.sffor.total, sffor, 0.01 * sffor);
  EXPECT_LT(r.sffor.total, r.sfr.total);
  EXPECT_TRUE(std::isnan(r.sffor.conductor[0]));  // the shield wire has no critical current
}

// A lone phase conductor (no shield wire) at (x, y) on a slope, vertical
// strokes, by brute force: for lines at perpendicular offsets d from the
// centre, the upper crossing height is cy + d n_y + sqrt(r^2 - d^2)
// sin(theta) in the turned frame; the lines whose height reaches r_g make
// the exposure, along the ground 1 / sin(theta) per unit of d, horizontal
// times cos(slope) for the "vertical" treatment. A positive slope falls
// towards +x: the ground line through the foot runs along (cos a, -sin a),
// and the conductor's distance from it is x sin a + y cos a.
double brute_force_lone_exposure(double x, double y, double current, double slope, bool vertical) {
  const double r = 10.0 * std::pow(current, 0.65);
  const double a = slope / 180.0 * pi;
  const double cy = x * std::sin(a) + y * std::cos(a);  // height above the sloping ground
  const double theta = vertical ? pi / 2 + a : pi / 2;
  const double ny = -std::cos(theta);  // the normal (sin, -cos) of the line direction
  const int steps = 2000000;
  double taken = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double d = -r + (i + 0.5) * 2.0 * r / steps;
    const double height = cy + d * ny + std::sqrt(r * r - d * d) * std::sin(theta);
    taken += height >= r ? 2.0 * r / steps : 0.0;
  }
  const double along = taken / std::sin(theta);
  return vertical ? along * std::cos(a) : along;
}

TEST(AnalyseStudy, SlopeTreatmentsAgainstABruteForceSearch) {
  for (egm::construction_kind construction : {egm::construction_kind::sweep, egm::construction_kind::exact}) {
  for (bool vertical : {false, true}) {
    for (double slope : {0.0, 15.0, -25.0}) {
      egm::study s = two_wires(egm::distance_kind::love, 30.0, 20.0, 0.0, 0.002);
      s.conductors.erase(s.conductors.begin());  // no shield wire
      s.slope_degrees = slope;
      s.slope_mode = vertical ? egm::slope_treatment::vertical : egm::slope_treatment::rotate;
      s.construction = construction;
      s.lowest_kA = 10.0;
      s.count = 1;
      const egm::study_result r = egm::analyse_study(s, 0);
      EXPECT_NEAR(r.exposure[0][0], brute_force_lone_exposure(0.0, 20.0, 10.0, slope, vertical),
                  construction == egm::construction_kind::exact ? 1e-4 : 0.01)
          << (vertical ? "vertical" : "rotate") << ", slope " << slope
          << (construction == egm::construction_kind::exact ? ", exact" : ", sweep");
    }
  }
  }
}

// The sign of slope_degrees: positive falls towards +x, so that of two
// phases 120 m apart (beyond each other's reach of 2 r = 89 m at 10 kA) the
// one at +60 m stands 60 sin 10 + 20 cos 10 = 30.1 m above the ground of a
// 10 degree slope and the one at -60 m 9.3 m: the downhill one is the more
// exposed, each as the brute force of a lone phase at its place, in either
// treatment.
TEST(AnalyseStudy, PositiveSlopeFallsTowardsPositiveX) {
  for (bool vertical : {false, true}) {
    for (double slope : {10.0, -10.0}) {
      egm::study s = two_wires(egm::distance_kind::love, 20.0, 20.0, 60.0, 0.002);
      s.conductors[0].role = egm::conductor_role::phase;
      s.conductors[0].group = "phases";
      s.conductors[0].x = -60.0;
      s.slope_degrees = slope;
      s.slope_mode = vertical ? egm::slope_treatment::vertical : egm::slope_treatment::rotate;
      s.lowest_kA = 10.0;
      s.count = 1;
      const egm::study_result r = egm::analyse_study(s, 0);
      SCOPED_TRACE(std::string(vertical ? "vertical" : "rotate") + ", slope " + std::to_string(slope));
      for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(r.exposure[k][0],
                    brute_force_lone_exposure(s.conductors[k].x, 20.0, 10.0, slope, vertical), 0.01);
      }
      const std::size_t downhill = slope > 0.0 ? 1 : 0;
      EXPECT_GT(r.exposure[downhill][0], r.exposure[1 - downhill][0] + 10.0);
    }
  }
}

// The specified model written out as a cos^3 distribution in 1 degree steps
// is the specified model.
TEST(AnalyseStudy, CosCubedInDegreeStepsIsTheSpecifiedDistribution) {
  egm::study s = egm::study_of_inputs(egm::default_inputs());
  s.angles = {egm::angle_kind::cos_power, 3.0, 1.0};
  const egm::study_result r = egm::analyse_study(s, 0);
  EXPECT_SAME_BITS(r.rate[0], built_in_rates[0]);
}

// A table model written as Love's formula is Love's model, to the bit.
TEST(AnalyseStudy, TableModelOfLoveIsLove) {
  egm::study love = two_wires(egm::distance_kind::love, 12.0, 10.0, 1.0, 0.01);
  egm::study table = love;
  table.distance_model.kind = egm::distance_kind::table;
  love.lowest_kA = table.lowest_kA = 1.0;
  love.count = table.count = 5;
  const egm::study_result a = egm::analyse_study(love, 1);
  const egm::study_result b = egm::analyse_study(table, 1);
  for (std::size_t i = 0; i < a.current.size(); ++i) {
    EXPECT_SAME_BITS(b.exposure[1][i], a.exposure[1][i]) << i;
  }
}

// The tower of a shield wire at (0, 32) over a phase at (-3, 24) (m), the
// defaults otherwise (egmshield's model and angles, lines 1 m apart).
egm::study shield_over_phase() {
  egm::study s;
  s.conductors = {{"S", egm::conductor_role::shield, "", 0.0, 32.0}, {"P", egm::conductor_role::phase, "phases", -3.0, 24.0}};
  s.groups = {"phases"};
  return s;
}

// One cell of inclined strokes on a slope against the closed form of the
// weight of a stroke line by its horizontal width in the air. Brown and
// Whitehead's distances (conductor 7.1 I^0.75, ground 6.4 I^0.75 m), one
// current, strokes at 60 and 120 degrees (cos^0: each counts 1/3), from the
// true vertical onto a slope a (the tower turned by a, counter-clockwise).
// In the turned frame a line at theta' = theta + a is named by its offset
// q = x sin theta' - y cos theta'; the phase takes the lines between the
// one through X, where its circle meets the shield wire's on the outer
// side, and the one through G, where its circle reaches the ground
// distance on that side (X lies above the ground distance and the lines
// touching the phase's circle pass outside that arc: both checked for
// these cases by a brute force over offsets 2e-4 m apart, written apart
// from the code). The lines are q(X) - q(G) wide across, and so
// (q(X) - q(G)) / sin(theta) wide on a horizontal plane, whatever the
// slope: D = sum over the angles of max(0, q(X) - q(G)) / sin(theta) / 3,
// and SFR = 0.1 Ng D p(I) with the log-logistic density p. For 10 kA on a
// -20 degree slope only the 120 degree strokes reach the phase, 13.295 m
// across: D = 5.1174 m, where weighing by the sloping ground the lines land
// on, (q(X) - q(G)) cos(a) / sin(theta'), gave 4.229 m.
TEST(AnalyseStudy, InclinedStrokesOnASlopeWeighTheirWidthInTheAir) {
  struct Case {
    double current, slope;
  };
  for (const Case c : {Case{10.0, -20.0}, Case{8.0, 5.0}, Case{20.0, -30.0}}) {
    const double rc = 7.1 * std::pow(c.current, 0.75), rg = 6.4 * std::pow(c.current, 0.75);
    const double a = c.slope / 180.0 * pi;
    const auto turned = [&](double x, double y) {
      return std::array<double, 2>{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
    };
    const std::array<double, 2> ws = turned(0.0, 32.0), wp = turned(-3.0, 24.0);
    // X: the crossing of the two circles (equal radii) on the phase's side.
    const double dx = ws[0] - wp[0], dy = ws[1] - wp[1], dist = std::hypot(dx, dy);
    const double h = std::sqrt(rc * rc - dist * dist / 4.0);
    const double xx = (ws[0] + wp[0]) / 2.0 - h * dy / dist, xy = (ws[1] + wp[1]) / 2.0 + h * dx / dist;
    // G: the phase's circle at the ground distance, on the same side.
    const double gx = wp[0] - std::sqrt(rc * rc - (rg - wp[1]) * (rg - wp[1])), gy = rg;
    ASSERT_GT(xy, rg);
    double d = 0.0;
    for (const double degrees : {60.0, 120.0}) {
      const double theta = degrees / 180.0 * pi, t = theta + a;
      const double across = (xx * std::sin(t) - xy * std::cos(t)) - (gx * std::sin(t) - gy * std::cos(t));
      d += std::fmax(0.0, across) / std::sin(theta) / 3.0;
    }
    ASSERT_GT(d, 1.0);
    const double m = 31.0, p = 2.8, u = c.current / m;
    const double density = p / m * std::pow(u, p - 1.0) / ((1.0 + std::pow(u, p)) * (1.0 + std::pow(u, p)));
    for (const egm::construction_kind kind : {egm::construction_kind::exact, egm::construction_kind::sweep}) {
      egm::study s = shield_over_phase();
      s.distance_model.kind = egm::distance_kind::brown_whitehead;
      s.angles = {egm::angle_kind::cos_power, 0.0, 60.0};
      s.slope_mode = egm::slope_treatment::vertical;
      s.slope_degrees = c.slope;
      s.construction = kind;
      s.spacing_m = 0.002;
      s.lowest_kA = c.current;
      s.count = 1;
      const egm::study_result r = egm::analyse_study(s, 1);
      // The sweep's run ends are off by up to a line each.
      const double tolerance = kind == egm::construction_kind::exact ? 1e-9 * d : 2.0 * 2.0 * s.spacing_m;
      EXPECT_NEAR(r.exposure[1][0], d, tolerance) << c.current << " kA, " << c.slope << " degrees";
      EXPECT_NEAR(r.sfr.total, 0.1 * 2.8 * d * density, 0.1 * 2.8 * density * tolerance) << c.current;
    }
  }
}

// Whole-degree slopes from -45 to 45 degrees with strokes from the true
// vertical and egmshield's angles (1 to 179 degrees): each meets the angle
// that runs parallel to its ground, but for rounding. Every SFR is finite
// and lies within its half-degree neighbours' range, widened by 10% below
// and 5% above (a half degree moves these SFRs by up to 18%; the
// whole-degree ones, their lines along the ground counted by their height
// above it, lie between 0.949 times the lower end and 0.994 times the
// upper, measured). A line weighed by the ground it lands on, 1 / (1 - s
// cot theta), made them 1e9 to 1e12 times too large at 3, 10 and 21
// degrees, and the lines parallel to the ground, decided by rounding
// alone, 1.9 times at 21 degrees in the sweep. Both constructions, the
// default currents.
TEST(AnalyseStudy, WholeDegreeSlopesStayFiniteAndContinuous) {
  for (const egm::construction_kind kind : {egm::construction_kind::sweep, egm::construction_kind::exact}) {
    egm::study s = shield_over_phase();
    s.slope_mode = egm::slope_treatment::vertical;
    s.construction = kind;
    const auto sfr = [&](double slope) {
      s.slope_degrees = slope;
      return egm::analyse_study(s, 1).sfr.total;
    };
    for (int degrees = -45; degrees <= 45; ++degrees) {
      const double below = sfr(degrees - 0.5), at = sfr(degrees), above = sfr(degrees + 0.5);
      ASSERT_TRUE(std::isfinite(at)) << degrees;
      const double lo = std::fmin(below, above), hi = std::fmax(below, above);
      EXPECT_GE(at, 0.9 * lo) << degrees << (kind == egm::construction_kind::exact ? ", exact" : ", sweep");
      EXPECT_LE(at, 1.05 * hi) << degrees << (kind == egm::construction_kind::exact ? ", exact" : ", sweep");
    }
  }
}

// The lines of the angle that runs along a whole-degree slope (theta +
// slope = 180 or 0 degrees, but for rounding) against the circle geometry
// worked by hand. Brown and Whitehead's distances at 10 kA (conductor and
// shield r = 7.1 I^0.75 = 39.926 m, ground rho = 6.4 I^0.75 = 35.990 m), a
// shield wire at (0, 60) and a phase at (-10, 52) on a 30 degree slope,
// strokes at 150 degrees, and the mirror image (x -> -x, slope -30, strokes
// at 30 degrees). In the turned frame the lines are level, at heights h
// above the ground line, and come from far upstream, where the slope rises
// (from x = -inf on the 30 degree slope): a line below rho runs within the
// ground distance all the way and goes to the ground; above it the line goes
// to the circle whose upstream arc it meets first. The two upstream arcs,
// of equal radii, cross once, at X, the upstream one of the circles'
// crossings (on their perpendicular bisector, h_c = sqrt(r^2 - d^2 / 4)
// from the middle of their centres d apart): the phase, upstream and lower,
// takes the lines from rho to the height of X (60.339 m), the shield wire
// those from X to its top (91.888 m): 24.349 and 31.549 m across, the
// phase's circle bottom (0.107 m) below rho. A brute force over heights
// 3e-4 m apart, written apart from the code, gave the same to 2e-4 m. On a
// horizontal plane the lines are that width over sin(theta) = 1/2: 48.70
// and 63.10 m. The two-point profile through the foot that is the same
// ground (from -3000 to 3000 m) gives the same widths: there the lines
// land far beyond the tower at height 0, and are counted by their width
// there. Both constructions; the sweep's lines 0.002 m apart across, off by
// up to a line at each end of a run.
TEST(AnalyseStudy, LinesAlongAWholeDegreeSlopeGoToTheFirstCircleTheyMeet) {
  const double current = 10.0;
  const double rc = 7.1 * std::pow(current, 0.75), rg = 6.4 * std::pow(current, 0.75);
  for (const double side : {1.0, -1.0}) {
    const double degrees = 30.0 * side, a = degrees / 180.0 * pi;
    const double theta = (side > 0.0 ? 150.0 : 30.0) / 180.0 * pi;
    const auto turned = [&](double x, double y) {
      return std::array<double, 2>{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
    };
    const std::array<double, 2> ws = turned(0.0, 60.0), wp = turned(-10.0 * side, 52.0);
    const double dx = ws[0] - wp[0], dy = ws[1] - wp[1], dist = std::hypot(dx, dy);
    const double hc = std::sqrt(rc * rc - dist * dist / 4.0);
    const double xy = (ws[1] + wp[1]) / 2.0 + hc * std::fabs(dx) / dist;  // the higher crossing, upstream
    const std::array<double, 2> across = {ws[1] + rc - xy, xy - std::fmax(rg, wp[1] - rc)};
    ASSERT_GT(across[1], 20.0);
    for (const egm::construction_kind kind : {egm::construction_kind::exact, egm::construction_kind::sweep}) {
      for (const bool profile : {false, true}) {
        egm::study s;
        s.conductors = {{"S", egm::conductor_role::shield, "", 0.0, 60.0},
                        {"P", egm::conductor_role::phase, "phases", -10.0 * side, 52.0}};
        s.groups = {"phases"};
        s.distance_model.kind = egm::distance_kind::brown_whitehead;
        s.construction = kind;
        s.spacing_m = 0.002;
        s.slope_mode = egm::slope_treatment::vertical;
        if (profile) {
          const double t = -std::tan(a);
          s.profile.x = {-3000.0, 3000.0};
          s.profile.z = {-3000.0 * t, 3000.0 * t};
        } else {
          s.slope_degrees = degrees;
        }
        const egm::study_cell cell = egm::study_cell_runs(s, current, theta);
        const double tolerance = kind == egm::construction_kind::exact ? 1e-9 * rc : 2.0 * s.spacing_m / std::sin(theta);
        for (std::size_t k = 0; k < 2; ++k) {
          EXPECT_NEAR(cell.width[k], across[k] / std::sin(theta), tolerance)
              << degrees << " degrees, " << k << (profile ? ", profile" : ", slope")
              << (kind == egm::construction_kind::exact ? ", exact" : ", sweep");
        }
      }
    }
  }
}

// A whole-degree slope with strokes from the true vertical and its
// two-point profile through the foot (z = -x tan(slope), from -2e4 to 2e4 m:
// far enough that the strokes from just below the slope's direction, which
// the slope leaves out, come within the ground distance of the profile's
// level beyond its upper end and go to the ground there too) are the same
// ground: egmshield's angles meet one that runs along it, whose lines land
// on the profile far beyond the tower. The exact construction's exposures
// agree to rounding (the slope's widths turned with the tower, the
// profile's at height 0 among its 2e4 m magnitudes: 3e-14 apart in SFR at
// 21 degrees, where leaving those lines out made it 0.25% low). The sweep
// lays its lines
// elsewhere over the two (spacing_m apart across, along the slope's ground
// line or at height 0), and so its run ends: at the angle along the ground,
// every 10 kA, each conductor's width agrees within a line at each end of
// its run (spacing / sin(theta) on a horizontal plane). The shield wire
// over a phase, the fourteen-conductor program's distance laws.
TEST(AnalyseStudy, WholeDegreeSlopeIsItsTwoPointProfile) {
  for (const double degrees : {21.0, -21.0, 3.0, 44.0}) {
    for (const egm::construction_kind kind : {egm::construction_kind::exact, egm::construction_kind::sweep}) {
      egm::study slope = shield_over_phase();
      slope.construction = kind;
      egm::study terrain = slope;
      slope.slope_mode = egm::slope_treatment::vertical;
      slope.slope_degrees = degrees;
      const double t = -std::tan(degrees / 180.0 * pi);
      terrain.profile.x = {-2e4, 2e4};
      terrain.profile.z = {-2e4 * t, 2e4 * t};
      if (kind == egm::construction_kind::exact) {
        const egm::study_result a = egm::analyse_study(slope, 0), b = egm::analyse_study(terrain, 0);
        for (std::size_t k = 0; k < a.exposure.size(); ++k) {
          for (std::size_t i = 0; i < a.current.size(); ++i) {
            EXPECT_NEAR(a.exposure[k][i], b.exposure[k][i], 1e-11 * (1.0 + b.exposure[k][i]))
                << degrees << ", " << k << ", " << i;
          }
        }
        EXPECT_NEAR(a.sfr.total, b.sfr.total, 1e-11 * b.sfr.total) << degrees;
        continue;
      }
      slope.spacing_m = terrain.spacing_m = 0.1;
      const double theta = (degrees > 0.0 ? 180.0 - degrees : -degrees) / 180.0 * pi;
      for (double current = 5.0; current <= 105.0; current += 10.0) {
        const egm::study_cell a = egm::study_cell_runs(slope, current, theta);
        const egm::study_cell b = egm::study_cell_runs(terrain, current, theta);
        for (std::size_t k = 0; k < a.width.size(); ++k) {
          EXPECT_NEAR(a.width[k], b.width[k], 2.0 * slope.spacing_m / std::sin(theta))
              << degrees << ", " << current << " kA, " << k;
        }
        EXPECT_GT(a.width[0], 10.0) << degrees << ", " << current << " kA";
      }
    }
  }
}

// Level ground and vertical strokes weigh their lines as before, to the
// bit: the width in the air per metre of the ground line is 1 when the
// strokes turn with the ground, and from the true vertical on level ground,
// for every angle of the grids, and cos(slope) for vertical strokes, the
// form the sloping ground's width was made horizontal by. And the SFRs of
// the shield wire over a phase that the former weighting gave (egmshield-
// report's JSON, shortest round trip): vertical strokes over slopes of 10
// and -10 degrees and over a 20 degree hillside profile (the example's,
// points at +-200 m), egmshield's angles on level ground, both
// constructions.
TEST(AnalyseStudy, LevelGroundAndVerticalStrokesKeepTheirBits) {
  egm::study s = shield_over_phase();
  for (const egm::angle_model angles : {egm::angle_model{}, egm::angle_model{egm::angle_kind::cos_power, 3.0, 0.7}}) {
    for (const egm::stroke_angle &angle : egm::angle_grid(angles)) {
      s.slope_mode = egm::slope_treatment::vertical;
      s.slope_degrees = 0.0;
      EXPECT_SAME_BITS(egm::air_width(s, angle.theta), 1.0) << angle.theta;
      s.slope_mode = egm::slope_treatment::rotate;
      s.slope_degrees = 17.0;
      EXPECT_SAME_BITS(egm::air_width(s, angle.theta), 1.0) << angle.theta;
    }
  }
  s.slope_mode = egm::slope_treatment::vertical;
  for (int degrees = -89; degrees <= 89; ++degrees) {
    s.slope_degrees = degrees;
    EXPECT_SAME_BITS(egm::air_width(s, pi / 2.0), std::cos(degrees / 180.0 * pi)) << degrees;
  }
  struct Case {
    egm::construction_kind kind;
    double slope;
    bool profile, vertical;
    double sfr;
  };
  const egm::construction_kind sweep = egm::construction_kind::sweep, exact = egm::construction_kind::exact;
  for (const Case &c : {Case{sweep, 10.0, false, true, 0.020339079292474402},
                        Case{exact, 10.0, false, true, 0.019530271994880104},
                        Case{sweep, -10.0, false, true, 0.4527675737699419},
                        Case{exact, -10.0, false, true, 0.4603016478020695},
                        Case{sweep, 0.0, true, true, 1.2783150239749395},
                        Case{exact, 0.0, true, true, 1.2894462063182304},
                        Case{sweep, 0.0, false, false, 0.1333891625549087},
                        Case{exact, 0.0, false, false, 0.1332573641378565}}) {
    egm::study t = shield_over_phase();
    t.construction = c.kind;
    t.slope_mode = egm::slope_treatment::vertical;
    t.slope_degrees = c.slope;
    if (c.profile) {
      t.profile.x = {-200.0, 200.0};
      t.profile.z = {-72.794, 72.794};
    }
    if (c.vertical) {
      t.angles.kind = egm::angle_kind::vertical;
    }
    EXPECT_SAME_BITS(egm::analyse_study(t, 1).sfr.total, c.sfr) << c.slope << (c.profile ? ", profile" : "");
  }
}

}  // namespace

namespace {

// A shield wire at 30 m (radius 5.5 mm by default), phase A at (-4, 22) with
// its own 1500 kV and phase B at (4, 22) with the study's 1200 kV, Ng 4.
egm::study backflash_study() {
  egm::study s;
  s.conductors = {{"S", egm::conductor_role::shield, "", 0.0, 30.0},
                  {"A", egm::conductor_role::phase, "left", -4.0, 22.0, 0.0152, egm::not_given, 1500.0},
                  {"B", egm::conductor_role::phase, "right", 4.0, 22.0, 0.0152}};
  s.groups = {"left", "right"};
  s.cfo_kV = 1200.0;
  s.ground_flash_density = 4.0;
  s.count = 20;
  s.backflash.given = true;
  s.backflash.footing_ohm = 20.0;
  s.backflash.soil_resistivity_ohm_m = 400.0;
  s.span_m = 350.0;
  return s;
}

}  // namespace

// The study's backflashover figures against the same method worked at 40
// digits with mpmath apart from the code (corona radius by bisection, the
// footing resistance iterated 2000 times): A's Z_g 414.95570310850002,
// C_p 0.25494484096974400, I_c 228.95608406322158 kA; B's 425.91267461605507,
// 0.24838616468470080, 160.69844236196417 kA; N_L = 4 * 28 * 30^0.6 / 10 =
// 86.196727016132080, BFR = 0.6 N_L / (1 + (160.698.../31)^2.8) =
// 0.51087048584193561. B flashes first; each group's I_c is its one phase's.
TEST(AnalyseStudy, BackflashFigures) {
  const egm::study s = backflash_study();
  const egm::study_result r = egm::analyse_study(s, 1);
  const egm::study_backflash &b = r.backflash;
  EXPECT_NEAR(b.strokes_to_line, 86.196727016132080, 1e-11);
  EXPECT_TRUE(std::isnan(b.shield_impedance[0]) && std::isnan(b.coupling[0]) &&
              std::isnan(b.backflash_critical.conductor[0]));
  EXPECT_NEAR(b.shield_impedance[1], 414.95570310850002, 1e-9);
  EXPECT_NEAR(b.coupling[1], 0.25494484096974400, 1e-13);
  EXPECT_NEAR(b.backflash_critical.conductor[1], 228.95608406322158, 1e-8);
  EXPECT_NEAR(b.shield_impedance[2], 425.91267461605507, 1e-9);
  EXPECT_NEAR(b.coupling[2], 0.24838616468470080, 1e-13);
  EXPECT_NEAR(b.backflash_critical.conductor[2], 160.69844236196417, 1e-8);
  EXPECT_EQ(b.first_phase, 2);
  EXPECT_SAME_BITS(b.backflash_critical.group[0], b.backflash_critical.conductor[1]);
  EXPECT_SAME_BITS(b.backflash_critical.group[1], b.backflash_critical.conductor[2]);
  EXPECT_SAME_BITS(b.backflash_critical.total, b.backflash_critical.conductor[2]);
  EXPECT_NEAR(b.bfr, 0.51087048584193561, 1e-12);
  EXPECT_SAME_BITS(b.tfr, r.sffor.total + b.bfr);
  // Each phase's record holds its backflashover I_c, the shield wire's none;
  // its shielding-failure I_c stays 2 CFO / Z (B: 2 * 1200 / (60 ln(44 /
  // 0.0152)) = 5.018411620663341 kA at 40 digits).
  ASSERT_EQ(r.phases.size(), 3U);
  EXPECT_TRUE(std::isnan(r.phases[0].backflash_critical_kA));
  EXPECT_SAME_BITS(r.phases[1].backflash_critical_kA, b.backflash_critical.conductor[1]);
  EXPECT_SAME_BITS(r.phases[2].backflash_critical_kA, b.backflash_critical.conductor[2]);
  EXPECT_NEAR(r.phases[2].shielding_failure_critical_kA, 5.018411620663341163662562, 4e-15);

  // The backflashover changes no other figure: the same study without it.
  egm::study without = s;
  without.backflash = egm::backflash_settings{};
  const egm::study_result w = egm::analyse_study(without, 1);
  EXPECT_SAME_BITS(w.sffor.total, r.sffor.total);
  EXPECT_SAME_BITS(w.rate[0], r.rate[0]);
}

// Not available is NaN, never 0: no [backflash], no shield wire, no footing
// resistance.
TEST(AnalyseStudy, BackflashNotAvailable) {
  egm::study none = backflash_study();
  none.backflash = egm::backflash_settings{};
  egm::study bare = backflash_study();
  bare.conductors.erase(bare.conductors.begin());
  egm::study no_footing = backflash_study();
  no_footing.backflash.footing_ohm = egm::not_given;
  for (const egm::study &s : {none, bare, no_footing}) {
    const egm::study_backflash b = egm::analyse_study(s, 1).backflash;
    EXPECT_EQ(b.first_phase, -1);
    for (double v : {b.strokes_to_line, b.bfr, b.tfr, b.backflash_critical.total}) {
      EXPECT_TRUE(std::isnan(v));
    }
    ASSERT_EQ(b.coupling.size(), s.conductors.size());
    for (std::size_t k = 0; k < s.conductors.size(); ++k) {
      EXPECT_TRUE(std::isnan(b.coupling[k]) && std::isnan(b.backflash_critical.conductor[k]));
    }
  }
}

// Heights above the tower's foot, objects off the tower: the same tower on
// a level profile 5 m up (every height 5 m more, the sums exact) and with a
// mast beside it has the same backflashover figures, to the bit.
TEST(AnalyseStudy, BackflashAboveTheFootWithoutObjects) {
  const egm::study s = backflash_study();
  egm::study raised = s;
  raised.profile.x = {-100.0, 100.0};
  raised.profile.z = {5.0, 5.0};
  for (egm::study_conductor &c : raised.conductors) {
    c.y += 5.0;
  }
  egm::study_conductor mast;
  mast.name = "mast";
  mast.role = egm::conductor_role::object;
  mast.x = 40.0;
  mast.y = 35.0;
  raised.conductors.push_back(mast);
  const egm::study_backflash a = egm::analyse_study(s, 1).backflash;
  const egm::study_backflash b = egm::analyse_study(raised, 1).backflash;
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    EXPECT_SAME_BITS(b.coupling[k], a.coupling[k]) << k;
    EXPECT_SAME_BITS(b.backflash_critical.conductor[k], a.backflash_critical.conductor[k]) << k;
  }
  EXPECT_TRUE(std::isnan(b.coupling[3]));
  EXPECT_SAME_BITS(b.strokes_to_line, a.strokes_to_line);
  EXPECT_SAME_BITS(b.bfr, a.bfr);
}

// Each shield wire's radius: its own, else [backflash] shield_radius_m, else
// 5.5 mm; a wire's own radius is never another's. S has none, T 7 mm.
TEST(AnalyseStudy, BackflashShieldRadius) {
  struct radius_case {
    const char *name;
    double section_m;
    double s_m, t_m;
  };
  const radius_case cases[] = {
      {"no section radius", egm::not_given, 0.0055, 0.007},
      {"a section radius", 0.009, 0.009, 0.007},
  };
  for (const radius_case &c : cases) {
    SCOPED_TRACE(c.name);
    egm::study s = backflash_study();
    s.conductors.push_back({"T", egm::conductor_role::shield, "", 2.0, 30.0, 0.007});
    s.backflash.shield_radius_m = c.section_m;
    const egm::backflash_input in = egm::backflash_input_of(s);
    ASSERT_EQ(in.shields.size(), 2u);
    EXPECT_EQ(in.shields[0].radius_m, c.s_m);
    EXPECT_EQ(in.shields[1].radius_m, c.t_m);
  }
}

// An object beside the line takes strokes as a shield wire does and is no
// phase: the same tower with the object made a second shield wire has the
// same bits in every conductor's exposure, SFR and I_m and in every group and
// total figure (the shield wires' spread, which only the share rates use, is
// all that differs). Egmshield's model gives shield and phase different
// radii, so an object taken at the phase distance, or counted in a group or
// in all phases, would show. Both constructions.
TEST(AnalyseStudy, AnObjectTakesStrokesAsAShieldWireAndCountsInNoPhaseFigure) {
  for (const egm::construction_kind kind : {egm::construction_kind::sweep, egm::construction_kind::exact}) {
    egm::study s = two_wires(egm::distance_kind::egmshield, 30.0, 20.0, 6.0, 0.5);
    s.construction = kind;
    s.angles.kind = egm::angle_kind::cos_power;
    s.angles.step_degrees = 15.0;
    s.cfo_kV = 600.0;
    egm::study_conductor object;
    object.name = "mast";
    object.role = egm::conductor_role::object;
    object.x = 24.0;
    object.y = 18.0;
    s.conductors.push_back(object);
    egm::study as_shield = s;
    as_shield.conductors[2].role = egm::conductor_role::shield;
    const egm::study_result r = egm::analyse_study(s, 0);
    const egm::study_result e = egm::analyse_study(as_shield, 0);
    ASSERT_GT(r.sfr.conductor[2], 0.0);  // the object takes strokes
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_SAME_BITS(r.sfr.conductor[k], e.sfr.conductor[k]) << k;
      EXPECT_SAME_BITS(r.max_current.conductor[k], e.max_current.conductor[k]) << k;
      for (std::size_t i = 0; i < r.current.size(); ++i) {
        EXPECT_SAME_BITS(r.exposure[k][i], e.exposure[k][i]) << k << ", " << i;
      }
    }
    EXPECT_SAME_BITS(r.sfr.total, e.sfr.total);
    EXPECT_SAME_BITS(r.sfr.group[0], e.sfr.group[0]);
    EXPECT_SAME_BITS(r.sffor.total, e.sffor.total);
    EXPECT_SAME_BITS(r.max_current.total, e.max_current.total);
    EXPECT_SAME_BITS(r.sfr.total, r.sfr.conductor[1]);  // the phase alone
    for (std::size_t i = 0; i < r.current.size(); ++i) {
      EXPECT_SAME_BITS(r.total_exposure[i], r.exposure[1][i]) << i;
      EXPECT_SAME_BITS(r.share[0][i], e.share[0][i]) << i;
    }
  }
}
