// Route files: the header and value checks, and what each override does to
// a study (values worked out by hand).
#include "route/route_files.h"
#include "route/route_study.h"
#include "route/route_files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "route/route_files.h"
#include "tests/support/bits.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Route, HeaderAndValues) {
  egm_test::temp_dir dir;
  const auto read = [&](const std::string &text, std::vector<egm::route_tower> &towers,
                        std::string &error) {
    dir.write("sub/route.csv", text);
    return egm::read_route(dir.path() + "/sub/route.csv", towers, error);
  };
  std::vector<egm::route_tower> towers;
  std::string error;
  EXPECT_FALSE(read("tower,study,colour\n", towers, error));
  EXPECT_EQ(error, "line 1: unknown column \"colour\"");
  EXPECT_FALSE(read("tower,slope_degrees\n", towers, error));
  EXPECT_EQ(error, "line 1: the header needs the columns tower and study");
  EXPECT_FALSE(read("", towers, error));

  ASSERT_TRUE(read("tower,study,slope_degrees,span_m,shield_sag_m\n"
                   "T1,a.toml,5,300,\n"
                   "T2,a.toml,steep,,\n"
                   "T3,,0,,\n"
                   "T4,a.toml,95,,\n"
                   "T5,a.toml,0,0,\n"
                   "\"T,6\",/abs/b.toml,,,1.5\n",
                   towers, error))
      << error;
  ASSERT_EQ(towers.size(), 6U);
  EXPECT_EQ(towers[0].error, "");
  EXPECT_EQ(towers[0].study_path, dir.path() + "/sub/a.toml");  // relative to the route's folder
  EXPECT_SAME_BITS(towers[0].overrides.slope_degrees, 5.0);
  EXPECT_SAME_BITS(towers[0].overrides.span_m, 300.0);
  EXPECT_TRUE(std::isnan(towers[0].overrides.shield_sag_m));
  EXPECT_EQ(towers[1].error,
            "slope_degrees: \"steep\" is not a decimal number (as 12.5, -3 or 1.25e3)");
  EXPECT_EQ(towers[2].error, "no study file");
  EXPECT_EQ(towers[3].error, "slope_degrees: 95 is outside [-89, 89]");
  EXPECT_EQ(towers[4].error, "span_m: 0 is outside (0, 1e+07]");
  EXPECT_EQ(towers[5].id, "T,6");
  EXPECT_EQ(towers[5].study_path, "/abs/b.toml");
  EXPECT_EQ(towers[5].line, 7);
}

// A duplicate column is the route's error; a duplicate or empty tower id is
// its row's error.
TEST(Route, DuplicateColumnsAndIds) {
  std::vector<egm::route_tower> towers;
  std::string error;
  for (const char *header : {"tower,study,study\n", "tower,study,span_m,span_m\n", "tower,tower,study\n"}) {
    EXPECT_FALSE(egm::read_route_text(header, "r.csv", towers, error)) << header;
    EXPECT_TRUE(error.rfind("line 1: the column \"", 0) == 0 && error.find("\" appears twice") != std::string::npos)
        << header << error;
  }
  ASSERT_TRUE(egm::read_route_text("tower,study\nT1,a.toml\nT2,a.toml\nT1,a.toml\n,a.toml\n", "r.csv",
                                   towers, error));
  ASSERT_EQ(towers.size(), 4U);
  EXPECT_EQ(towers[0].error, "");
  EXPECT_EQ(towers[1].error, "");
  EXPECT_EQ(towers[2].error, "tower id \"T1\" is also that of line 2");
  EXPECT_EQ(towers[3].error, "no tower id");
}

// Numbers in route cells: the one grammar of io/decimal_number.h, blanks
// around them passed over on both sides, and a cell of blanks alone no
// value, as an empty one. Values by hand; a refusal is in the grammar's
// words, a number out of range in the range's.
TEST(Route, NumbersOfTheOneGrammar) {
  const char *not_decimal = "is not a decimal number";
  const char *not_finite = "is not a finite number";
  const char *outside = "is outside (0, 100000]";
  const struct {
    const char *cell;
    double value;       // NaN: refused, or no value where words is ""
    const char *words;  // the refusal
  } cases[] = {
      {"100", 100.0, ""}, {" 100", 100.0, ""}, {"100 ", 100.0, ""}, {"\t100\t", 100.0, ""},
      {"+5", 5.0, ""}, {"1e2", 100.0, ""}, {"2.5E-1", 0.25, ""}, {"0.5", 0.5, ""},
      {"010", 10.0, ""}, {"1.", 1.0, ""}, {".5", 0.5, ""},
      {"-5.25", NAN, outside}, {"0", NAN, outside}, {"99999999999999999999", NAN, outside},
      {"1_000", NAN, not_decimal}, {"0x10", NAN, not_decimal}, {"0b1", NAN, not_decimal},
      {"0o7", NAN, not_decimal}, {"1e", NAN, not_decimal}, {"_1", NAN, not_decimal},
      {"1 0", NAN, not_decimal}, {" ", NAN, ""}, {" \t ", NAN, ""}, {"5kV", NAN, not_decimal},
      {"inf", NAN, not_finite}, {"nan", NAN, not_finite}, {"1e400", NAN, not_finite},
  };
  for (const auto &c : cases) {
    std::vector<egm::route_tower> towers;
    std::string error;
    ASSERT_TRUE(egm::read_route_text(std::string("tower,study,cfo_kV\nT1,a.toml,") + c.cell + "\n",
                                     "r.csv", towers, error))
        << error;
    ASSERT_EQ(towers.size(), 1U);
    if (std::isnan(c.value) && *c.words == '\0') {
      EXPECT_EQ(towers[0].error, "") << "[" << c.cell << "]";
      EXPECT_TRUE(std::isnan(towers[0].overrides.cfo_kV)) << "[" << c.cell << "]";
    } else if (std::isnan(c.value)) {
      EXPECT_NE(towers[0].error.find(c.words), std::string::npos)
          << "[" << c.cell << "]: " << towers[0].error;
      EXPECT_TRUE(std::isnan(towers[0].overrides.cfo_kV)) << "[" << c.cell << "]";
    } else {
      EXPECT_EQ(towers[0].error, "") << "[" << c.cell << "]";
      EXPECT_SAME_BITS(towers[0].overrides.cfo_kV, c.value) << "[" << c.cell << "]";
    }
  }
}

// A zero keeps its sign, as every number of the grammar: "-0" and "-0.0"
// are -0, "0" is 0.
TEST(Route, SignOfZeroKept) {
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text(
      "tower,study,slope_degrees\nT1,a.toml,-0\nT2,a.toml,-0.0\nT3,a.toml,0\n", "r.csv", towers,
      error));
  EXPECT_SAME_BITS(towers[0].overrides.slope_degrees, -0.0);
  EXPECT_SAME_BITS(towers[1].overrides.slope_degrees, -0.0);
  EXPECT_SAME_BITS(towers[2].overrides.slope_degrees, 0.0);
}

