/*
 * Each row of a table describes a small working directory, the program's arguments and what
 * `egm::load_inputs` must then leave behind. The `Cases` test builds that directory, runs the call
 * inside it with both output streams captured, and compares status, names, parameters, geometry
 * and messages. Expected geometry is written as changes over `egm::default_inputs()`, so a row
 * lists just the elements its files replace. A short second test covers `egm::exist`.
 */
#include "app/load_inputs.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/exist.h"
#include "tests/support/bits.h"
#include "tests/support/capture_output.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The text form of `defaults` below. Keep the two equal: the fourteen-number case writes this text
// and expects those values.
const char *const default_parameters = "2.8 0 5 1 31 2.8";
// 28 values, elements 1 to 14 on the first line and 15 to 28 on the second. Rows that write it
// expect no changed element, so it must stay equal to the geometry in `egm::default_inputs()`.
const char *const built_in_geometry =
    "-4.6 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9\n"
    "75.7 75.7 70.7 61.8 53.3 70.7 61.8 53.3 44.4 35.9 27 44.4 35.9 27\n";

// Six parameter values that differ from the defaults everywhere.
const char *const other_parameters = "1.5 12 7 2 40 3.1";

// Rows fill this struct by position, so a field added or moved here shifts the meaning of the rows
// in `load_cases`.
struct LoadCase {
  const char *name;
  std::map<std::string, std::string> files;  // relative name -> bytes
  std::vector<std::string> dirs;
  std::vector<std::string> args;  // after the program name
  int status;
  // 1 once the configuration file opens, even if it then proves empty, short or a directory; 0 if
  // there is none to open.
  int config_found;
  // `nullptr` stands for the name of 3000 letters, which the test builds itself.
  const char *output_name;
  // Expected parameters and, for the geometry, the changed elements over the
  // built-in tower (1-based element -> value).
  egm::parameter_set parameters;
  std::map<int, double> geometry;
  const char *stderr_pattern;  // ECMAScript regex searched in standard error; "" for silence
};

const egm::parameter_set defaults{2.8, 0, 5, 1, 31, 2.8};
// `other_parameters` as numbers; change both together.
const egm::parameter_set others{1.5, 12, 7, 2, 40, 3.1};

// The file names are fixed, so `config` has to refer to `g.txt` and `p.txt`. It names the geometry
// first, while the arguments here take the parameters first.
std::map<std::string, std::string> config_files(const std::string &config,
                                                const std::string &params,
                                                const std::string &geometry) {
  return {{"name_egm3.txt", config}, {"p.txt", params}, {"g.txt", geometry}};
}

std::string long_path() {
  std::string p;
  for (int i = 0; i < 8; ++i) {
    // Eight parts of 201 characters make 1608, and the 12 of `geometry.txt` give 1620. Each
    // directory name stays at 200, below the usual limit of 255 bytes for one name.
    p += std::string(200, static_cast<char>('a' + i)) + "/";
  }
  return p + "geometry.txt";  // 1,620 characters
}

