// Study files: the built-in tower to the bit however it is written, and one
// row per fault with the line and the key the message must name.
#include "io/study_file.h"

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fourteen_conductor/EGM_double_x.h"
#include "io/profile_file.h"
#include "study/analyse_study.h"
#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"
#include "tests/support/capture_output.h"
#include "tests/support/input_cases.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string source_dir = EGMSHIELD_SOURCE_DIR;

// The built-in case's total and group rates (where they come from: see
// tests/support/built_in_case.h).
using egm_test::built_in_rates;

// The built-in tower written out conductor by conductor.
std::string built_in_conductors() {
  const double x[14] = {-4.6, 4.6, -6.1, -8.5, -6.5, 6.1, 8.5, 6.5, -9, -7, -9, 9, 7, 9};
  const double y[14] = {75.7, 75.7, 70.7, 61.8, 53.3, 70.7, 61.8, 53.3, 44.4, 35.9, 27, 44.4, 35.9, 27};
  std::string text = "[tower]\nconductors = [\n";
  for (int k = 0; k < 14; ++k) {
    const std::string role = k < 2 ? "\"shield\"" : "\"phase\", group = \"group" + std::to_string((k - 2) % 3 + 1) + "\"";
    text += "  { name = \"" + std::to_string(k + 1) + "\", role = " + role + ", x = " +
            std::to_string(x[k]) + ", y = " + std::to_string(y[k]) + " },\n";
  }
  return text + "]\n";
}

TEST(StudyFile, BuiltInTowerToTheBit) {
  egm_test::temp_dir dir;
  dir.write("listed.toml", built_in_conductors());
  for (const std::string &path : {source_dir + "/examples/built-in.toml", dir.path() + "/listed.toml"}) {
    egm::study s;
    ASSERT_EQ(egm::read_study_file(path, s), 0) << path;
    EXPECT_EQ(s.groups, (std::vector<std::string>{"group1", "group2", "group3"})) << path;
    const egm::study_result r = egm::analyse_study(s, 0);
    for (std::size_t v = 0; v < 4; ++v) {
      EXPECT_SAME_BITS(r.rate[v], built_in_rates[v]) << path << ", rate " << v;
    }
  }
}

// Any 28-number geometry file through geometry_file gives EGM_double_x's
// four rates for that tower, to the bit.
TEST(StudyFile, GeometryFileOfAnotherTower) {
  egm_test::temp_dir dir;
  const std::string tower =
      "-5 5 -6 -8 -6 6 8 6 -9 -7 -9 9 7 9 70 70 64 56 48 64 56 48 40 33 26 40 33 26";
  dir.write("sub/t.txt", tower);
  dir.write("sub/s.toml", "[tower]\ngeometry_file = \"t.txt\"\n[site]\nslope_degrees = 12\n");
  egm::study s;
  ASSERT_EQ(egm::read_study_file(dir.path() + "/sub/s.toml", s), 0);
  const egm::study_result r = egm::analyse_study(s, 0);
  egm::run_inputs in = egm::default_inputs();
  ASSERT_EQ(egm::load_geometry_file(dir.path() + "/sub/t.txt", in), 0);
  double g1 = 0, g2 = 0, g3 = 0, total = 0;
  egm::EGM_double_x(2.8, 12.0, 5.0, 1.0, in.xy, 31.0, 2.8, g1, g2, g3, total);
  EXPECT_SAME_BITS(r.rate[0], total);
  EXPECT_SAME_BITS(r.rate[1], g1);
  EXPECT_SAME_BITS(r.rate[2], g2);
  EXPECT_SAME_BITS(r.rate[3], g3);
}

// A profile given point by point and the same in a file read the same
// points; the file is one the study read, and conductors may stand below
// 0 where the ground does.
TEST(StudyFile, GroundProfileInTheStudyOrInAFile) {
  egm_test::temp_dir dir;
  const std::string tower =
      "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
      "  { role = \"object\", name = \"tree\", x = -20, y = -2 }]\n[site]\n";
  dir.write("listed.toml", tower + "ground_profile = [[-40, -12.5], [0, 0], [0, 0], [25, 1e1]]\n");
  dir.write("sub/p.csv", "\xEF\xBB\xBFx_m,z_m\r\n-40,-12.5\r\n 0 , +0\r\n\"0\",0\r\n25,1e1\r\n\r\n");
  dir.write("sub/file.toml", tower + "ground_profile_file = \"p.csv\"\n");
  for (const char *name : {"listed.toml", "sub/file.toml"}) {
    egm::study s;
    ASSERT_EQ(egm::read_study_file(dir.path() + "/" + name, s), 0) << name;
    EXPECT_EQ(s.profile.x, (std::vector<double>{-40, 0, 0, 25})) << name;
    EXPECT_EQ(s.profile.z, (std::vector<double>{-12.5, 0, 0, 10})) << name;
    EXPECT_EQ(s.conductors[1].role, egm::conductor_role::object) << name;
    EXPECT_SAME_BITS(s.slope_degrees, 0.0);
  }
  egm::study s;
  ASSERT_EQ(egm::read_study_file(dir.path() + "/sub/file.toml", s), 0);
  EXPECT_EQ(s.files_read, (std::vector<std::string>{dir.path() + "/sub/p.csv"}));
}