// Files that are no regular files: the route says why; a row's study that
// is one is that row's error, never an abort.
TEST(Route, InputsThatAreNoFiles) {
  egm_test::temp_dir dir;
  dir.make_dir("d.csv");
  dir.make_dir("d.toml");
  std::vector<egm::route_tower> towers;
  std::string error;
  for (const auto &[path, reason] : std::vector<std::pair<std::string, std::string>>{
           {dir.path() + "/d.csv", "cannot be read: is a directory"},
           {"/dev/zero", "cannot be read: is not a regular file"},
           {dir.path() + "/none.csv", "cannot be read: No such file or directory"}}) {
    EXPECT_FALSE(egm::read_route(path, towers, error)) << path;
    EXPECT_EQ(error, reason) << path;
  }
  ASSERT_TRUE(egm::read_route_text("tower,study\nT1,d.toml\nT2,/dev/urandom\n", dir.path() + "/r.csv",
                                   towers, error));
  // Keying reads neither: the same key twice, with no bytes of the device in it.
  EXPECT_EQ(egm::files_key(egm::study_files(towers[1].study_path)),
            egm::files_key(egm::study_files(towers[1].study_path)));
  EXPECT_EQ(egm::study_files(towers[0].study_path).size(), 1U);
  EXPECT_EQ(egm::compute_tower(towers[0], 1).status,
            "cannot open study file \"" + dir.path() + "/d.toml\": is a directory");
  EXPECT_EQ(egm::compute_tower(towers[1], 1).status,
            "cannot open study file \"/dev/urandom\": is not a regular file");
}

// A route's CFO or heights over a study that cannot take them: the row's
// error, as the study reader's for the same study.
TEST(Route, OverridesTheStudyCannotTake) {
  egm_test::temp_dir dir;
  dir.write("bare.toml", "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
                         "  { name = \"P\", role = \"phase\", x = 3, y = 25 }]\n");
  dir.write("thin.toml", "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
                         "  { name = \"P\", role = \"phase\", x = 3, y = 1.5, radius = 0.5 }]\n");
  dir.write("g.txt", "-4.6 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9 75.7 75.7 70.7 61.8 53.3 "
                     "70.7 61.8 53.3 44.4 35.9 27 44.4 35.9 27\n");
  dir.write("file.toml", "[tower]\ngeometry_file = \"g.txt\"\n");
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study,cfo_kV,height_offset_m\nT1,bare.toml,650,\n"
                                   "T2,file.toml,650,\nT3,thin.toml,,-1.2\nT4,bare.toml,,\n",
                                   dir.path() + "/r.csv", towers, error));
  const std::string needs = "has no radius: the critical current 2 CFO / Z needs the conductor radius (m)";
  EXPECT_EQ(egm::compute_tower(towers[0], 1).status, "cfo_kV: conductor \"P\" " + needs);
  EXPECT_EQ(egm::compute_tower(towers[1], 1).status, "cfo_kV: conductor \"3\" " + needs);
  EXPECT_NE(egm::compute_tower(towers[2], 1).status.find("conductor \"P\" would stand lower than its radius"),
            std::string::npos);
  EXPECT_EQ(egm::compute_tower(towers[3], 1).status, "ok");
}

// A route's towers computed once per distinct study and overrides: the
// same figures, to the bit, as each tower computed alone; a row error its
// error; with the cancel flag raised, nothing computed.
TEST(Route, ComputeRouteOncePerDistinctTower) {
  egm_test::temp_dir dir;
  dir.write("a.toml", "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
                      "  { name = \"P\", role = \"phase\", x = 3, y = 25 }]\n");
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study,slope_degrees\nT1,a.toml,\nT2,a.toml,5\n"
                                   "T3,a.toml,\nT4,a.toml,x\n",
                                   dir.path() + "/r.csv", towers, error));
  const egm::route_computations c =
      egm::distinct_computations(towers, egm::files_of_route(towers));
  EXPECT_EQ(c.of_tower, (std::vector<int>{0, 1, 0, -1}));
  EXPECT_EQ(c.first, (std::vector<std::size_t>{0, 1}));
  const std::vector<egm::tower_figures> figures = egm::compute_route(towers, 2);
  ASSERT_EQ(figures.size(), towers.size());
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const egm::tower_figures alone = egm::compute_tower(towers[i], 1);
    EXPECT_EQ(figures[i].status, alone.status) << i;
    ASSERT_EQ(figures[i].sfr.size(), alone.sfr.size()) << i;
    for (std::size_t g = 0; g < alone.sfr.size(); ++g) {
      EXPECT_SAME_BITS(figures[i].sfr[g], alone.sfr[g]);
      EXPECT_SAME_BITS(figures[i].sffor[g], alone.sffor[g]);
      EXPECT_SAME_BITS(figures[i].max_current[g], alone.max_current[g]);
      EXPECT_SAME_BITS(figures[i].rate[g], alone.rate[g]);
    }
  }
  EXPECT_EQ(figures[0].status, "ok");
  EXPECT_NE(figures[3].status, "ok");
  const std::atomic<bool> cancel{true};
  const std::vector<egm::tower_figures> none = egm::compute_route(towers, 1, &cancel);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(none[i].status, egm::cancelled_status) << i;
  }
  EXPECT_EQ(none[3].status, figures[3].status);
}

// Each override on a two-conductor study: heights raised by the offset and
// lowered by two thirds of the sag; slope, flash density and CFO replaced.
TEST(Route, Overrides) {
  egm::study s;
  egm::study_conductor shield, phase;
  shield.role = egm::conductor_role::shield;
  shield.y = 30.0;
  phase.y = 24.0;
  phase.cfo_kV = 500.0;
  phase.shielding_failure_critical_kA = 9.0;
  s.conductors = {shield, phase};
  const egm::study same = egm::apply_overrides(s, egm::route_overrides{});
  EXPECT_SAME_BITS(same.conductors[0].y, 30.0);
  EXPECT_SAME_BITS(same.conductors[1].cfo_kV, 500.0);
  const egm::route_overrides given{7.0, 5.5, 300.0, 650.0, 3.0, 1.5, 6.0};
  const egm::study used = egm::apply_overrides(s, given);
  EXPECT_SAME_BITS(used.slope_degrees, 7.0);
  EXPECT_SAME_BITS(used.ground_flash_density, 5.5);
  EXPECT_SAME_BITS(used.cfo_kV, 650.0);
  EXPECT_TRUE(std::isnan(used.conductors[1].cfo_kV));  // the route's CFO for every phase
  EXPECT_TRUE(std::isnan(used.conductors[1].shielding_failure_critical_kA));
  EXPECT_SAME_BITS(used.conductors[0].y, 32.0);  // 30 + 3 - (2/3) 1.5
  EXPECT_SAME_BITS(used.conductors[1].y, 23.0);  // 24 + 3 - (2/3) 6
  // An object beside the line is on no tower: neither raised nor sagged.
  egm::study_conductor mast;
  mast.role = egm::conductor_role::object;
  mast.y = 20.0;
  s.conductors = {mast};
  EXPECT_SAME_BITS(egm::apply_overrides(s, given).conductors[0].y, 20.0);
}

}  // namespace

