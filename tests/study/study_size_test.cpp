// What a study will take, said before it starts (estimate_study,
// check_study_size), and an analysis over a dense profile counting and
// stopping in its preparation. The estimates are held to measurements of
// the analyses themselves and to hand counts of the structures they hold.
#include "study/analyse_study.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "io/load_inputs.h"
#include "fourteen_conductor/fourteen_conductor_study.h"
#include "tests/support/bits.h"
#include "tests/support/terrain_fixtures.h"

namespace {

using egm::conductor_role;
using egm_test::wire;

// A zigzag of points 1 m apart from x = -5000 m, at 0 and depth m by turns,
// under the 138 kV tower of examples/hillside.toml raised by depth (shield
// wire 32 m, phases 24 m and 28 m above the teeth), ieee-1243, egmshield's
// 179 angles, currents from 2 kA in steps of 0.25 kA.
egm::study zigzag_study(std::size_t points, double depth, int currents) {
  egm::study s;
  s.conductors = {wire("S", conductor_role::shield, 0.0, depth + 32.0),
                  wire("A", conductor_role::phase, -3.0, depth + 24.0),
                  wire("B", conductor_role::phase, 3.0, depth + 24.0),
                  wire("C", conductor_role::phase, 2.0, depth + 28.0)};
  s.groups = {"phases"};
  s.distance_model.kind = egm::distance_kind::ieee_1243;
  s.spacing_m = 0.01;
  s.lowest_kA = 2.0;
  s.step_kA = 0.25;
  s.count = currents;
  for (std::size_t i = 0; i < points; ++i) {
    s.profile.x.push_back(-5000.0 + static_cast<double>(i));
    s.profile.z.push_back(i % 2 == 0 ? 0.0 : depth);
  }
  return s;
}

// A phase at (-12, 30) m beside a shield wire at (0, 32) m, egmshield's
// laws and angles, currents from 5 kA in steps of 1 kA, lines spacing m
// apart: still exposed at 105 kA, clear from some 6,000 kA on.
egm::study side_study(int currents, double spacing) {
  egm::study s = egm::study_of_inputs(egm::default_inputs());
  s.conductors = {wire("S", conductor_role::shield, 0.0, 32.0), wire("A", conductor_role::phase, -12.0, 30.0)};
  s.groups = {"phases"};
  s.lowest_kA = 5.0;
  s.step_kA = 1.0;
  s.count = currents;
  s.spacing_m = spacing;
  return s;
}

// The time over a profile of 2,000 points from -1000 m to 1000 m under the
// tower of examples/hillside.toml without its trees, ieee-1243, 160
// currents from 2 kA in steps of 0.25 kA, lines 1 cm apart: a slope rising
// at tan 20 degrees, a ridge falling from the tower at the same steepness
// to both sides, and a valley rising from it so; measured with --threads 1
// on the shared development machine: the slope 52 s, the ridge 51 s, the
// valley 25 s (12 s of each the capture surfaces). The ground falling
// below the tower costs, not the profile's end-to-end slope: that, 0, put
// the ridge at 41 s, a ridge and a slope of one cost 3 times apart; the
// profile's rise and fall put the valley at 94 s. Each is held to its
// measurement within a factor of 2.
TEST(StudySize, GroundFallingBelowTheTowerCostsAsASlope) {
  const auto profiled = [](double (*height)(double)) {
    egm::study s = zigzag_study(0, 0.0, 160);
    for (int i = 0; i < 2000; ++i) {
      const double x = -1000.0 + 2000.0 * i / 1999.0;
      s.profile.x.push_back(x);
      s.profile.z.push_back(height(x));
    }
    return s;
  };
  const struct {
    const char *name;
    double (*height)(double);
    double measured;  // s
  } rows[] = {
      {"slope", [](double x) { return 0.36397 * x; }, 52.0},
      {"ridge", [](double x) { return -0.36397 * std::fabs(x); }, 51.0},
      {"valley", [](double x) { return 0.36397 * std::fabs(x); }, 25.0},
  };
  for (const auto &c : rows) {
    const double estimate = egm::estimate_study(profiled(c.height)).seconds;
    EXPECT_GE(estimate, c.measured / 2.0) << c.name;
    EXPECT_LE(estimate, c.measured * 2.0) << c.name;
  }
}

// The memory of a dense profile, up front. Every current holds the capture
// surface of each of its constructions (two here: ieee-1243 credits each
// phase height from its own), at most 2 n + 1 pieces of 80 bytes for n
// points: for the 10,000-point zigzag 3.2 MB a current by hand. Measured
// (GNU time, resident peak of egmshield-report on the 20 m zigzag): 44.1 MB
// at 2 currents, 82.6 MB at 16, so 38.5 MB for 14 more currents; the
// estimate's growth is held to that within a factor of 1.5 either way. At
// 10,000 currents the surfaces alone are some 32 GB by the same count,
// refused before the analysis starts, naming the profile and what to change.
TEST(StudySize, DenseProfileMemoryUpFront) {
  const double grown = egm::estimate_study(zigzag_study(10000, 20.0, 16)).profile_bytes -
                       egm::estimate_study(zigzag_study(10000, 20.0, 2)).profile_bytes;
  EXPECT_GE(grown / 38.5e6, 1.0 / 1.5);
  EXPECT_LE(grown / 38.5e6, 1.5);
  const struct {
    double depth;
    int currents;
    bool refused;
  } rows[] = {
      {20.0, 160, false},
      {200.0, 160, false},
      {20.0, 10000, true},
  };
  for (const auto &c : rows) {
    const egm::study s = zigzag_study(10000, c.depth, c.currents);
    std::string warning;
    const std::string refusal = egm::check_study_size(s, warning);
    EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
    if (c.refused) {
      EXPECT_GE(egm::estimate_study(s).profile_bytes, 32e9 / 1.5);
      EXPECT_NE(refusal.find("a ground profile of 10000 points"), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("fewer profile points"), std::string::npos) << refusal;
    }
  }
}

// The time, said before the study starts when it passes a minute on one
// thread, with what takes it. Measured on one thread of this machine: the
// built-in tower 0.14 s (no word); circles of r = I^2 m at lines 1 cm
// apart, 3 conductors, 179 angles: 2 currents took 9.1 s at 40 kA, 13.9 s
// at 60 kA and 24 s at 80 kA, their lines decided one by one (the circles
// reach below -1000 m from 32 kA on), so the 60 currents from 5 kA take
// some 4 to 6 minutes; the 3 m zigzag of 10,000 points at 160 currents
// took 129 s of processor time, most of it the capture surfaces of its 320
// constructions (0.03 s to 1.8 s each, growing with rho). A phase at
// (-12, 30) m beside a shield wire at (0, 32) m, egmshield's laws and
// angles: over 3,000 currents from 5 kA it took 174 s, nearly all in the
// cells above some 1,250 kA, whose circles reach below -1000 m and rise
// well above the ground distance (beta 0.77): their lines decided one by
// one; over the default 101 currents at lines 2 cm apart it took 9.5 s,
// 9.4 s of it the search beyond the grid (6 currents from 210 kA to
// 6720 kA), so at 2 mm some 95 s, most of it that search.
TEST(StudySize, LongRunSaidBeforeItStarts) {
  egm::study law = egm::study_of_inputs(egm::default_inputs());
  law.conductors = {wire("S", conductor_role::shield, 0.0, 32.0), wire("A", conductor_role::phase, -3.0, 24.0),
                    wire("B", conductor_role::phase, 3.0, 24.0)};
  law.groups = {"phases"};
  law.distance_model.kind = egm::distance_kind::table;
  law.distance_model.shield = {1.0, 2.0};
  law.distance_model.phase = {1.0, 2.0};
  law.distance_model.ground_factor = 1.0;
  law.spacing_m = 0.01;
  law.lowest_kA = 5.0;
  law.step_kA = 1.0;
  law.count = 60;
  const struct {
    const char *name;
    egm::study s;
    const char *said;      // "" for no word
    const char *not_said;  // the other cause, not named
  } rows[] = {
      {"built-in", egm::study_of_inputs(egm::default_inputs()), "", ""},
      {"circles of I^2 m", law, "their stroke lines decided one by one", "preparing"},
      {"3 m zigzag", zigzag_study(10000, 3.0, 160), "most of it preparing the ground profile of 10000 points",
       "one by one"},
      {"phase at (-12, 30), 3000 currents", side_study(3000, 1.0), "their stroke lines decided one by one",
       "following a phase"},
      {"phase at (-12, 30), lines 2 mm apart", side_study(101, 0.002),
       "most of it following a phase still exposed at the grid's highest current", "one by one"},
  };
  for (const auto &c : rows) {
    std::string warning = "left from before";
    EXPECT_EQ(egm::check_study_size(c.s, warning), "") << c.name;
    if (std::string(c.said).empty()) {
      EXPECT_EQ(warning, "") << c.name;
      continue;
    }
    EXPECT_EQ(warning.rfind("this study will take about ", 0), 0U) << c.name << ": " << warning;
    EXPECT_NE(warning.find(c.said), std::string::npos) << c.name << ": " << warning;
    EXPECT_EQ(warning.find(c.not_said), std::string::npos) << c.name << ": " << warning;
  }
}

// The estimate counts the search beyond the grid: the cells of every
// current it is expected to try, 179 angles each, as many as the analysis
// then adds to its progress. By hand: the built-in tower's phases, exposed
// at 105 kA, clear at 210 kA (one current); the phase at (-12, 30) clear
// only at 6720 kA, 105 kA doubled six times (six currents), and those
// cells, with circles of up to 3 km, are most of the study's time (0.27 s
// of 0.32 s measured); on a grid of 9,998 and 10,000 kA it is shielded at
// the highest current, and nothing is searched.
TEST(StudySize, EstimateCountsTheSearchBeyondTheGrid) {
  egm::study clear = side_study(2, 1.0);
  clear.lowest_kA = 9998.0;
  clear.step_kA = 2.0;
  const struct {
    const char *name;
    egm::study s;
    double cells;
    bool most;  // most of the estimated time
  } rows[] = {
      {"built-in", egm::study_of_inputs(egm::default_inputs()), 179.0, false},
      {"phase at (-12, 30)", side_study(101, 1.0), 6.0 * 179.0, true},
      {"phase at (-12, 30), shielded at 10000 kA", clear, 0.0, false},
  };
  for (const auto &c : rows) {
    const egm::study_size z = egm::estimate_study(c.s);
    EXPECT_EQ(z.beyond_grid_cells, c.cells) << c.name;
    EXPECT_EQ(z.beyond_grid_seconds > 0.5 * z.seconds, c.most) << c.name;
    EXPECT_EQ(z.beyond_grid_seconds > 0.0, c.cells > 0.0) << c.name;
    egm::study_progress progress;
    egm::analyse_study(c.s, 0, nullptr, egm::line_decision::runs, &progress);
    EXPECT_EQ(static_cast<double>(progress.total.load()) - z.cells, c.cells) << c.name;
  }
}

// With the exact construction the estimate counts the search of I_m
// between two grid currents exactly where the analysis makes it: the phase
// at (-12, 30) over 5 kA and 10,000 kA, exposed at the first and clear at
// the second (the ceiling's search above), has its I_m at a current
// between them; over 5 kA and 105 kA it is exposed at both, beyond the
// grid; with stroke lines no current between grid currents is searched.
TEST(StudySize, EstimateCountsTheSearchOfTheMaximumCurrent) {
  using end = egm::exposure_end;
  const struct {
    egm::construction_kind construction;
    double step;
    end a;
    bool searched;
  } rows[] = {
      {egm::construction_kind::exact, 9995.0, end::at_current, true},
      {egm::construction_kind::exact, 100.0, end::beyond_grid, false},
      {egm::construction_kind::sweep, 9995.0, end::at_current, false},
  };
  for (const auto &c : rows) {
    egm::study s = side_study(2, 1.0);
    s.construction = c.construction;
    s.step_kA = c.step;
    const std::string what =
        std::string(c.construction == egm::construction_kind::exact ? "exact, step " : "sweep, step ") +
        std::to_string(c.step);
    EXPECT_EQ(egm::estimate_study(s).maximum_current_seconds > 0.0, c.searched) << what;
    const egm::study_result r = egm::analyse_study(s, 0);
    EXPECT_EQ(r.max_current_end.conductor[1], c.a) << what;
    EXPECT_EQ(r.max_current.conductor[1] != 10000.0 && c.a == end::at_current, c.searched) << what;
  }
}

// Over a profile the progress counts the preparation too: every current's
// surfaces and every angle's landing table at least a step each beyond the
// 160 cells of the vertical angle, all counted by the end, and counting
// changes no bit.
TEST(StudySize, ProgressCountsThePreparation) {
  egm::study s = zigzag_study(200, 3.0, 160);
  s.angles.kind = egm::angle_kind::vertical;
  const egm::study_result plain = egm::analyse_study(s, 2);
  egm::study_progress progress;
  const egm::study_result counted = egm::analyse_study(s, 2, nullptr, egm::line_decision::runs, &progress);
  EXPECT_GE(progress.total.load(), 160 + 160 + 1);
  EXPECT_EQ(progress.done.load(), progress.total.load());
  EXPECT_SAME_BITS(counted.sfr.total, plain.sfr.total);
  EXPECT_SAME_BITS(counted.rate[0], plain.rate[0]);
}

// A stop asked for from another thread during the preparation of a
// 10,000-point zigzag is seen before the preparation ends: at its first
// step (a landing table) and half-way (among the capture surfaces). Once
// asked, at most the pieces under way finish (an angle's table, or one
// surface per thread, each under 4% of the preparation: the surface's
// cost grows with rho, 13 m to 42 m over the 40 currents), never a fifth
// of it, and the result has no figures.
TEST(StudySize, StopDuringThePreparationIsSeenAtOnce) {
  const egm::study s = zigzag_study(10000, 3.0, 40);
  const long long cells = 40LL * 179;
  for (const double at : {0.0, 0.5}) {
    std::atomic<bool> cancel{false};
    egm::study_progress progress;
    egm::study_result r;
    std::thread work([&] { r = egm::analyse_study(s, 2, &cancel, egm::line_decision::runs, &progress); });
    while (progress.total.load() == 0 ||
           static_cast<double>(progress.done.load()) <= at * static_cast<double>(progress.total.load() - cells)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cancel.store(true);
    const long long asked = progress.done.load();
    work.join();
    const long long preparation = progress.total.load() - cells;
    EXPECT_LT(progress.done.load(), preparation) << at;
    EXPECT_LT(progress.done.load() - asked, preparation / 5) << at;
    EXPECT_TRUE(r.rate.empty()) << at;
  }
}

}  // namespace