// The rows also fix the order of loading: with the geometry file missing the parameters are
// already `others`, but with the parameter file missing the geometry keeps its built-in values.
std::vector<LoadCase> load_cases() {
  // Patterns are escaped twice, for C++ and for the regex: `\\\\xEF` in the source matches the
  // printed text `\xEF`. The byte-order mark is a literal of its own because `\xBF` would
  // otherwise take the following 1 as another hexadecimal digit.
  return {
      {"no argument, no configuration file", {}, {}, {}, 0, 0, "", defaults, {}, ""},
      {"default configuration file",
       config_files("g.txt p.txt out.txt", other_parameters, "1 2 3"),
       {},
       {},
       0,
       1,
       "out.txt",
       others,
       {{1, 1}, {2, 2}, {3, 3}},
       "egmshield: warning: geometry file \"g.txt\": read 3 of 28 values, the file ends there"},
      {"names on separate lines, CR-LF",
       config_files("g.txt\r\np.txt\r\n\r\nout.txt\r\n", "1.5\r\n12\r\n7\r\n2\r\n40\r\n3.1\r\n",
                    built_in_geometry),
       {},
       {},
       0,
       1,
       "out.txt",
       others,
       {},
       ""},
      {"argument naming a missing file; the default name is not tried",
       config_files("g.txt p.txt out.txt", other_parameters, built_in_geometry),
       {},
       {"missing.txt"},
       0,
       0,
       "",
       defaults,
       {},
       "warning: cannot open configuration file \"missing.txt\" \\(No such file or directory\\)"},
      {"argument naming a configuration file elsewhere",
       {{"sub/c.txt", "g.txt p.txt o.txt"}, {"p.txt", other_parameters}, {"g.txt", "7"}},
       {},
       {"sub/c.txt", "ignored"},
       0,
       1,
       "o.txt",
       others,
       {{1, 7}},
       "read 1 of 28 values"},
      {"empty configuration file", {{"name_egm3.txt", ""}}, {}, {}, 1, 1, "", defaults, {},
       "^egmshield: configuration file \"name_egm3.txt\" holds 0 of the 3 names"},
      {"two names", {{"name_egm3.txt", "g.txt p.txt\n"}}, {}, {}, 1, 1, "", defaults, {},
       "holds 2 of the 3 names"},
      {"configuration file is a directory", {}, {"conf"}, {"conf"}, 1, 1, "", defaults, {},
       "cannot read configuration file \"conf\": Is a directory"},
      {"missing parameter file", {{"name_egm3.txt", "g.txt nope.txt o.txt"}, {"g.txt", "1"}}, {},
       {}, 1, 1, "o.txt", defaults, {},
       "^egmshield: cannot open parameter file \"nope.txt\": No such file or directory\n$"},
      {"missing geometry file",
       {{"name_egm3.txt", "nope.txt p.txt o.txt"}, {"p.txt", other_parameters}},
       {},
       {},
       1,
       1,
       "o.txt",
       others,
       {},
       "cannot open geometry file \"nope.txt\": No such file or directory"},
      {"parameter file is a directory", {{"name_egm3.txt", "g.txt pd o.txt"}, {"g.txt", "1"}},
       {"pd"}, {}, 1, 1, "o.txt", defaults, {}, "cannot read parameter file \"pd\""},
      {"short parameter file", config_files("g.txt p.txt o", "9 8 7", built_in_geometry), {}, {},
       0, 1, "o", {9, 8, 7, 1, 31, 2.8}, {},
       "parameter file \"p.txt\": read 3 of 6 values, the file ends there; the others keep"},
      {"number glued to text: 1.5 is read, the rest keeps its defaults",
       config_files("g.txt p.txt o", "9\n1.5abc 7 7 7 7", built_in_geometry),
       {},
       {},
       0,
       1,
       "o",
       {9, 1.5, 5, 1, 31, 2.8},
       {},
       "read 2 of 6 values, stopped at line 2 by \"abc\", which is not a number"},
      {"what %lf reads: nan, inf, hexadecimal, overflow, signs",
       config_files("g.txt p.txt o", "nan -inf 0x1.8p1 1e400 +.5 -2E-1", built_in_geometry),
       {},
       {},
       0,
       1,
       "o",
       {nan, -inf, 3.0, inf, 0.5, -0.2},
       {},
       ""},
      {"fourteen numbers replace the positions only",
       config_files("g.txt p.txt o", default_parameters,
                    "1 2 3 4 5 6 7 8 9 10 11 12 13 14 "),
       {},
       {},
       0,
       1,
       "o",
       defaults,
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10},
        {11, 11}, {12, 12}, {13, 13}, {14, 14}},
       "read 14 of 28 values"},
      {"tokens after the last value are ignored",
       config_files("g.txt p.txt o extra words", "1.5 12 7 2 40 3.1 99 junk", built_in_geometry),
       {},
       {},
       0,
       1,
       "o",
       others,
       {},
       ""},
      {"byte-order mark: not a number",
       config_files("g.txt p.txt o", "\xEF\xBB\xBF" "1.5 12 7 2 40 3.1", built_in_geometry),
       {},
       {},
       0,
       1,
       "o",
       defaults,
       {},
       "read 0 of 6 values, stopped at line 1 by \"\\\\xEF\\\\xBB\\\\xBF1.5\""},
      {"names of thousands of characters",
       {{"name_egm3.txt", long_path() + " p.txt " + std::string(3000, 'o')},
        {long_path(), built_in_geometry},
        {"p.txt", other_parameters}},
       {},
       {},
       0,
       1,
       nullptr,  // checked below: 3000 o's
       others,
       {},
       ""},
  };
}

TEST(LoadInputs, Cases) {
  for (const LoadCase &c : load_cases()) {
    // A new directory for each row, so that no configuration file of an earlier row is found.
    egm_test::temp_dir dir;
    for (const auto &[name, bytes] : c.files) {
      dir.write(name, bytes);
    }
    for (const std::string &d : c.dirs) {
      dir.make_dir(d);
    }
    // Starts from the defaults because a short file must leave the values it does not reach: `9 8
    // 7` gives 9, 8, 7, 1, 31, 2.8.
    egm::run_inputs in = egm::default_inputs();
    // No row expects -1, so a call that never ran fails the check.
    int status = -1;
    std::vector<const char *> argv{"egmshield"};
    // By reference: `argv` keeps pointers into these strings, and a copy would be gone before the
    // call.
    for (const std::string &a : c.args) {
      argv.push_back(a.c_str());
    }
    egm_test::captured io = egm_test::capture_output([&] {
      egm_test::in_directory(dir.path(), [&] {
        status = egm::load_inputs(static_cast<int>(argv.size()), argv.data(), in);
      });
    });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(in.config_found, c.config_found) << c.name;
    EXPECT_EQ(io.out, "") << c.name;
    // A `std::string` must not be compared with a null pointer, hence the branch.
    if (c.output_name != nullptr) {
      EXPECT_EQ(in.output_name, c.output_name) << c.name;
    } else {
      EXPECT_EQ(in.output_name, std::string(3000, 'o')) << c.name;
    }
    for (std::size_t e = 0; e < 6; ++e) {
      // Compared by bits because one row expects nan, which is unequal even to itself under `==`.
      EXPECT_SAME_BITS(in.parameters[e], c.parameters[e]) << c.name << ", parameter " << e + 1;
    }
    egm::conductor_xy expected = egm::default_inputs().xy;
    for (const auto &[element, value] : c.geometry) {
      // Elements count from 1 and the array from 0: `{1, 7}` sets `expected[0]` to 7.
      expected[static_cast<std::size_t>(element - 1)] = value;
    }
    for (std::size_t e = 0; e < 28; ++e) {
      EXPECT_SAME_BITS(in.xy[e], expected[e]) << c.name << ", geometry value " << e + 1;
    }
    EXPECT_TRUE(egm_test::matches_or_silent(io.err, c.stderr_pattern)) << c.name;
  }
}

// Uses full paths, as this test does not change directory. An empty name counts as a file that
// does not open.
TEST(Exist, TellsWhetherAFileOpensForReading) {
  egm_test::temp_dir dir;
  dir.write("here.txt", "x");
  EXPECT_EQ(egm::exist((dir.path() + "/here.txt").c_str()), 1);
  EXPECT_EQ(egm::exist((dir.path() + "/absent.txt").c_str()), 0);
  EXPECT_EQ(egm::exist(""), 0);
}

}  // namespace