namespace {

// A route's ground_profile column: the file relative to the route's
// folder reaches the tower's study in place of the study's ground (its
// points as written, the slope 0), and each fault is the row's error
// naming the column and the file.
TEST(Route, GroundProfileColumn) {
  egm_test::temp_dir dir;
  const std::string tower = "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
                            "  { name = \"P\", role = \"phase\", x = 3, y = 25 },\n"
                            "  { name = \"M\", role = \"object\", x = -20, y = 18 }]\n";
  dir.write("flat.toml", tower + "[site]\nslope_degrees = 5\n");
  dir.write("turned.toml", tower + "[model]\nslope_treatment = \"vertical\"\n[site]\nslope_degrees = 5\n");
  dir.write("hill.toml", tower + "[site]\nground_profile = [[-50, -10], [50, 10]]\n");
  dir.write("p/hill.csv", "x_m,z_m\n-50,-20\n0,0\n50,20\n");
  dir.write("p/high.csv", "x_m,z_m\n-50,0\n0,28\n50,0\n");
  dir.write("p/bad.csv", "x_m,z_m\n-50,0\n0,high\n");
  dir.write("p/one.csv", "x_m,z_m\n0,0\n");
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study,ground_profile,slope_degrees,height_offset_m\n"
                                   "T1,flat.toml,p/hill.csv,,\n"
                                   "T2,hill.toml,,,\n"
                                   "T3,flat.toml,p/missing.csv,,\n"
                                   "T4,flat.toml,p/bad.csv,,\n"
                                   "T5,flat.toml,p/one.csv,,\n"
                                   "T6,flat.toml,p/hill.csv,3,\n"
                                   "T7,hill.toml,,3,\n"
                                   "T8,flat.toml,p/high.csv,,\n"
                                   "T9,flat.toml,p/hill.csv,,-24\n"
                                   "T10,turned.toml,p/hill.csv,,\n",
                                   dir.path() + "/r.csv", towers, error))
      << error;
  EXPECT_EQ(towers[0].profile, "p/hill.csv");
  EXPECT_EQ(towers[0].profile_path, dir.path() + "/p/hill.csv");
  EXPECT_EQ(towers[1].profile_path, "");
  egm::study used;
  std::string status;
  std::vector<egm::study_problem> warnings;
  ASSERT_TRUE(egm::tower_study(towers[0], used, status, warnings)) << status;
  EXPECT_EQ(used.profile.x, (std::vector<double>{-50.0, 0.0, 50.0}));
  EXPECT_EQ(used.profile.z, (std::vector<double>{-20.0, 0.0, 20.0}));
  EXPECT_SAME_BITS(used.slope_degrees, 0.0);  // the row's profile replaces the study's slope
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(egm::tower_study(towers[1], used, status, warnings)) << status;
  EXPECT_EQ(used.profile.z, (std::vector<double>{-10.0, 10.0}));  // the study's own profile kept
  EXPECT_TRUE(warnings.empty());
  // Over the row's profile the study's slope treatment has nothing to turn.
  ASSERT_TRUE(egm::tower_study(towers[9], used, status, warnings)) << status;
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(warnings[0].kind, egm::problem_kind::setting_not_used);
  EXPECT_EQ(egm::warning_cell(warnings), "ground_profile: the study's model.slope_treatment = \"vertical\" is not used: "
                     "over a ground profile strokes come from the true vertical");
  const std::string file = "ground_profile: profile file \"" + dir.path() + "/p/";
  const struct {
    std::size_t row;
    std::string status;
  } faults[] = {
      {2, file + "missing.csv\": cannot be read: No such file or directory"},
      {3, file + "bad.csv\": line 3: z_m \"high\" is not a decimal number (as 12.5, -3 or 1.25e3)"},
      {4, file + "one.csv\": fewer than two points"},
      {5, "slope_degrees: the ground profile (ground_profile) gives the ground's slope itself"},
      {6, "slope_degrees: the study's ground profile gives the ground's slope itself"},
      // Under P (x = 3 m) the peak of 28 m at 0 falling to 0 at 50 m:
      // 28 - 28 (3 / 50) = 26.32 m, above P's 25 m (S at 30 m over 28 m
      // comes first and stands).
      {7, "conductor \"P\" would stand at or below the ground profile under it (26.32 m at x = 3 m)"},
      // 24 m lower, P stands at 1 m over 20 (3 / 50) = 1.2 m of hill.
      {8, "conductor \"P\" would stand at or below the ground profile under it (1.2 m at x = 3 m)"},
  };
  for (const auto &f : faults) {
    EXPECT_FALSE(egm::tower_study(towers[f.row], used, status, warnings)) << f.row;
    EXPECT_EQ(status, f.status) << f.row;
    EXPECT_EQ(egm::compute_tower(towers[f.row], 1).status, f.status) << f.row;
  }
}

// A row's profile is estimated with the study as used, before anything is
// computed: a zigzag of 10,000 points 1 m apart with 200 m teeth under
// 10,000 currents holds the capture surfaces of 20,000 constructions (two
// phase heights a current), each of some 20,001 pieces: over 4 GiB (a hand
// count, tests/study/study_size_test.cpp), the row's error; one of 3 m teeth under the 160 currents of the study is a
// long run (129 s of processor time measured), the row's warning, and
// route_seconds counts it above a minute; the study alone (no row profile,
// level ground) is neither.
TEST(Route, RowProfileEstimatedAsUsed) {
  egm_test::temp_dir dir;
  // The tower of examples/hillside.toml (without its trees) at 1 cm, with
  // its conductors raised over the deep teeth.
  for (const double raised : {0.0, 200.0}) {
    const auto y = [&](double h) { return std::to_string(h + raised); };
    const std::string count = raised == 0.0 ? "160" : "10000";
    dir.write("s" + std::to_string(static_cast<int>(raised)) + ".toml",
              "[tower]\nconductors = [{ role = \"shield\", x = 0, y = " + y(32) + " },\n"
              "  { role = \"phase\", group = \"lower\", x = -3, y = " + y(24) + " },\n"
              "  { role = \"phase\", group = \"lower\", x = 3, y = " + y(24) + " },\n"
              "  { role = \"phase\", group = \"upper\", x = 2, y = " + y(28) + " }]\n"
              "[model]\nstriking_distance = \"ieee-1243\"\nspacing_m = 0.01\n"
              "[currents]\nlowest_kA = 2\nstep_kA = 0.25\ncount = " + count + "\n");
  }
  for (const double depth : {3.0, 200.0}) {
    std::string csv = "x_m,z_m\n";
    for (int i = 0; i < 10000; ++i) {
      csv += std::to_string(i - 5000) + "," + (i % 2 == 0 ? "0" : std::to_string(static_cast<int>(depth))) + "\n";
    }
    dir.write("z" + std::to_string(static_cast<int>(depth)) + ".csv", csv);
  }
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study,ground_profile\nT1,s200.toml,z200.csv\nT2,s0.toml,z3.csv\nT3,s0.toml,\n",
                                   dir.path() + "/r.csv", towers, error))
      << error;
  const struct {
    std::size_t row;
    const char *status;   // found in the status ("" for a study made)
    const char *warning;  // found in the warning ("" for none)
  } rows[] = {
      {0, "the analysis would hold about", ""},
      {1, "", "this study will take about"},
      {2, "", ""},
  };
  for (const auto &c : rows) {
    egm::study used;
    std::string status;
    std::vector<egm::study_problem> warnings;
    const bool made = egm::tower_study(towers[c.row], used, status, warnings);
    const std::string warning = egm::warning_cell(warnings);
    EXPECT_EQ(made, std::string(c.status).empty()) << c.row << ": " << status;
    EXPECT_NE(status.find(c.status), std::string::npos) << c.row << ": " << status;
    EXPECT_EQ(warning.empty(), std::string(c.warning).empty()) << c.row << ": " << warning;
    EXPECT_NE(warning.find(c.warning), std::string::npos) << c.row << ": " << warning;
  }
  EXPECT_GT(egm::route_seconds(towers, {1}), egm::long_run_seconds);
  EXPECT_LT(egm::route_seconds(towers, {0, 2}), egm::long_run_seconds);
}

