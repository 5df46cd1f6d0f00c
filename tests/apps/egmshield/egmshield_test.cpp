// The egmshield program itself, run as a child process in a temporary
// directory: one row per case, the files as bytes in, the exit status, both
// output streams and the output file out.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <future>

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

  // Values the reader takes and the method gives a meaning of its own: the
  // result stands, and a warning names each value that has no physical
  // meaning, and a result that is not a number or negative.
  const auto warned = [&](const char *name, const std::string &parameters,
                          const std::string &tower, const std::string &result,
                          const std::string &pattern) {
    r.push_back(input_case(name).config(parameters, tower).prints(result).warns(pattern));
  };
  const std::string no_meaning = "has no physical meaning";
  const std::string not_a_number = "warning: the total rate is not a number";
  const std::string no_line = "warning: no stroke line is examined";
  warned("nan rate multiplier", "nan 0 5 1 31 2.8", geometry, "nan",
         "^egmshield: warning: rate multiplier 1 nan has no physical meaning \\(it should be 0 "
         "or more\\); the method takes it as it stands\n.*" + not_a_number);
  warned("infinite rate multiplier", "inf 0 5 1 31 2.8", geometry, "inf",
         "rate multiplier 1 inf " + no_meaning);
  warned("negative rate multiplier", "-2.8 0 5 1 31 2.8", geometry, "-2.082005",
         "rate multiplier 1 -2.8 " + no_meaning + ".*\n.*the total rate -2.082005 is negative");
  warned("negative current exponent", "2.8 0 5 1 31 -2.8", geometry, "^-[0-9.]+$",
         "current exponent -2.8 " + no_meaning + ".*\n.*is negative");
  warned("lowest current 1e400: no current evaluated", "2.8 0 1e400 1 31 2.8", geometry,
         "0.000000",
         "lowest current inf kA " + no_meaning +
             ".*\n.*lowest current inf kA gives no current to evaluate");
  warned("lowest current 1e13: every window too wide to count", "2.8 0 1e13 1 31 2.8", geometry,
         "0.000000", "^egmshield: " + no_line);
  warned("all positions NaN: no stroke line, NaN shield separation", built_in_parameters_text,
         repeated("nan", 14) + heights, "nan", no_line + ".*\n.*" + not_a_number);
  warned("all heights NaN", built_in_parameters_text,
         built_in_positions_text + repeated("nan", 14), "-nan",
         "height nan m of conductor 1 " + no_meaning);
  warned("all heights 0: every stroke to the ground", built_in_parameters_text,
         built_in_positions_text + repeated("0", 14), "0.000000",
         "^egmshield: warning: height 0 m of conductor 1 " + no_meaning + "[^\n]*\n$");
  warned("heights below ground: conductor 1's height has no 0.6th power",
         built_in_parameters_text, built_in_positions_text + repeated("-10", 14), "-nan",
         "height -10 m of conductor 1 " + no_meaning + ".*\n.*" + no_line);
  warned("lowest current 0", "2.8 0 0 1 31 2.8", geometry, some_number,
         "lowest current 0 kA " + no_meaning);
  warned("negative lowest current: no power of a negative current", "2.8 0 -0.5 1 31 2.8",
         geometry, "-nan", "lowest current -0.5 kA " + no_meaning + ".*\n.*" + not_a_number);
  warned("median current 0", "2.8 0 5 1 0 2.8", geometry, "-nan",
         "median current 0 kA " + no_meaning + ".*\n.*" + not_a_number);
  warned("negative median current", "2.8 0 5 1 -31 2.8", geometry, "-nan",
         "median current -31 kA " + no_meaning);
  warned("slope 90", "2.8 90 5 1 31 2.8", geometry, some_number,
         "slope 90 degrees " + no_meaning + " \\(it should be between -90 and 90 degrees\\)");
  // The value refused in full: not the "90" of six digits, which reads as
  // the bound.
  warned("slope a hair beyond 90", "2.8 90.0000001 5 1 31 2.8", geometry, some_number,
         "slope 90.0000001 degrees " + no_meaning);
  warned("slope 180: the tower upside down", "2.8 180 5 1 31 2.8", geometry, some_number,
         "slope 180 degrees " + no_meaning);
  warned("slope 360, a full turn", "2.8 360 5 1 31 2.8", geometry, "^[0-9.]+$",
         "slope 360 degrees " + no_meaning);
  warned("slope -720 is two whole turns", "2.8 -720 5 1 31 2.8", geometry, built_in_result,
         "slope -720 degrees " + no_meaning);
  warned("coordinates of 1e300: no stroke line fits the count", built_in_parameters_text,
         repeated("1e300", 28), "0.000000", no_line);
  runs("one conductor 10,000 km away", built_in_parameters_text,
       "1e7 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9\n" + heights, some_number);

  // The machine: a thread count far beyond it is reduced, never a crash.
  for (const char *threads : {"100000", "2147483647"}) {
    input_case c(std::string("OMP_NUM_THREADS=") + threads);
    c.config(built_in_parameters_text, geometry)
        .prints(built_in_result)
        .warns(std::string("^egmshield: warning: ") + threads +
               " threads asked for \\(OMP_NUM_THREADS\\), more than the [0-9]+ processors of "
               "this machine; the analysis runs on [0-9]+\n$");
    c.env = {{"OMP_NUM_THREADS", threads}};
    r.push_back(c);
  }
  // Help.
  for (const char *option : {"--help", "-h"}) {
    input_case c(option);
    c.arg(option).prints("^usage: egmshield \\[CONFIGURATION-FILE\\]\n(.|\n)*name_egm3.txt");
    c.file("name_egm3.txt", "g.txt p.txt o.txt");  // not read
    c.output_name = "o.txt";
    r.push_back(c);
  }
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
    const egm_test::program_result r =
        egm_test::run_program(program, row.args, dir.path(), "", row.env);
    EXPECT_EQ(r.status, row.status) << row.name << "\nstandard error: " << r.err;
    if (!row.printed.empty() && row.printed[0] == '^') {
      EXPECT_TRUE(std::regex_search(r.out, std::regex(row.printed))) << row.name << ": " << r.out;
    } else {
      EXPECT_EQ(r.out, row.printed) << row.name;
    }
    EXPECT_TRUE(egm_test::matches_or_silent(r.err, row.program_stderr())) << row.name;
    for (const auto &[path, bytes] : row.files) {  // no input is ever changed
      if (path != row.output_name || !row.output_written) {
        EXPECT_EQ(dir.read(path), bytes) << row.name << ": " << path;
      }
    }
    // An output file that names an input in any spelling.
    bool laid_out = false;
    for (const auto &[path, bytes] : row.files) {
      std::error_code ec;
      laid_out = laid_out || std::filesystem::equivalent(dir.path() + "/" + path,
                                                         dir.path() + "/" + row.output_name, ec);
    }
    if (!row.output_name.empty() && row.output_name[0] != '/' &&  // not a device
        !(laid_out && !row.output_written)) {                     // an input, kept above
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

namespace {

// Write text into a named pipe from another thread: the open waits for the
// reader, so the writer must not be the test's own thread.
std::thread feed_pipe(const std::string &path, std::string text) {
  return std::thread([path, text = std::move(text)] {
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f != nullptr) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  });
}

// A configuration file and a parameter file that are named pipes: each is
// opened once and read as it streams (a second open of a pipe would find its
// writer gone and wait for ever), and a token that is not a number is shown
// although a pipe cannot be read back.
TEST(Egmshield, NamedPipesAreReadOnce) {
  egm_test::temp_dir dir;
  ASSERT_EQ(mkfifo((dir.path() + "/c.fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir.path() + "/p.fifo").c_str(), 0600), 0);
  dir.write("g.txt", built_in_geometry_text);
  std::thread config = feed_pipe(dir.path() + "/c.fifo", "g.txt p.fifo o.txt\n");
  std::thread parameters = feed_pipe(dir.path() + "/p.fifo", "2.8 0 five 1 31 2.8\n");
  const egm_test::program_result r = egm_test::run_program(program, {"c.fifo"}, dir.path());
  config.join();
  parameters.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, built_in_result);
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "^egmshield: warning: parameter file \"p.fifo\": read 2 of 6 values, stopped at line "
             "1 by \"five\", which is not a number"));
  EXPECT_EQ(dir.read("o.txt"), built_in_result);
}

// A named pipe that no writer opens holds no run forever: after a wait it
// reads as empty, as the configuration file and as the parameter file a
// configuration names (both at once, each waits the same ten seconds).
TEST(Egmshield, NamedPipesWithoutAWriterReadAsEmpty) {
  egm_test::temp_dir dir;
  ASSERT_EQ(mkfifo((dir.path() + "/c.fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir.path() + "/p.fifo").c_str(), 0600), 0);
  dir.write("g.txt", built_in_geometry_text);
  dir.write("c.txt", "g.txt p.fifo o.txt\n");
  auto config = std::async(std::launch::async,
                           [&] { return egm_test::run_program(program, {"c.fifo"}, dir.path()); });
  const egm_test::program_result named = egm_test::run_program(program, {"c.txt"}, dir.path());
  const egm_test::program_result r = config.get();
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "^egmshield: configuration file \"c.fifo\" holds 0 of the 3 names it needs"))
      << r.err;
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(egm_test::matches_or_silent(
      named.err, "^egmshield: warning: parameter file \"p.fifo\": read 0 of 6 values, the file "
                 "ends there"))
      << named.err;
}

// A configuration file that exists but may not be read is an error, not a
// missing file. Root reads every file, so this runs for other users only.
TEST(Egmshield, UnreadableConfigurationIsAnError) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may read a file of mode 000";
  }
  egm_test::temp_dir dir;
  dir.write("name_egm3.txt", "g.txt p.txt o.txt");
  ASSERT_EQ(chmod((dir.path() + "/name_egm3.txt").c_str(), 0), 0);
  const egm_test::program_result r = egm_test::run_program(program, {}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "^egmshield: cannot open configuration file \"name_egm3.txt\": Permission denied\n$"));
}

}  // namespace