TEST(StudyFile, Faults) {
  const std::string tower = "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 }]\n";
  struct Case {
    const char *name;
    std::string text;
    std::string err;
    std::string geometry = "";  // written to g.txt beside the study
    egm::problem_kind kind = egm::problem_kind::key_at_fault;  // of the fault's record
  };
  using kind = egm::problem_kind;
  const std::string by_file = "[tower]\ngeometry_file = \"g.txt\"\n";
  const std::string built_in_x = "-4.6 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9.0 -7.0 -9.0 9.0 7.0 9.0 ";
  const std::string built_in_y = "75.7 75.7 70.7 61.8 53.3 70.7 61.8 53.3 44.4 35.9 27.0 44.4 35.9 27.0";
  const auto phase = [](const std::string &keys) {
    return "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n  { role = \"phase\", x = 2, " +
           keys + " }]\n";
  };
  const Case cases[] = {
      {"not TOML", "[tower\n", "study file \"s.toml\", line 1: ", "", kind::not_toml},
      {"not TOML, in the program's words", "[tower\n",
       "study file \"s.toml\", line 1: not valid TOML at column 7: table header: expected "
       "']', found the end of the line\n$", "", kind::not_toml},
      {"a string left open", "[tower]\nx = \"a\n",
       "line 2: not valid TOML at column 7: string: a line break or a control character other "
       "than a tab inside the quotes", "", kind::not_toml},
      {"a file that ends early", "[tower]\nx = [1,",
       "line 2: not valid TOML at column [0-9]+: array: the file ends first\n$", "", kind::not_toml},
      {"no tower", "[site]\nslope_degrees = 5\n", "line 1: tower: missing"},
      {"unknown table", tower + "[sitee]\n", "line 3: sitee: unknown key"},
      {"unknown key", tower + "[site]\nslope = 5\n", "line 4: site.slope: unknown key"},
      {"wrong type", tower + "[site]\nslope_degrees = \"5\"\n",
       "line 4: site.slope_degrees: must be a number"},
      {"out of range", tower + "[site]\nslope_degrees = 95\n",
       "line 4: site.slope_degrees: 95 is outside \\[-89, 89\\]"},
      {"no role", "[tower]\nconductors = [{ x = 0, y = 30 }]\n",
       "line 2: tower.conductors\\[0\\].role: missing"},
      {"no height", "[tower]\nconductors = [{ role = \"phase\", x = 0 }]\n",
       "tower.conductors\\[0\\].y: missing"},
      {"bad role", "[tower]\nconductors = [{ role = \"earth\", x = 0, y = 3 }]\n",
       "tower.conductors\\[0\\].role: must be \"shield\", \"phase\" or \"object\""},
      {"object with a CFO", "[tower]\nconductors = [{ role = \"object\", x = 0, y = 3, cfo_kV = 600 }]\n",
       "tower.conductors\\[0\\].cfo_kV: an object is earthed: it has no insulation"},
      {"object in a group", "[tower]\nconductors = [{ role = \"object\", group = \"a\", x = 0, y = 3 }]\n",
       "tower.conductors\\[0\\].group: an object belongs to no phase group"},
      {"group on a shield wire", "[tower]\nconductors = [{ role = \"shield\", group = \"a\", x = 0, y = 3 }]\n",
       "a shield wire belongs to no phase group"},
      {"unknown model", tower + "[model]\nstriking_distance = \"eriksson\"\n",
       "line 4: model.striking_distance: unknown model \"eriksson\""},
      {"ieee-1243 key on another model", tower + "[model]\nbeta_coefficient = 0.17\n",
       "model.beta_coefficient: applies to striking_distance = \"ieee-1243\" only"},
      {"table without ground", tower + "[model]\nstriking_distance = { shield = [10, 0.65], phase = [10, 0.65] }\n",
       "needs one of ground = \\[A, b\\] or ground_factor"},
      // A key whose value is a name lists the names it takes.
      {"unknown angles", tower + "[model]\nangles = \"oblique\"\n",
       "line 4: model.angles: must be \"egmshield\", \"vertical\" or \\{ cos_power, step_degrees \\}\n$"},
      {"unknown slope treatment", tower + "[model]\nslope_treatment = \"tilt\"\n",
       "line 4: model.slope_treatment: must be \"rotate\" or \"vertical\"\n$"},
      {"unknown construction", tower + "[model]\nconstruction = \"grid\"\n",
       "line 4: model.construction: must be \"sweep\" \\(stroke lines spacing_m apart\\) or "
       "\"exact\" \\(capture intervals\\)\n$"},
      {"unknown beta height", tower + "[model]\nstriking_distance = \"ieee-1243\"\nbeta_height = \"top\"\n",
       "line 5: model.beta_height: must be \"phase\" or \"shield\"\n$"},
      {"a name that is no string", tower + "[model]\nangles = 3\n", "line 4: model.angles: must be a string\n$"},
      {"count not whole", tower + "[currents]\ncount = 10.5\n", "currents.count: must be a whole number"},
      {"unknown distribution", tower + "[currents]\ndistribution = { kind = \"weibull\" }\n",
       "currents.distribution.kind: must be \"log-logistic\" or \"log-normal\""},
      {"CFO without a radius",
       "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n  { role = \"phase\", x = 2, y = 25 }]\n"
       "[flashover]\ncfo_kV = 650\n",
       "tower.conductors\\[1\\].radius: missing: the critical current 2 CFO / Z needs the conductor radius"},
      {"missing geometry file", "[tower]\ngeometry_file = \"none.txt\"\n",
       "^egmshield: cannot open geometry file \".*none.txt\": No such file or directory\n$", "",
       kind::file_unreadable},
      {"two names alike", "[tower]\nconductors = [{ name = \"A\", role = \"phase\", x = 0, y = 3 },\n"
                          "  { name = \"A\", role = \"phase\", x = 1, y = 3 }]\n",
       "\"A\" names two conductors"},
      {"two names alike, the second without a role",
       "[tower]\nconductors = [{ name = \"A\", role = \"phase\", x = 0, y = 3 },\n  { name = \"A\", x = 1 }]\n",
       "line 3: tower.conductors\\[1\\].name: \"A\" names two conductors\n$"},
      {"65 conductors", [] {
         std::string t = "[tower]\nconductors = [\n";
         for (int k = 0; k < 65; ++k) {
           t += "{ role = \"phase\", x = " + std::to_string(k) + ", y = 10 },\n";
         }
         return t + "]\n";
       }(), "tower.conductors: must hold 1 to 64 conductors"},
      // Grids whose tables cannot fit are refused before any is made.
      {"angle step of 1e-6 degrees", tower + "[model]\nangles = { cos_power = 3, step_degrees = 1e-6 }\n",
       "study file \"s.toml\": the analysis would hold about [0-9.e+]+ GB \\(1\\.818e\\+10 "
       "current-angle cells of 1 conductors\\), more than the", "", kind::too_large},
      {"64 conductors and 100000 currents", [] {
         std::string t = "[tower]\nconductors = [\n";
         for (int k = 0; k < 64; ++k) {
           t += "{ role = \"phase\", x = " + std::to_string(k) + ", y = 10 },\n";
         }
         return t + "]\n[currents]\ncount = 100000\nstep_kA = 0.01\n";
       }(), "the analysis would hold about [0-9.]+ GB \\(1\\.79e\\+07 current-angle cells of 64 conductors", "",
       kind::too_large},
      // A geometry file's values within the ranges of conductors.
      {"geometry: NaN shield height", by_file,
       "line 2: tower.geometry_file: \"g.txt\": value 15, the height of conductor 1, nan is outside \\(0, 10000\\] m",
       built_in_x + "nan" + built_in_y.substr(4)},
      {"geometry: negative phase height", by_file,
       "value 17, the height of conductor 3, -70.7 is outside \\(0, 10000\\] m",
       built_in_x + "75.7 75.7 -70.7" + built_in_y.substr(14)},
      {"geometry: infinite position", by_file,
       "value 1, the position of conductor 1, inf is outside \\[-100000, 100000\\] m",
       "inf" + built_in_x.substr(4) + built_in_y},
      {"geometry: position 1e300", by_file, "value 14, the position of conductor 14, 1e\\+300 is outside",
       built_in_x.substr(0, built_in_x.size() - 4) + "1e300 " + built_in_y},
      {"geometry file with a CFO", by_file + "[flashover]\ncfo_kV = 650\n",
       "line 4: flashover.cfo_kV: a CFO needs conductors = \\[...\\] with a radius for each phase",
       built_in_x + built_in_y},
      {"geometry file that is a device", "[tower]\ngeometry_file = \"/dev/zero\"\n",
       "^egmshield: cannot open geometry file \"/dev/zero\": is not a regular file\n$", "",
       kind::file_unreadable},
      // A radius at or above the height gives no surge impedance.
      {"radius above the height", phase("y = 0.3, radius = 1, cfo_kV = 650"),
       "line 3: tower.conductors\\[1\\].radius: 1 m is not below the conductor's height 0.3 m"},
      {"radius at the height", phase("y = 0.5, radius = 0.5, cfo_kV = 650"),
       "tower.conductors\\[1\\].radius: 0.5 m is not below the conductor's height 0.5 m"},
      // 2 y / r overflows: Z infinite and I_c 0.
      {"radius of no conductor", phase("y = 0.3, radius = 5e-324, cfo_kV = 650"),
       "tower.conductors\\[1\\].radius: below 1e-6 m is no conductor's radius"},
      // Ground profiles: given in the study or in a file (g.txt here).
      {"profile of one point", tower + "[site]\nground_profile = [[0, 0]]\n",
       "line 4: site.ground_profile: fewer than two points"},
      {"profile turning back", tower + "[site]\nground_profile = [[0, 0], [-1, 2]]\n",
       "site.ground_profile: x decreases at point 2"},
      {"profile with NaN", tower + "[site]\nground_profile = [[0, 0], [1, nan]]\n",
       "site.ground_profile\\[1\\]\\[1\\]: nan is outside"},
      {"profile point of three", tower + "[site]\nground_profile = [[0, 0, 1], [1, 0]]\n",
       "site.ground_profile\\[0\\]: must be a point \\[x, z\\]"},
      {"profile and slope", tower + "[site]\nslope_degrees = 5\nground_profile = [[0, 0], [1, 0]]\n",
       "line 4: site.slope_degrees: a ground profile \\(site.ground_profile\\) gives the ground's slope"},
      {"profile twice", tower + "[site]\nground_profile = [[0, 0], [1, 0]]\nground_profile_file = \"g.txt\"\n",
       "line 5: site.ground_profile_file: site.ground_profile gives the profile already"},
      // The ground under x = 0 is 5 m (half way up from 0 at -10 to 10 at 10).
      {"conductor under the profile", phase("y = 3") + "[site]\nground_profile = [[-10, 0], [10, 10]]\n",
       "line 3: tower.conductors\\[1\\].y: 3 m is not above the ground profile under it \\(6 m at x = 2 m\\)"},
      {"conductor on the profile", "[tower]\nconductors = [{ role = \"phase\", x = 0, y = 5 }]\n"
       "[site]\nground_profile = [[-10, 0], [10, 10]]\n",
       "tower.conductors\\[0\\].y: 5 m is not above the ground profile under it \\(5 m at x = 0 m\\)"},
      // On a vertical face at the conductor's x the top of the face counts.
      {"conductor beside a wall's top", "[tower]\nconductors = [{ role = \"phase\", x = 2, y = 7 }]\n"
       "[site]\nground_profile = [[0, 0], [2, 0], [2, 8], [9, 8]]\n",
       "tower.conductors\\[0\\].y: 7 m is not above the ground profile under it \\(8 m at x = 2 m\\)"},
      // A hair below: the height in full, not the 8 m of six digits.
      {"conductor a hair below a wall's top", "[tower]\nconductors = [{ role = \"phase\", x = 2, y = 7.9999999 }]\n"
       "[site]\nground_profile = [[0, 0], [2, 0], [2, 8], [9, 8]]\n",
       "tower.conductors\\[0\\].y: 7.9999999 m is not above the ground profile under it \\(8 m at x = 2 m\\)"},
      {"conductor below level ground", "[tower]\nconductors = [{ role = \"phase\", x = 0, y = -1 }]\n",
       "tower.conductors\\[0\\].y: -1 is outside \\(0, 10000\\]"},
      {"profile file missing", tower + "[site]\nground_profile_file = \"none.csv\"\n",
       "line 4: site.ground_profile_file: profile file \"none.csv\": cannot be read: "},
      {"profile file header", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "profile file \"g.txt\": line 1: the header must be x_m,z_m", "x,z\n0,0\n1,0\n"},
      {"profile file cell", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "profile file \"g.txt\": line 4: z_m \"1e999\" is not a finite number", "x_m,z_m\n0,0\n\n1,1e999\n"},
      // A cell that is no decimal is said to be one, not "not finite"; a
      // file whose lines end in CR alone is told so, not that its header
      // (all of it one line) is wrong; an empty name names no file (it
      // would be the study's folder).
      {"profile file cell of digit groups", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "line 3: x_m \"1_00\" is not a decimal number", "x_m,z_m\n0,0\n1_00,0\n"},
      {"profile file cell in hexadecimal", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "line 2: z_m \"0x10\" is not a decimal number", "x_m,z_m\n0,0x10\n1,0\n"},
      // The file is CSV: a quoted comma is in one cell.
      {"profile file cell quoting a comma", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "line 3: x_m \"1,5\" is not a decimal number", "x_m,z_m\n0,0\n\"1,5\",0\n"},
      {"profile file of CR line ends", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "profile file \"g.txt\": its lines end in a carriage return alone", "x_m,z_m\r0,0\r1,0\r"},
      {"profile file name empty", tower + "[site]\nground_profile_file = \"\"\n",
       "line 4: site.ground_profile_file: is empty: it must name a file"},
      {"geometry file name empty", "[tower]\ngeometry_file = \"\"\n",
       "line 2: tower.geometry_file: is empty: it must name a file"},
      // An object's radius would be read and enter nothing.
      {"object with a radius", "[tower]\nconductors = [{ role = \"object\", x = 0, y = 30, radius = 0.01 }]\n",
       "line 2: tower.conductors\\[0\\].radius: an object's radius enters no figure"},
      // A range refusal shows the value refused, not its six digits (which
      // would print 89.0000001 as the 89 that is allowed).
      {"out of range by a little", tower + "[site]\nslope_degrees = 89.0000001\n",
       "line 4: site.slope_degrees: 89.0000001 is outside \\[-89, 89\\]"},
      {"profile file row", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "profile file \"g.txt\": line 2: needs two cells \\(x_m, z_m\\), not 3", "x_m,z_m\n0,0,0\n"},
      {"profile file turning back", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "profile file \"g.txt\": x decreases at point 3", "x_m,z_m\n0,0\n2,0\n1,0\n"},
      {"profile file of one point", tower + "[site]\nground_profile_file = \"g.txt\"\n",
       "profile file \"g.txt\": fewer than two points", "\"x_m\", \"z_m\"\n0,0\n"},
      {"empty group name", phase("y = 20, group = \"\""),
       "tower.conductors\\[1\\].group: a phase group needs a name"},
      // Group names the results use for figures of their own.
      {"group total", phase("y = 25, group = \"total\""),
       "line 3: tower.conductors\\[1\\].group: \"total\" cannot name a phase group"},
      {"group all_phases", phase("y = 25, group = \"all_phases\""), "\"all_phases\" cannot name a phase group"},
      {"group named as a conductor", phase("y = 25, group = \"conductor 1\""),
       "\"conductor 1\" cannot name a phase group"},
      // [backflash]: each key in its range, a CFO for every phase, the shield
      // wires above the phases, a corona radius for the CFO.
      {"backflash: footing zero", phase("y = 20, radius = 0.01, cfo_kV = 650") + "[backflash]\nfooting_ohm = 0\n",
       "line 5: backflash.footing_ohm: 0 is outside \\[0.01, 100000\\]"},
      {"backflash: footing negative", phase("y = 20, radius = 0.01, cfo_kV = 650") + "[backflash]\nfooting_ohm = -10\n",
       "backflash.footing_ohm: -10 is outside \\[0.01, 100000\\]"},
      // Values so small that the method's numbers overflow are refused by
      // their own key, with nominal_kV 0 (no power-frequency voltage to
      // blame) and a sound tower (no shield wire's height to blame).
      {"backflash: footing tiny", phase("y = 20, radius = 0.01, cfo_kV = 650") + "[backflash]\nfooting_ohm = 1e-305\n",
       "line 5: backflash.footing_ohm: 1e-305 is outside \\[0.01, 100000\\]"},
      {"backflash: span tiny", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 10\nspan_m = 1e-305\n",
       "line 6: backflash.span_m: 1e-305 is outside \\[1, 1e\\+07\\]"},
      {"site: span tiny with a backflashover", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[site]\nspan_m = 1e-305\n[backflash]\nfooting_ohm = 10\n",
       "line 5: site.span_m: 1e-305 is outside \\[1, 1e\\+07\\] as the backflashover's span"},
      {"backflash: soil tiny", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 10\nsoil_resistivity_ohm_m = 1e-305\n",
       "line 6: backflash.soil_resistivity_ohm_m: 1e-305 is outside \\[0.1, 1e\\+06\\]"},
      {"backflash: ionisation tiny", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 10\nsoil_ionisation_kV_per_m = 1e-305\n",
       "line 6: backflash.soil_ionisation_kV_per_m: 1e-305 is outside \\[10, 100000\\]"},
      {"backflash: corona gradient tiny", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 10\ncorona_gradient_kV_per_m = 1e-305\n",
       "line 6: backflash.corona_gradient_kV_per_m: 1e-305 is outside \\[100, 100000\\]"},
      {"backflash: footing beyond by a little", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 100000.0001\n",
       "backflash.footing_ohm: 100000.0001 is outside \\[0.01, 100000\\]"},
      {"backflash: resistivity not finite", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 10\nsoil_resistivity_ohm_m = nan\n",
       "line 6: backflash.soil_resistivity_ohm_m: nan is outside"},
      {"backflash: span infinite", phase("y = 20, radius = 0.01, cfo_kV = 650") + "[backflash]\nspan_m = inf\n",
       "backflash.span_m: inf is outside"},
      {"site: span zero", phase("y = 20") + "[site]\nspan_m = 0\n", "line 5: site.span_m: 0 is outside \\(0, 1e\\+07\\]"},
      {"span in [site] and [backflash]", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[site]\nspan_m = 300\n[backflash]\nfooting_ohm = 10\nspan_m = 300\n",
       "line 8: backflash.span_m: site.span_m gives the span already"},
      {"backflash: unknown key", phase("y = 20, radius = 0.01, cfo_kV = 650") + "[backflash]\nfooting = 10\n",
       "line 5: backflash.footing: unknown key"},
      {"backflash: no CFO", phase("y = 20, radius = 0.01") + "[backflash]\nfooting_ohm = 10\n",
       "line 3: tower.conductors\\[1\\].cfo_kV: missing: the backflashover rate \\(\\[backflash\\]\\) needs "
       "every phase's CFO"},
      {"backflash: critical current is no CFO", phase("y = 20, critical_current_kA = 5") + "[backflash]\nfooting_ohm = 10\n",
       "tower.conductors\\[1\\].cfo_kV: missing"},
      {"backflash: phase above the shield wire", phase("y = 31, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 10\n",
       "line 3: tower.conductors\\[1\\].y: the phase stands at or above the lowest shield wire"},
      {"backflash: phase level with the shield wire", phase("y = 30, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 10\n",
       "tower.conductors\\[1\\].y: the phase stands at or above"},
      // The corona radius: R ln(2h/R) reaches at most 2h/e = 2.2 m at h = 3 m,
      // below 1.8 * 5000 / 1500 = 6 m.
      {"backflash: shield wire too low for the corona",
       "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 3 },\n  { role = \"phase\", x = 2, y = 2, "
       "radius = 0.01, cfo_kV = 5000 }]\n[backflash]\nfooting_ohm = 10\n",
       "line 4: backflash: no corona radius for 5000 kV at a height of 3 m and a corona gradient "
       "of 1500 kV/m"},
      // 0.01 m under the wire: Z_1p = 60 ln(59.99 / 0.01) = 522 ohm above Z_11 = 454 ohm.
      {"backflash: phase within the corona", "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
       "  { role = \"phase\", x = 0, y = 29.99, radius = 0.001, cfo_kV = 650 }]\n[backflash]\nfooting_ohm = 10\n",
       "line 3: tower.conductors\\[1\\]: the phase's coupling factor to the shield wires is 1\\.1[0-9]*, not below 1"},
      // Two shield wires at one place: their mutual impedance is infinite,
      // the later one named, the other in the message.
      {"backflash: two shield wires at one place",
       "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n  { role = \"shield\", x = 0, y = 30 },\n"
       "  { role = \"phase\", x = 4, y = 22, radius = 0.01, cfo_kV = 650 }]\n[backflash]\nfooting_ohm = 10\n",
       "line 3: tower.conductors\\[1\\]: the shield wire and another 0 m from it act as one: .* no solution: "
       "the other is tower.conductors\\[0\\]; give them as one shield wire"},
      // V_PF = 0.7 * 2000 * sqrt(2/3) = 1143 kV against a CFO of 650 kV.
      {"backflash: power-frequency voltage above the insulation", phase("y = 20, radius = 0.01, cfo_kV = 650") +
           "[backflash]\nfooting_ohm = 10\nnominal_kV = 2000\n",
       "line 4: backflash: the power-frequency voltage leaves the insulation no strength"},
      {"backflash: geometry file", by_file + "[backflash]\nfooting_ohm = 10\n",
       "line 3: backflash: the backflashover rate needs every phase's CFO, and a geometry_file gives none",
       built_in_x + built_in_y},
  };
  for (const Case &c : cases) {
    egm_test::temp_dir dir;
    dir.write("s.toml", c.text);
    if (!c.geometry.empty()) {
      dir.write("g.txt", c.geometry);
    }
    int status = 0;
    const egm_test::captured io = egm_test::capture_output([&] {
      egm_test::in_directory(dir.path(), [&] {
        egm::study s;
        status = egm::read_study_file("s.toml", s);
      });
    });
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_TRUE(egm_test::matches_or_silent(io.err, (c.err[0] == '^' ? "" : "^egmshield: .*") + c.err)) << c.name;
    // Read saying nothing, the fault is a record in the same words.
    egm::study_problem fault;
    const egm_test::captured quiet = egm_test::capture_output([&] {
      egm_test::in_directory(dir.path(), [&] {
        egm::study s;
        status = egm::read_study_file("s.toml", s, fault);
      });
    });
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(quiet.err, "") << c.name;
    EXPECT_EQ("egmshield: " + egm::problem_text(fault) + "\n", io.err) << c.name;
    EXPECT_EQ(fault.kind, c.kind) << c.name;
  }
}

// A study that is no readable regular file says why, never "line 0" or a
// missing [tower]; a FIFO with no writer does not hold the reader.
TEST(StudyFile, StudiesThatAreNoFiles) {
  egm_test::temp_dir dir;
  dir.make_dir("d.toml");
  dir.link("loop.toml", "loop.toml");
  ASSERT_EQ(::mkfifo((dir.path() + "/f.toml").c_str(), 0600), 0);
  const struct {
    const char *path;
    const char *err;
  } cases[] = {
      {"missing.toml", "^egmshield: cannot open study file \"missing.toml\": No such file or directory\n$"},
      {"d.toml", "^egmshield: cannot open study file \"d.toml\": is a directory\n$"},
      {"loop.toml", "^egmshield: cannot open study file \"loop.toml\": Too many levels of symbolic links\n$"},
      {"f.toml", "^egmshield: cannot open study file \"f.toml\": is not a regular file\n$"},
      {"/dev/zero", "^egmshield: cannot open study file \"/dev/zero\": is not a regular file\n$"},
      {"/dev/urandom", "^egmshield: cannot open study file \"/dev/urandom\": is not a regular file\n$"},
  };
  for (const auto &c : cases) {
    int status = 0;
    const egm_test::captured io = egm_test::capture_output([&] {
      egm_test::in_directory(dir.path(), [&] {
        egm::study s;
        status = egm::read_study_file(c.path, s);
      });
    });
    EXPECT_EQ(status, 1) << c.path;
    EXPECT_TRUE(egm_test::matches_or_silent(io.err, c.err)) << c.path;
    egm::study_problem fault;
    egm_test::in_directory(dir.path(), [&] {
      egm::study s;
      EXPECT_EQ(egm::read_study_file(c.path, s, fault), 1) << c.path;
    });
    EXPECT_EQ(fault.kind, egm::problem_kind::file_unreadable) << c.path;
    EXPECT_EQ("egmshield: " + egm::problem_text(fault) + "\n", io.err) << c.path;
  }
}

// A geometry file by an absolute path is taken as it stands, not joined to
// the study's folder.
TEST(StudyFile, GeometryFileByAbsolutePath) {
  egm_test::temp_dir dir;
  dir.write("towers/t.txt", "-5 5 -6 -8 -6 6 8 6 -9 -7 -9 9 7 9 70 70 64 56 48 64 56 48 40 33 26 40 33 26");
  dir.write("sub/s.toml", "[tower]\ngeometry_file = \"" + dir.path() + "/towers/t.txt\"\n");
  egm::study s;
  ASSERT_EQ(egm::read_study_file(dir.path() + "/sub/s.toml", s), 0);
  EXPECT_SAME_BITS(s.conductors[0].x, -5.0);
  EXPECT_SAME_BITS(s.conductors[13].y, 26.0);
}

// What reading found worth a word stays with the study, for every door: a
// geometry file of three numbers, a run of over long_run_seconds.
TEST(StudyFile, WarningsStayWithTheStudy) {
  egm_test::temp_dir dir;
  dir.write("g.txt", "-4.6 4.6 -6.1\n");
  dir.write("short.toml", "[tower]\ngeometry_file = \"g.txt\"\n");
  // 63 phase heights, each its own construction: 2000 x 179 = 3.58e5 cells
  // of 64 conductors, the highest currents' ieee-1243 radii (10 I^0.65 m,
  // 1,400 m at 2,004 kA) reaching 1,000 m below the ground.
  std::string long_run = "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 90 },\n";
  for (int k = 1; k < 64; ++k) {
    long_run += "  { role = \"phase\", x = " + std::to_string(k) + ", y = " + std::to_string(10 + k) + " },\n";
  }
  dir.write("long.toml", long_run + "]\n[model]\nstriking_distance = \"ieee-1243\"\n[currents]\ncount = 2000\n");
  dir.write("plain.toml", "[tower]\nconductors = [{ role = \"phase\", x = 3, y = 25 }]\n");
  dir.write("no_footing.toml", "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
                               "  { role = \"phase\", x = 3, y = 25, radius = 0.01, cfo_kV = 650 }]\n"
                               "[site]\nspan_m = 400\n[backflash]\n");
  // The span where it stood before [site] held it: read, and said.
  dir.write("former_span.toml", "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
                                "  { role = \"phase\", x = 3, y = 25, radius = 0.01, cfo_kV = 650 }]\n"
                                "[backflash]\nfooting_ohm = 10\nspan_m = 400\n");
  dir.write("no_shield.toml", "[tower]\nconductors = [{ role = \"phase\", x = 3, y = 25, radius = 0.01 }]\n"
                              "[flashover]\ncfo_kV = 650\n[backflash]\nfooting_ohm = 10\n");
  // "specified", the former name of "egmshield", is still read.
  dir.write("former_angles.toml", "[tower]\nconductors = [{ role = \"phase\", x = 3, y = 25 }]\n"
                                  "[model]\nangles = \"specified\"\n");
  dir.write("former_model.toml", "[tower]\nconductors = [{ role = \"phase\", x = 3, y = 25 }]\n"
                                 "[model]\n\nstriking_distance = \"specified\"\n");
  // Over a profile strokes come from the true vertical whatever
  // slope_treatment says.
  dir.write("profile_treated.toml", "[tower]\nconductors = [{ role = \"phase\", x = 3, y = 25 }]\n"
                                    "[model]\nslope_treatment = \"vertical\"\n"
                                    "[site]\nground_profile = [[-50, -5], [50, 5]]\n");
  using kind = egm::problem_kind;
  const struct {
    const char *path;
    kind what;            // the one warning's kind
    const char *warning;  // its words, "" for none
  } cases[] = {
      {"profile_treated.toml", kind::setting_not_used, "^study file \"profile_treated.toml\", line 4: model.slope_treatment: "
                               "not used: over a ground profile strokes come from the true vertical$"},
      {"short.toml", kind::geometry_value, "^geometry file \"g.txt\": read 3 of 28 values, the file ends there; the "
                     "others keep their built-in values$"},
      {"long.toml", kind::long_run, "^study file \"long.toml\": this study will take about [0-9]+ hours on one thread "
                    "\\(less on several\\): 3\\.58e\\+05 current-angle cells of 64 conductors, their stroke "
                    "lines decided one by one \\(circles reaching 1000 m below the ground: .*\\)$"},
      {"plain.toml", kind::setting_not_used, ""},
      {"no_footing.toml", kind::backflash_unavailable, "^study file \"no_footing.toml\": \\[backflash\\] without footing_ohm: BFR and TFR "
                          "not available"},
      {"no_shield.toml", kind::backflash_unavailable, "^study file \"no_shield.toml\": \\[backflash\\] on a tower without a shield "
                         "wire: BFR and TFR not available$"},
      {"former_angles.toml", kind::former_name, "^study file \"former_angles.toml\", line 4: model.angles: "
                             "\"specified\" is now called \"egmshield\"; read as that$"},
      {"former_span.toml", kind::moved_key, "^study file \"former_span.toml\", line 6: backflash.span_m is read as "
                           "site.span_m, where the span stands .*: move it to \\[site\\]$"},
      {"former_model.toml", kind::former_name, "^study file \"former_model.toml\", line 5: model.striking_distance: "
                            "\"specified\" is now called \"egmshield\"; read as that$"},
  };
  for (const auto &c : cases) {
    egm::study s;
    int status = 1;
    const egm_test::captured io = egm_test::capture_output([&] {
      egm_test::in_directory(dir.path(), [&] { status = egm::read_study_file(c.path, s); });
    });
    ASSERT_EQ(status, 0) << c.path << ": " << io.err;
    if (*c.warning == '\0') {
      EXPECT_TRUE(s.warnings.empty()) << c.path;
      EXPECT_EQ(io.err, "") << c.path;
      continue;
    }
    ASSERT_EQ(s.warnings.size(), 1U) << c.path;
    EXPECT_EQ(s.warnings[0].kind, c.what) << c.path;
    const std::string words = egm::problem_text(s.warnings[0]);
    EXPECT_TRUE(egm_test::matches_or_silent(words, c.warning)) << c.path;
    EXPECT_EQ(io.err, "egmshield: warning: " + words + "\n") << c.path;
  }
}

}  // namespace

namespace {

// The ground under a point of a profile (the engine's profile_height, which
// the readers' checks use too), by hand: on a segment its linear height, at
// a vertical face its top, beyond the ends the end's height; NaN for NaN x.
TEST(ProfileFile, HeightAt) {
  const egm::ground_profile p{{-10, 0, 0, 10}, {-5, 0, 4, 4}};
  const struct {
    double x, z;
  } cases[] = {{-20, -5}, {-10, -5}, {-5, -2.5}, {0, 4}, {5, 4}, {10, 4}, {30, 4}};
  for (const auto &c : cases) {
    EXPECT_SAME_BITS(egm::profile_height(p, c.x), c.z);
  }
  EXPECT_TRUE(std::isnan(egm::profile_height(p, std::nan(""))));
  EXPECT_EQ(egm::profile_range_fault(p), "");
  EXPECT_EQ(egm::profile_range_fault(egm::ground_profile{{0, 2e5}, {0, 0}}),
            "point 2 lies outside |x| <= 100000 m, |z| <= 10000 m");
}

// The shipped hillside: a profile of 20 degrees (atan(72.794 / 200) =
// 19.99996 degrees) and a tree line standing 20 m above it (26.55 m over
// 18 tan 20 deg = 6.5515 m), an object.
TEST(StudyFile, HillsideExample) {
  egm::study s;
  ASSERT_EQ(egm::read_study_file(source_dir + "/examples/hillside.toml", s), 0);
  ASSERT_EQ(s.profile.x.size(), 2U);
  const double rise = (s.profile.z[1] - s.profile.z[0]) / (s.profile.x[1] - s.profile.x[0]);
  EXPECT_NEAR(std::atan(rise) * 45.0 / std::atan(1.0), 20.0, 1e-4);
  const egm::study_conductor &trees = s.conductors.back();
  EXPECT_EQ(trees.role, egm::conductor_role::object);
  EXPECT_NEAR(trees.y - egm::profile_height(s.profile, trees.x), 20.0, 0.01);
}

}  // namespace