// A row's warnings are picked by their kind: the study file's estimate and
// its word on the backflashover give way to those of the study as used, in
// the words they have without the study file's name; its other warnings
// (a former name) stay as the study file says them. The study: the long
// run of tests/io/study_file_test.cpp (63 phases under ieee-1243 radii,
// 3.58e5 cells) with a CFO and a radius for each phase and [backflash]
// without footing_ohm, so that a row without one has no BFR and a row with
// one has it.
TEST(Route, WarningsPickedByKind) {
  egm_test::temp_dir dir;
  std::string text = "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 90 },\n";
  for (int k = 1; k < 64; ++k) {
    text += "  { role = \"phase\", x = " + std::to_string(k) + ", y = " + std::to_string(10 + k) +
            ", radius = 0.01 },\n";
  }
  dir.write("s.toml", text + "]\n[model]\nstriking_distance = \"ieee-1243\"\nangles = \"specified\"\n"
                             "[currents]\ncount = 2000\n[flashover]\ncfo_kV = 650\n[backflash]\n");
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study,footing_ohm\nT1,s.toml,\nT2,s.toml,10\n",
                                   dir.path() + "/r.csv", towers, error))
      << error;
  const std::string shown = "study file \"" + dir.path() + "/s.toml\"";
  const std::string former = shown + ", line 69: model.angles: \"specified\" is now called "
                                     "\"egmshield\"; read as that";
  const std::string unavailable = "[backflash] without footing_ohm: BFR and TFR not available (a "
                                  "route's footing_ohm column gives each tower's)";
  using kind = egm::problem_kind;
  const struct {
    std::size_t row;
    std::vector<kind> kinds;
    bool unavailable;  // the row's cell ends in the word on the backflashover
  } rows[] = {
      {0, {kind::former_name, kind::long_run, kind::backflash_unavailable}, true},
      {1, {kind::former_name, kind::long_run}, false},
  };
  for (const auto &c : rows) {
    egm::study used;
    std::string status;
    std::vector<egm::study_problem> warnings;
    ASSERT_TRUE(egm::tower_study(towers[c.row], used, status, warnings)) << status;
    ASSERT_EQ(warnings.size(), c.kinds.size()) << c.row;
    for (std::size_t w = 0; w < warnings.size(); ++w) {
      EXPECT_EQ(warnings[w].kind, c.kinds[w]) << c.row << ", " << w;
    }
    const std::string long_run = egm::problem_text(warnings[1]);
    EXPECT_EQ(long_run.rfind("this study will take about ", 0), 0U) << long_run;
    EXPECT_NE(long_run.find(" hours on one thread (less on several): 3.58e+05 current-angle cells of 64 "
                            "conductors, their stroke lines decided one by one"),
              std::string::npos)
        << long_run;
    EXPECT_EQ(egm::warning_cell(warnings),
              former + "; " + long_run + (c.unavailable ? "; " + unavailable : "")) << c.row;
  }
}

// The journal's key of a tower with a profile file holds the file's bytes:
// two rows naming the same bytes through one path are one computation, a
// row naming another path or the same path after its bytes changed is
// another; a row without a profile keys as before the column was there.
TEST(Route, GroundProfileKeysTheComputation) {
  egm_test::temp_dir dir;
  dir.write("a.toml", "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
                      "  { name = \"P\", role = \"phase\", x = 3, y = 25 }]\n");
  dir.write("h1.csv", "x_m,z_m\n-50,-5\n50,5\n");
  dir.write("h2.csv", "x_m,z_m\n-50,-5\n50,5\n");
  std::vector<egm::route_tower> towers, plain;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study,ground_profile\nT1,a.toml,h1.csv\nT2,a.toml,h2.csv\n"
                                   "T3,a.toml,h1.csv\nT4,a.toml,\n",
                                   dir.path() + "/r.csv", towers, error));
  ASSERT_TRUE(egm::read_route_text("tower,study\nT4,a.toml\n", dir.path() + "/r.csv", plain, error));
  const egm::study_file_lists files = egm::files_of_route(towers);
  const egm::route_computations before = egm::distinct_computations(towers, files);
  EXPECT_EQ(before.of_tower, (std::vector<int>{0, 1, 0, 2}));
  EXPECT_EQ(before.key[2], egm::distinct_computations(plain, files).key[0]);
  EXPECT_EQ(egm::tower_files(towers[0]),
            (std::vector<std::string>{dir.path() + "/a.toml", dir.path() + "/h1.csv"}));
  dir.write("h1.csv", "x_m,z_m\n-50,-6\n50,6\n");
  const egm::route_computations after = egm::distinct_computations(towers, files);
  EXPECT_NE(after.key[0], before.key[0]);
  EXPECT_EQ(after.key[1], before.key[1]);
  EXPECT_EQ(after.key[2], before.key[2]);
}

// A computed tower of span_m with all-phases SFR, SFFOR and I_m; a status
// other than "ok" for a failed one.
egm::tower_figures tower(double span_m, double sfr, double sffor, double max_current,
                         const char *status = "ok") {
  egm::tower_figures f;
  f.status = status;
  f.span_m = span_m;
  f.sfr = {sfr};
  f.sffor = {sffor};
  f.max_current = {max_current};
  f.rate = {0.0};
  return f;
}

}  // namespace

namespace {

// A shield wire at 30 m (5.5 mm), one phase at (4, 22) m of 1200 kV, Ng 4,
// soil of 400 ohm*m; the footing resistance is each tower's.
const char *const backflash_tower =
    "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
    "  { name = \"A\", role = \"phase\", x = 4, y = 22, radius = 0.0152 }]\n"
    "[currents]\ncount = 20\n[site]\nground_flash_density = 4\n[flashover]\ncfo_kV = 1200\n";

}  // namespace

