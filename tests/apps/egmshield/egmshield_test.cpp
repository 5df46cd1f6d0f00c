// The egmshield program itself, run as a child process in a temporary
// directory: one row per case, the files as bytes in, the exit status, both
// output streams and the output file out.
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/input_cases.h"
#include "tests/support/run_program.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string program = EGMSHIELD_EXE;
const std::string source_dir = EGMSHIELD_SOURCE_DIR;

using egm_test::built_in_geometry_text;
using egm_test::built_in_heights_text;
using egm_test::built_in_parameters_text;
using egm_test::built_in_positions_text;
using egm_test::built_in_result;
using egm_test::input_case;
using egm_test::some_number;

std::string repeated(const std::string &value, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) {
    s += value + " ";
  }
  return s + "\n";
}

// The rows only the program can show: the output file, and the result the
// method gives for odd values.
std::vector<input_case> program_cases() {
  const std::string geometry = built_in_geometry_text;
  const std::string heights = built_in_heights_text;
  std::vector<input_case> r;
  const auto runs = [&](const char *name, const std::string &parameters,
                        const std::string &tower, const std::string &result) {
    r.push_back(input_case(name).config(parameters, tower).prints(result));
  };
  // The output file: the result is printed, then writing it fails.
  const auto cannot_write = [&](const char *name, const std::string &output,
                                const std::string &message) {
    input_case c(name);
    c.config(built_in_parameters_text, geometry).file("c.txt", "g.txt p.txt " + output);
    c.found(output).prints(built_in_result).warns(message);
    c.status = 1;
    c.output_written = false;
    r.push_back(c);
  };
  cannot_write("output file in a missing folder", "no/dir/o.txt",
               "cannot create output file \"no/dir/o.txt\": No such file or directory");
  cannot_write("output file on a full disk", "/dev/full",
               "cannot write output file \"/dev/full\": No space left on device");
  r.push_back(input_case("second run over an earlier output file")
                  .config(built_in_parameters_text, geometry)
                  .file("o.txt", "2.082005 99.000000 and more from an earlier run\n")
                  .prints(built_in_result));

  // Values the reader takes and the method gives a meaning of its own.
  runs("nan rate multiplier", "nan 0 5 1 31 2.8", geometry, "nan");
  runs("infinite rate multiplier", "inf 0 5 1 31 2.8", geometry, "inf");
  runs("lowest current 1e400: no current evaluated", "2.8 0 1e400 1 31 2.8", geometry,
       "0.000000");
  runs("all positions NaN: no stroke line, NaN shield separation", built_in_parameters_text,
       repeated("nan", 14) + heights, "nan");
  runs("all heights NaN", built_in_parameters_text, built_in_positions_text + repeated("nan", 14),
       "-nan");
  runs("all heights 0: every stroke to the ground", built_in_parameters_text,
       built_in_positions_text + repeated("0", 14), "0.000000");
  runs("heights below ground: conductor 1's height has no 0.6th power", built_in_parameters_text,
       built_in_positions_text + repeated("-10", 14), "-nan");
  runs("lowest current 0", "2.8 0 0 1 31 2.8", geometry, some_number);
  runs("negative lowest current: no power of a negative current", "2.8 0 -10 1 31 2.8", geometry,
       "-nan");
  runs("median current 0", "2.8 0 5 1 0 2.8", geometry, "-nan");
  runs("slope 90", "2.8 90 5 1 31 2.8", geometry, some_number);
  runs("slope 180", "2.8 180 5 1 31 2.8", geometry, some_number);
  runs("slope -720 is a whole turn", "2.8 -720 5 1 31 2.8", geometry, built_in_result);
  runs("coordinates of 1e300: no stroke line fits the count", built_in_parameters_text,
       repeated("1e300", 28), "0.000000");
  runs("one conductor 10,000 km away", built_in_parameters_text,
       "1e7 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9\n" + heights, some_number);
  return r;
}

// Every row through the program: status, both streams, and the output file
// (written with what was printed, or not written at all).
TEST(Egmshield, Cases) {
  std::vector<input_case> rows = egm_test::reading_cases();
  for (input_case &c : program_cases()) {
    rows.push_back(c);
  }
  for (const input_case &row : rows) {
    egm_test::temp_dir dir;
    row.lay_out(dir);
    const egm_test::program_result r = egm_test::run_program(program, row.args, dir.path());
    EXPECT_EQ(r.status, row.status) << row.name << "\nstandard error: " << r.err;
    if (!row.printed.empty() && row.printed[0] == '^') {
      EXPECT_TRUE(std::regex_search(r.out, std::regex(row.printed))) << row.name << ": " << r.out;
    } else {
      EXPECT_EQ(r.out, row.printed) << row.name;
    }
    EXPECT_TRUE(egm_test::matches_or_silent(r.err, row.err)) << row.name;
    if (!row.output_name.empty() && row.output_name[0] != '/') {  // not a device
      EXPECT_EQ(dir.exists(row.output_name), row.output_written) << row.name;
      if (row.output_written) {
        EXPECT_EQ(dir.read(row.output_name), r.out) << row.name;  // the same number
      }
    } else {
      EXPECT_FALSE(dir.exists("o.txt")) << row.name;
    }
  }
}

TEST(Egmshield, ShippedExampleTwice) {
  egm_test::temp_dir dir;
  for (const char *name : {"name_egm3.txt", "parameters.txt", "tower.txt"}) {
    dir.write(std::string("examples/") + name,
              egm_test::read_file(source_dir + "/examples/" + name));
  }
  for (int run = 0; run < 2; ++run) {
    const egm_test::program_result r =
        egm_test::run_program(program, {"examples/name_egm3.txt"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, built_in_result);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("examples/result.txt"), built_in_result);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(Egmshield, PeakMemoryOfADefaultRun) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(program, {}, dir.path());
  EXPECT_EQ(r.out, built_in_result);
  EXPECT_LT(r.peak_kib, 32 * 1024);
}
#endif

}  // namespace

namespace {

// Currents in the millions of kA make every circle hundreds of km wide: the
// run would take hours, and says so before it starts. The child is stopped
// as soon as the warning is out.
TEST(Egmshield, WarnsBeforeAVeryLongRun) {
  egm_test::temp_dir dir;
  dir.write("c.txt", "g.txt p.txt o.txt");
  dir.write("p.txt", "2.8 0 5e6 1 31 2.8");
  dir.write("g.txt", built_in_geometry_text);
  const egm_test::program_result r =
      egm_test::run_program(program, {"c.txt"}, dir.path(), "examines about");
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("^egmshield: warning: this case examines about 8\\.2e\\+09 stroke lines")))
      << r.err;
}

}  // namespace