// A route with footing resistances: each tower's BFR against the method
// worked at 40 digits with mpmath apart from the code (N_L = 4 * 28 *
// 30^0.6 / 10 = 86.196727016132080; spans of 350 m, so T_s = 350 / 300 us),
// and the line's totals worked by hand from them: T1 (20 ohm, 400 ohm*m)
// 0.51087048584193561, T2 (10 ohm) 0.18783385538871383, T4 (20 ohm,
// 1000 ohm*m) 1.1809491529565414 per 100 km and year; T3's study has no
// [backflash] and is left out of the BFR and TFR (3 towers, 1050 m):
// backflashovers per year (B1 + B2 + B4) * 350 / 1e5 = 0.0065787872296551678,
// BFR span-weighted (B1 + B2 + B4) / 3 = 0.62655116472906360.
TEST(Route, BackflashTowersAndLineTotals) {
  egm_test::temp_dir dir;
  dir.write("b.toml", std::string(backflash_tower) + "[backflash]\nsoil_resistivity_ohm_m = 400\n");
  dir.write("p.toml", backflash_tower);
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study,span_m,footing_ohm,soil_resistivity_ohm_m,shield_sag_m\n"
                                   "T1,b.toml,350,20,,\nT2,b.toml,350,10,,\nT3,p.toml,300,,,\n"
                                   "T4,b.toml,350,20,1000,\nT5,b.toml,350,0,,\nT6,b.toml,350,20,,15\n"
                                   "T7,b.toml,350,,,\nT8,p.toml,300,20,,\nT9,b.toml,1e-305,20,,\n",
                                   dir.path() + "/r.csv", towers, error))
      << error;
  EXPECT_EQ(towers[4].error, "footing_ohm: 0 is outside [0.01, 100000]");
  const std::vector<egm::tower_figures> f = egm::compute_route(towers, 1);
  const double bfr[] = {0.51087048584193561, 0.18783385538871383, egm::not_given, 1.1809491529565414};
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(f[i].status, "ok") << i;
    if (std::isnan(bfr[i])) {
      EXPECT_TRUE(std::isnan(f[i].bfr) && std::isnan(f[i].tfr) && std::isnan(f[i].footing_ohm));
      continue;
    }
    EXPECT_NEAR(f[i].bfr, bfr[i], 1e-11) << i;
    EXPECT_SAME_BITS(f[i].tfr, f[i].sffor[0] + f[i].bfr);
  }
  EXPECT_EQ(f[3].footing_ohm, 20.0);
  EXPECT_EQ(f[3].soil_resistivity_ohm_m, 1000.0);
  EXPECT_NEAR(f[0].backflash_critical_kA, 160.69844236196417, 1e-8);
  // The sag of 15 m brings the wire 10 m lower, to 20 m, below the phase
  // at 22 m: the row's column and the conductor's name are blamed, not the
  // study's key of the phase's height.
  EXPECT_EQ(f[5].status, "shield_sag_m: a sag of 15 m brings the lowest shield wire to 20 m, not "
                         "above conductor \"A\" at 22 m: the backflashover rate ([backflash]) needs "
                         "the shield wires above every phase");
  // A span so short that the method's numbers overflow (T_s = 3e-308 us,
  // 2.82 / tau beyond the doubles, then R_i 0 and I_c none) is the row's
  // span_m, not the power-frequency voltage of a study with none.
  EXPECT_EQ(f[8].status, "span_m: 1e-305 is outside [1, 1e+07] as the backflashover's span: "
                         "the critical current is no number: the span, footing resistance or soil "
                         "lie beyond the method's reach");
  // No footing resistance, or one for a study without [backflash]: computed,
  // without BFR, and said.
  EXPECT_EQ(f[6].status, "ok");
  EXPECT_TRUE(std::isnan(f[6].bfr));
  EXPECT_NE(f[6].warning.find("[backflash] without footing_ohm"), std::string::npos) << f[6].warning;
  EXPECT_EQ(f[0].warning, "");
  EXPECT_NE(f[7].warning.find("its study has none: BFR and TFR not available"), std::string::npos);

  const egm::line_summary s = egm::summarise(towers, f, 0.05, 1.0);
  EXPECT_EQ(s.bfr.towers, 3);
  EXPECT_EQ(s.bfr.length_m, 1050.0);
  EXPECT_EQ(s.bfr.lacking, (std::vector<std::size_t>{2, 6, 7}));
  EXPECT_NEAR(s.bfr.per_year, 0.0065787872296551678, 1e-13);
  EXPECT_NEAR(s.bfr.value, 0.62655116472906360, 1e-11);
  const double total = (f[0].tfr + f[1].tfr + f[3].tfr) * 350.0 / 1e5;
  EXPECT_NEAR(s.tfr.per_year, total, 1e-16);
  EXPECT_NEAR(s.tfr.value, total * 1e5 / 1050.0, 1e-13);
  // TFR above 1: T4 (BFR 1.18) alone of the three (T1's SFFOR is below 0.49).
  EXPECT_LT(f[0].sffor[0], 0.49);
  EXPECT_EQ(s.above_tfr_target, std::vector<std::size_t>{3});
}

// The line's figures over the towers that have them, by hand: SFFOR over
// T1 and T3 (spans 100 and 300 m: 0.1 * 100 / 1e5 + 0.3 * 300 / 1e5 =
// 1e-3 per year over 400 m, 0.25 per 100 km and year), I_m the highest of
// 5 and 7 kA; the failed T5 is in no list. With every tower having it, the
// figure is the former sum over all of them, to the bit.
TEST(Route, SummaryOverTheTowersThatHaveTheFigure) {
  const double none = std::nan("");
  std::vector<egm::route_tower> towers(5);
  for (std::size_t i = 0; i < towers.size(); ++i) {
    towers[i].id = "T" + std::to_string(i + 1);
  }
  const std::vector<egm::tower_figures> figures = {
      tower(100, 0.2, 0.1, 5), tower(200, 0.2, none, none), tower(300, 0.4, 0.3, 7),
      tower(400, 0.4, none, 6), tower(500, 1.0, 1.0, 1.0, "no study file")};
  const egm::line_summary s = egm::summarise(towers, figures, 0.05);
  EXPECT_EQ(s.computed, 4);
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(s.length_m, 1000.0);
  EXPECT_EQ(s.sffor.towers, 2);
  EXPECT_EQ(s.sffor.length_m, 400.0);
  EXPECT_EQ(s.sffor.lacking, (std::vector<std::size_t>{1, 3}));
  EXPECT_DOUBLE_EQ(s.sffor.per_year, 1e-3);
  EXPECT_DOUBLE_EQ(s.sffor.value, 0.25);
  EXPECT_EQ(s.sfr.towers, 4);
  EXPECT_TRUE(s.sfr.lacking.empty());
  EXPECT_DOUBLE_EQ(s.sfr.per_year, (0.2 * 300 + 0.4 * 700) / 1e5);
  EXPECT_EQ(s.max_current.value, 7.0);
  EXPECT_TRUE(std::isnan(s.max_current.per_year));
  EXPECT_EQ(s.max_current.lacking, (std::vector<std::size_t>{1}));
  EXPECT_EQ(s.above_target, (std::vector<std::size_t>{0, 2}));
  // No tower with insulation: no figure, every computed tower listed.
  const egm::line_summary bare =
      egm::summarise({towers[1], towers[3]}, {figures[1], figures[3]}, 0.05);
  EXPECT_TRUE(std::isnan(bare.sffor.value));
  EXPECT_TRUE(std::isnan(bare.sffor.per_year));
  EXPECT_EQ(bare.max_current.value, 6.0);
  EXPECT_EQ(bare.sffor.lacking, (std::vector<std::size_t>{0, 1}));
  // Every tower with the figure: the sum over all computed towers as it
  // was formed before, in route order.
  const std::vector<egm::tower_figures> all = {tower(320, 0.058087335820059913, 0.056, 12),
                                               tower(250, 0.0033505266731708606, 0.0027, 6.5),
                                               tower(350, 0.1, 0.09, 9)};
  const egm::line_summary full = egm::summarise({towers[0], towers[1], towers[2]}, all, 0.05);
  double failures = 0.0, length = 0.0;
  for (const egm::tower_figures &f : all) {
    length += f.span_m;
    failures += f.sfr[0] * f.span_m / 1e5;
  }
  EXPECT_SAME_BITS(full.sfr.per_year, failures);
  EXPECT_SAME_BITS(full.sfr.value, failures * 1e5 / length);
}

// A tower whose phase is still exposed at its grid's top says so in its
// row's warning (RESULTS.csv's column): the wire and phase of the closed
// form (Love, h = 12, y = 10, a = 1 m, vertical strokes: I_m = 2.8767 kA)
// over currents up to 2 kA, the doubled 4 kA clear of it. Its I_m cells are
// empty, as is the group of a phase straight under the wire (7 m lower,
// reached by no vertical stroke), whose I_m no current of the grid has.
TEST(Route, PhaseStillExposedAtTheGridsTopInTheWarning) {
  egm_test::temp_dir dir;
  dir.write("s.toml", "[tower]\nconductors = [\n"
                      "  { name = \"S\", role = \"shield\", x = 0, y = 12 },\n"
                      "  { name = \"A\", role = \"phase\", group = \"side\", x = 1, y = 10 },\n"
                      "  { name = \"U\", role = \"phase\", group = \"low\", x = 0, y = 5 }]\n"
                      "[model]\nstriking_distance = \"love\"\nangles = \"vertical\"\nconstruction = \"exact\"\n"
                      "[currents]\nlowest_kA = 1\nstep_kA = 0.5\ncount = 3\n");
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study\nT1,s.toml\n", dir.path() + "/r.csv", towers, error)) << error;
  const std::vector<egm::tower_figures> f = egm::compute_route(towers, 1);
  ASSERT_EQ(f[0].status, "ok");
  const std::vector<egm::result_cell> cells = egm::result_cells(towers[0], f[0], f[0].groups, false);
  const auto cell = [&](const std::string &name) {
    for (const egm::result_cell &c : cells) {
      if (c.name == name) {
        return c;
      }
    }
    ADD_FAILURE() << name;
    return egm::result_cell{};
  };
  EXPECT_EQ(cell("warning").text,
            "phase \"A\" is still exposed at 2 kA, the grid's highest current, so its I_m lies above the grid "
            "and its SFR and SFFOR leave out the currents above it: doubling the current, it takes no stroke "
            "at 4 kA, and a grid reaching 4 kA takes it in, such as [currents] count = 7 with lowest_kA = 1 "
            "and step_kA = 0.5");
  EXPECT_TRUE(std::isnan(cell("max_shielding_current_kA").number));
  EXPECT_TRUE(std::isnan(cell("max_shielding_current_kA.low").number));
  EXPECT_EQ(f[0].max_current_end,
            (std::vector<egm::exposure_end>{egm::exposure_end::beyond_grid, egm::exposure_end::beyond_grid,
                                            egm::exposure_end::shielded_on_grid}));
  EXPECT_EQ(cell("max_shielding_current_case").text, "above_grid");
  EXPECT_EQ(cell("max_shielding_current_case.side").text, "above_grid");
  EXPECT_EQ(cell("max_shielding_current_case.low").text, "shielded");
}

// The summary's lists of towers show the first 20 ids and "and N more":
// a route of 100,000 towers above both targets and lacking SFFOR and I_m
// (every other one shielded on its grid, the others above it) prints short
// lines, not 100,000 names each; a list of 20 is shown whole. One tower is
// "1 tower". The expected lines are spelled out here from the ids T1, T2,
// ... and the count.
TEST(Route, SummaryListsAreCutAndCountsAgree) {
  for (const std::size_t n : {std::size_t{1}, std::size_t{20}, std::size_t{21}, std::size_t{100000}}) {
    std::vector<egm::route_tower> towers(n);
    egm::line_summary s;
    s.computed = static_cast<int>(n);
    s.length_m = static_cast<double>(n);
    s.bfr.towers = s.tfr.towers = 1;  // the backflashover's lines shown
    for (std::size_t i = 0; i < n; ++i) {
      towers[i].id = "T" + std::to_string(i + 1);
      s.above_target.push_back(i);
      s.above_tfr_target.push_back(i);
      s.sffor.lacking.push_back(i);
      s.max_current.lacking.push_back(i);
      (i % 2 == 0 ? s.max_current_shielded : s.max_current_above_grid).push_back(i);
    }
    // The first 20 of the ids from T<first> in steps of step, of count.
    const auto list = [](std::size_t first, std::size_t step, std::size_t count) {
      std::string text;
      for (std::size_t k = 0; k < count && k < 20; ++k) {
        text += (k == 0 ? "" : ", ") + std::string("T") + std::to_string(first + k * step);
      }
      return text + (count > 20 ? " and " + std::to_string(count - 20) + " more" : "");
    };
    const std::string ids = list(1, 1, n), odd = list(1, 2, (n + 1) / 2), even = list(2, 2, n / 2);
    const std::string of = n == 1 ? "1 tower" : std::to_string(n) + " towers";
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    egm::write_summary(out, towers, s, 0.05);
    std::fclose(out);
    const std::string summary(text, size);
    std::free(text);
    // The line that starts with head, its newline left out.
    const auto line = [&](const std::string &head) {
      const std::size_t at = summary.find("\n" + head);
      return at == std::string::npos ? std::string()
                                     : summary.substr(at + 1, summary.find('\n', at + 1) - at - 1);
    };
    const auto ends_with = [](const std::string &whole, const std::string &end) {
      return whole.size() >= end.size() && whole.compare(whole.size() - end.size(), end.size(), end) == 0;
    };
    SCOPED_TRACE(n);
    EXPECT_EQ(summary.rfind("egmshield-line: " + of + " computed, 0 failed\n", 0), 0U) << summary;
    EXPECT_EQ(line("    SFFOR over").rfind("    SFFOR over 0 of " + of + " (", 0), 0U) << summary;
    EXPECT_TRUE(ends_with(line("    SFFOR over"), "; no insulation given for " + ids)) << summary;
    EXPECT_TRUE(ends_with(line("    I_m over"),
                          "; shielded at every current of the grid for " + odd +
                              (n == 1 ? std::string()
                                      : "; above the grid for " + even +
                                            " (still exposed at its highest current: the highest "
                                            "I_m is a lower bound)")))
        << summary;
    EXPECT_EQ(line("  I_m, highest"),
              n == 1 ? "  I_m, highest                          shielded at every current of the grid"
                     : "  I_m, highest                    above the grid at " + even)
        << summary;
    EXPECT_TRUE(ends_with(line("  towers above the target"), " " + std::to_string(n) + ": " + ids))
        << summary;
    EXPECT_TRUE(ends_with(line("  towers above the TFR target"), " " + std::to_string(n) + ": " + ids))
        << summary;
    EXPECT_LT(summary.size(), 3000U);
  }
}

// The span each tower stands for: its row's, else its study's [site]
// span_m, else the default 300 m; the same span is the backflashover's. T1
// and T2 stand for 350 m, by the row and by the study, and so have the BFR
// worked above with mpmath for 350 m (20 ohm, 400 ohm*m): to the bit the
// same; T3 and T5 take 300 m, T3's BFR that of a row giving 300 m; T4's row
// beats its study's. Lengths by hand: 350 + 350 + 300 + 200 + 300 m.
TEST(Route, SpanOfEachTower) {
  egm_test::temp_dir dir;
  const std::string plain = std::string(backflash_tower) + "[backflash]\nsoil_resistivity_ohm_m = 400\n";
  std::string spanned = plain;
  spanned.replace(spanned.find("ground_flash_density = 4\n"), 25, "ground_flash_density = 4\nspan_m = 350\n");
  dir.write("b.toml", plain);
  dir.write("s.toml", spanned);
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route_text("tower,study,span_m,footing_ohm\nT1,b.toml,350,20\n"
                                   "T2,s.toml,,20\nT3,b.toml,,20\nT4,s.toml,200,20\nT5,b.toml,,\n"
                                   "T6,b.toml,300,20\nT7,b.toml,0,20\n",
                                   dir.path() + "/r.csv", towers, error))
      << error;
  const std::vector<egm::tower_figures> f = egm::compute_route(towers, 1);
  const double span[] = {350.0, 350.0, 300.0, 200.0, 300.0, 300.0};
  for (std::size_t i = 0; i < 6; ++i) {
    ASSERT_EQ(f[i].status, "ok") << i;
    EXPECT_SAME_BITS(f[i].span_m, span[i]);
  }
  EXPECT_NEAR(f[0].bfr, 0.51087048584193561, 1e-11);
  EXPECT_SAME_BITS(f[1].bfr, f[0].bfr);
  EXPECT_SAME_BITS(f[2].bfr, f[5].bfr);
  EXPECT_NE(f[2].bfr, f[0].bfr);
  // The results show the span used; a failed row, the span it gave (none).
  const auto span_cell = [&](std::size_t i) {
    for (const egm::result_cell &c : egm::result_cells(towers[i], f[i], {}, false)) {
      if (c.name == "span_m") {
        return c.number;
      }
    }
    return -1.0;
  };
  EXPECT_SAME_BITS(span_cell(2), 300.0);
  EXPECT_TRUE(std::isnan(span_cell(6)));
  EXPECT_EQ(egm::summarise(towers, f, 0.05).length_m, 1800.0);
  // A route of one tower without span_m is as long as its study's span.
  EXPECT_EQ(egm::summarise({towers[1]}, {f[1]}, 0.05).length_m, 350.0);
  // The towers that took the default, the failed T7 not among them, named
  // once.
  const std::vector<std::size_t> without = egm::towers_without_span(towers, f);
  EXPECT_EQ(without, (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(egm::span_warning(towers, without),
            "towers T3, T5 give no span_m and their studies no [site] span_m: each stands for "
            "300 m of the line (the results' span_m)");
  EXPECT_EQ(egm::span_warning(towers, {2}),
            "tower T3 gives no span_m and its study no [site] span_m: it stands for 300 m of the "
            "line (the results' span_m)");
  EXPECT_EQ(egm::span_warning(towers, {}), "");
}

// The route's lines cut at the antimeridian as RFC 7946 section 3.1.9
// shows (170 E to 170 W: [[170, 45], [180, 45]] and [[-180, 45], [-170,
// 45]]), each crossing's latitude by hand, linear in longitude: 170 to 190
// (unwrapped) at 180 is halfway, so the latitude halfway from 40 to 50.
TEST(Route, LinesCutAtTheAntimeridian) {
  using line = std::vector<std::pair<double, double>>;
  const double none = std::nan("");
  const struct {
    const char *name;
    line towers;
    std::vector<line> parts;
  } cases[] = {
      {"no crossing; an unplaced tower passed over", {{10, 45}, {none, none}, {11, 46}},
       {{{10, 45}, {11, 46}}}},
      // A long step that does not cross keeps the longitude's bits (179.3
      // plus the step 0.1 - 179.3 would be 0.09999999999999432).
      {"a long step west", {{179.3, 0}, {0.1, 0}}, {{{179.3, 0}, {0.1, 0}}}},
      {"east across", {{170, 40}, {-170, 50}}, {{{170, 40}, {180, 45}}, {{-180, 45}, {-170, 50}}}},
      {"west across", {{-175, 0}, {175, 10}}, {{{-175, 0}, {-180, 5}}, {{180, 5}, {175, 10}}}},
      {"across and back",
       {{179, 0}, {-179, 0}, {179, 0}},
       {{{179, 0}, {180, 0}}, {{-180, 0}, {-179, 0}, {-180, 0}}, {{180, 0}, {179, 0}}}},
      // A tower on the antimeridian is written on the side it is reached
      // from; a part of one position is none.
      {"ending on it", {{179, 0}, {-180, 0}}, {{{179, 0}, {180, 0}}}},
      {"through a tower on it",
       {{179, 1}, {-180, 2}, {-179, 3}},
       {{{179, 1}, {180, 2}}, {{-180, 2}, {-179, 3}}}},
      {"starting on it", {{-180, 0}, {179, 0}}, {{{180, 0}, {179, 0}}}},
      {"one placed tower", {{10, 45}, {none, none}}, {}},
      // Half a turn is a step east of 180, not across.
      {"half a turn", {{-90, 0}, {90, 0}}, {{{-90, 0}, {90, 0}}}},
  };
  for (const auto &c : cases) {
    std::vector<egm::route_tower> towers;
    for (const auto &[longitude, latitude] : c.towers) {
      egm::route_tower t;
      t.longitude = longitude;
      t.latitude = latitude;
      towers.push_back(t);
    }
    const std::vector<std::vector<egm::route_position>> got = egm::route_lines(towers);
    ASSERT_EQ(got.size(), c.parts.size()) << c.name;
    for (std::size_t p = 0; p < got.size(); ++p) {
      ASSERT_EQ(got[p].size(), c.parts[p].size()) << c.name << " part " << p;
      for (std::size_t k = 0; k < got[p].size(); ++k) {
        EXPECT_SAME_BITS(got[p][k].longitude, c.parts[p][k].first) << c.name << " " << p << " " << k;
        EXPECT_SAME_BITS(got[p][k].latitude, c.parts[p][k].second) << c.name << " " << p << " " << k;
      }
    }
  }
}

namespace {

// A computed tower of the route plot's figures (per 100 km and year).
egm::tower_figures plotted(double sfr, double sffor, double bfr) {
  egm::tower_figures f = tower(300, sfr, sffor, 10);
  f.bfr = bfr;
  f.tfr = sffor + bfr;
  return f;
}

// The widest of the names at the size the plot writes them, as cairo
// measures them (sans-serif, 10 px).
double widest(const std::vector<egm::route_tower> &towers) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t *cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10.0);
  double w = 0.0;
  for (const egm::route_tower &t : towers) {
    cairo_text_extents_t e{};
    cairo_text_extents(cr, t.id.c_str(), &e);
    w = std::max(w, e.x_advance);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return w;
}

// The fonts' caches that measuring or drawing text filled, released as the
// programs release them at their end (else the leak checker counts them).
void release_font_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

std::vector<egm::route_tower> named_towers(std::size_t n) {
  std::vector<egm::route_tower> towers(n);
  for (std::size_t i = 0; i < n; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "T%04zu", i + 1);
    towers[i].id = id;
  }
  return towers;
}

}  // namespace

// A BFR ten times the SFFOR: the SFFOR keeps its panel's scale. By hand on
// 1200 x 600: the panels span y 64 to 263 and 291 to 490 ((490 - 64 - 28)
// / 2 = 199 px); the shielding scale rises to 1.1 x the SFR 0.2, so the
// SFFOR 0.1 stands 0.1 / 0.22 of its panel high (one scale for all, up to
// 1.1 x the TFR 1.1, would leave it 0.083, a few pixels); the SFFOR target
// 0.05 and the TFR target 1 (its scale up to 1.5 x 1, above 1.1 x 1.1) lie
// inside their panels.
TEST(Route, PlotKeepsTheSfforLegibleBesideATenTimesLargerBfr) {
  const std::vector<egm::route_tower> towers = named_towers(3);
  const std::vector<egm::tower_figures> f(3, plotted(0.2, 0.1, 1.0));
  const egm::route_plot_layout l = egm::route_plot_layout_of(towers, f, 0.05, 1.0, 1200, 600);
  ASSERT_TRUE(l.backflash);
  const egm::chart_frame &up = l.shielding, &down = l.flashovers;
  EXPECT_EQ(up.top, 64.0);
  EXPECT_EQ(up.bottom, 263.0);
  EXPECT_EQ(down.top, 291.0);
  EXPECT_EQ(down.bottom, 490.0);
  EXPECT_NEAR((up.bottom - up.py(0.1)) / (up.bottom - up.top), 0.1 / 0.22, 1e-12);
  EXPECT_NEAR((up.bottom - up.py(0.05)) / (up.bottom - up.top), 0.05 / 0.22, 1e-12);
  EXPECT_NEAR((down.bottom - down.py(1.0)) / (down.bottom - down.top), 1.0 / 1.5, 1e-12);
  // Without a BFR, one panel over the whole area.
  const egm::route_plot_layout one =
      egm::route_plot_layout_of(towers, {3, tower(300, 0.2, 0.1, 10)}, 0.05, 1.0, 1200, 600);
  EXPECT_FALSE(one.backflash);
  EXPECT_EQ(one.shielding.bottom, 490.0);
  // --width and --height move the area's edges with the picture's.
  const egm::route_plot_layout wide = egm::route_plot_layout_of(towers, f, 0.05, 1.0, 2000, 900);
  EXPECT_EQ(wide.flashovers.right, 1960.0);
  EXPECT_EQ(wide.flashovers.bottom, 790.0);
  release_font_caches();
}

// Names thinned on long routes to the least step of 1, 2, 5, 10, 20, ...
// that parts them by the widest name and 6 px: 1000 towers over 1080 px
// (1.08 px each) name at most 1080 / (widest + 6) + 1 of them; twelve
// towers (90 px each) are all named.
TEST(Route, PlotNamesAsManyTowersAsFit) {
  const std::vector<std::size_t> steps = {1, 2, 5, 10, 20, 50, 100, 200, 500};
  for (std::size_t n : {12U, 1000U}) {
    const std::vector<egm::route_tower> towers = named_towers(n);
    const std::vector<egm::tower_figures> f(n, tower(300, 0.2, 0.1, 10));
    const egm::route_plot_layout l = egm::route_plot_layout_of(towers, f, 0.05, 1.0, 1200, 600);
    const double per_tower = 1080.0 / static_cast<double>(n), room = widest(towers) + 6.0;
    const auto at = std::find(steps.begin(), steps.end(), l.label_step);
    ASSERT_NE(at, steps.end()) << n;
    EXPECT_GE(static_cast<double>(l.label_step) * per_tower, room) << n;
    if (at != steps.begin()) {
      EXPECT_LT(static_cast<double>(*(at - 1)) * per_tower, room) << n;
    }
    const std::vector<egm::chart_tick> &names = l.lowest().x.ticks;
    EXPECT_LE(static_cast<double>(names.size()), 1080.0 / room + 1.0) << n;
    EXPECT_EQ(names.size(), (n + l.label_step - 1) / l.label_step) << n;
    EXPECT_EQ(names[1].label, towers[l.label_step].id) << n;
    EXPECT_EQ(l.label_step == 1, n == 12) << n;
  }
  release_font_caches();
}

// A tower above the TFR target is marked whatever its BFR: T1's BFR is 0
// and its SFFOR 1.5 above the TFR target 1, so its triangle stands over
// its bar (centred 80 + 270 + 108 px from the left: the first of two
// towers of 540 px, its bar 216 px right of the centre); T2 (TFR 0.7) has
// none.
TEST(Route, PlotMarksATowerAboveTheTfrTargetWithoutABfr) {
  egm_test::temp_dir dir;
  const std::vector<egm::route_tower> towers = named_towers(2);
  const std::vector<egm::tower_figures> f = {plotted(2.0, 1.5, 0.0), plotted(0.6, 0.5, 0.2)};
  ASSERT_EQ(egm::draw_route(dir.path() + "/p.png", towers, f, 0.05, 1.0), 0);
  const egm::route_plot_layout l = egm::route_plot_layout_of(towers, f, 0.05, 1.0, 1200, 600);
  cairo_surface_t *png = cairo_image_surface_create_from_png((dir.path() + "/p.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const unsigned char *data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  const auto purple = [&](double x, double tfr) {
    const int y = static_cast<int>(l.flashovers.py(tfr)) - 4;
    const unsigned char *p = data + y * stride + static_cast<int>(x) * 4;  // B, G, R, A
    return p[0] > 120 && p[1] < 80 && p[2] > 90 && p[2] < 140;
  };
  EXPECT_TRUE(purple(458.0, 1.5));
  EXPECT_FALSE(purple(998.0, 0.7));
  cairo_surface_destroy(png);
  release_font_caches();
}

namespace {

// The version of a journal's first line: the header as written, and as a
// copy through another system leaves it (a UTF-8 byte order mark, CRLF);
// anything else is no header (0), however close.
TEST(Route, JournalVersionOfTheFirstLine) {
  const struct {
    const char *line;
    int version;
  } cases[] = {
      {"egmshield-line journal 3", 3},
      {"egmshield-line journal 1", 1},
      {"egmshield-line journal 12", 12},
      {"\xEF\xBB\xBF" "egmshield-line journal 3", 3},
      {"egmshield-line journal 3\r", 3},
      {"\xEF\xBB\xBF" "egmshield-line journal 4\r", 4},
      {"egmshield-line journal ", 0},
      {"egmshield-line journal 03", 0},
      {"egmshield-line journal 3 ", 0},
      {"egmshield-line journal 3\r\r", 0},
      {"egmshield-line journal of a user", 0},
      {" egmshield-line journal 3", 0},
      {"\xEF\xBB" "egmshield-line journal 3", 0},
      {"", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(egm::journal_version(c.line), c.version) << c.line;
  }
  EXPECT_EQ(egm::journal_version(egm::journal_header), egm::journal_version_written);
}

}  // namespace
