// The egmshield program itself, run as a child process in a temporary
// directory: one row per case, the files as bytes in, the exit status, both
// output streams and the output file out.
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

// EGMSHIELD_EXE and EGMSHIELD_SOURCE_DIR are macros that have to be defined when this file is
// compiled, each as text a std::string can be made from. Nothing here sets a fallback.
const std::string program = EGMSHIELD_EXE;
const std::string source_dir = EGMSHIELD_SOURCE_DIR;

// The built-in case prints 2.082005 (an independent reading of the method
// gives 2.0820050612243817).
const char *const built_in = "2.082005";
// A finite result: six decimals, nothing else.
const char *const some_number = "^-?[0-9]+\\.[0-9]{6}$";

// The six values the program also has built in, so a row that reads them with the built-in
// geometry must print the same number as a run with no files at all.
const char *const default_parameters = "2.8 0 5 1 31 2.8\n";
// The geometry file is 14 positions followed by 14 heights, 28 values in all, and value i of one
// list belongs with value i of the other. Rows replace one half and keep the other, so both lists
// must stay at 14.
const std::string positions = "-4.6 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9\n";
const std::string heights = "75.7 75.7 70.7 61.8 53.3 70.7 61.8 53.3 44.4 35.9 27 44.4 35.9 27\n";
// Has to stay below the two strings it joins: globals of one file are initialised in the order
// they are defined.
const std::string built_in_geometry = positions + heights;

// Each value is followed by a space and the whole by a line end, so another list can be appended
// directly: repeated("0", 3) gives "0 0 0 " and a newline.
std::string repeated(const std::string &value, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) {
    s += value + " ";
  }
  return s + "\n";
}

// Rows are filled by position, without field names, so a field added or moved here means changing
// every initialiser in rows() and the one in writes().
struct Row {
  const char *name;
  std::map<std::string, std::string> files;  // relative name -> bytes
  std::vector<std::string> dirs;
  std::vector<std::string> args;
  int status;
  std::string out;       // exact, or a pattern when it starts with '^'
  std::string err;       // pattern searched in standard error; "" for silence
  std::string out_file;  // output file to look at afterwards ("" for none)
  // Looked at only when out_file is named; false then demands that the file is absent.
  bool out_file_exists;
  // Left empty for a file that should exist, it makes the test compare the file with what the
  // program printed.
  std::string out_file_text;  // its contents, when it exists
};

// A configuration naming g.txt, p.txt and o.txt, with the given contents.
std::map<std::string, std::string> case_files(const std::string &parameters,
                                              const std::string &geometry) {
  // The configuration names the geometry before the parameters, the reverse of this function's
  // arguments.
  return {{"c.txt", "g.txt p.txt o.txt\n"}, {"p.txt", parameters}, {"g.txt", geometry}};
}

// A run of the given files through c.txt that prints and writes `result`.
Row writes(const char *name, std::map<std::string, std::string> files, const std::string &result,
           const std::string &err = "") {
  // A pattern cannot serve as the file's exact contents, so for one the text stays empty and the
  // file is held against standard output instead.
  const bool exact = result[0] != '^';
  return {name, std::move(files), {}, {"c.txt"}, 0, result, err, "o.txt", true,
          exact ? result : std::string()};
}

// Ten folder names of 240 letters and a slash make 10 * 241 = 2,410 characters. Each name stays
// below the usual limit of 255 bytes, and the whole below Linux's 4,096 for a path.
std::string long_dir() {
  std::string p;
  for (int i = 0; i < 10; ++i) {
    p += std::string(240, static_cast<char>('a' + i)) + "/";
  }
  return p;  // 2,410 characters
}

std::vector<Row> rows() {
  std::vector<Row> r;
  // Which configuration is read.
  r.push_back({"no argument, no name_egm3.txt: built-in, silent, no file", {}, {}, {}, 0,
               built_in, "", "o.txt", false, ""});
  r.push_back({"no argument, name_egm3.txt read",
               {{"name_egm3.txt", "g.txt p.txt o.txt"},
                {"p.txt", default_parameters},
                {"g.txt", built_in_geometry}},
               {}, {}, 0, built_in, "", "o.txt", true, built_in});
  // The name_egm3.txt lying there is a trap: it names files that do not exist, so a program that
  // fell back to it would fail instead of printing the built-in result.
  r.push_back({"argument naming a missing file: built-in, warning, no file",
               {{"name_egm3.txt", "g.txt p.txt o.txt"}},
               {}, {"absent.txt"}, 0, built_in,
               "^egmshield: warning: cannot open configuration file \"absent.txt\" \\(No such "
               "file or directory\\); using the built-in tower and parameters, no output file is "
               "written\n$",
               "o.txt", false, ""});
  r.push_back({"empty configuration file", {{"c.txt", ""}}, {}, {"c.txt"}, 1, "",
               "^egmshield: configuration file \"c.txt\" holds 0 of the 3 names", "", false, ""});
  r.push_back({"one name", {{"c.txt", "g.txt\n"}}, {}, {"c.txt"}, 1, "", "holds 1 of the 3 names",
               "", false, ""});
  r.push_back({"two names", {{"c.txt", "g.txt p.txt"}}, {}, {"c.txt"}, 1, "",
               "holds 2 of the 3 names", "", false, ""});
  r.push_back(writes("names on separate lines",
                     {{"c.txt", "g.txt\n\np.txt\n\to.txt\n"},
                      {"p.txt", default_parameters},
                      {"g.txt", built_in_geometry}},
                     built_in));
  // The message must say "cannot read", not "cannot open": on Linux a directory can be opened for
  // reading, and only the read itself fails.
  r.push_back({"configuration argument is a directory", {}, {"conf"}, {"conf"}, 1, "",
               "cannot read configuration file \"conf\": Is a directory", "", false, ""});
  r.push_back({"geometry file is a directory",
               {{"c.txt", "gd p.txt o.txt"}, {"p.txt", default_parameters}}, {"gd"}, {"c.txt"}, 1,
               "", "cannot read geometry file \"gd\": Is a directory", "o.txt", false, ""});
  // The geometry file is short as well, yet the message expected is about p.txt alone, so the
  // missing parameter file must end the run before the geometry is complained about.
  r.push_back({"missing parameter file", {{"c.txt", "g.txt p.txt o.txt"}, {"g.txt", positions}},
               {}, {"c.txt"}, 1, "",
               "^egmshield: cannot open parameter file \"p.txt\": No such file or directory\n$",
               "o.txt", false, ""});
  r.push_back({"missing geometry file", {{"c.txt", "g.txt p.txt o.txt"}, {"p.txt", "1"}}, {},
               {"c.txt"}, 1, "", "cannot open geometry file \"g.txt\": No such file", "o.txt",
               false, ""});
  // The result is still expected on standard output; only the exit status and the message tell
  // that the file failed.
  r.push_back({"output file in a missing folder",
               {{"c.txt", "g.txt p.txt no/dir/o.txt"},
                {"p.txt", default_parameters},
                {"g.txt", built_in_geometry}},
               {}, {"c.txt"}, 1, built_in,
               "cannot create output file \"no/dir/o.txt\": No such file or directory",
               "no/dir/o.txt", false, ""});
  // Linux's /dev/full opens normally and refuses every write, so this reaches the write error that
  // a missing folder cannot. With buffered output such an error may show only at the flush or
  // close.
  r.push_back({"output file on a full disk",
               {{"c.txt", "g.txt p.txt /dev/full"},
                {"p.txt", default_parameters},
                {"g.txt", built_in_geometry}},
               {}, {"c.txt"}, 1, built_in,
               "cannot write output file \"/dev/full\": No space left on device", "", false, ""});
  // The old contents are longer than the result and begin with the same digits, so only an output
  // file that is cut to the new length passes.
  r.push_back({"second run over an earlier output file",
               {{"c.txt", "g.txt p.txt o.txt"},
                {"p.txt", default_parameters},
                {"g.txt", built_in_geometry},
                {"o.txt", "2.082005 99.000000 and more from an earlier run\n"}},
               {}, {"c.txt"}, 0, built_in, "", "o.txt", true, built_in});

  // Parameter and geometry files as people write them.
  r.push_back(writes("empty parameter and geometry files", case_files("", ""), built_in,
                     "parameter file \"p.txt\": read 0 of 6 values, the file ends there.*\n"
                     ".*geometry file \"g.txt\": read 0 of 28 values, the file ends there"));
  // The three values given equal the built-in ones and the three missing ones keep theirs, hence
  // the unchanged result beside the warning.
  r.push_back(writes("short parameter file", case_files("2.8 0 5", built_in_geometry), built_in,
                     "read 3 of 6 values, the file ends there"));
  r.push_back(writes("non-numeric token midway", case_files("2.8 0 five 1 31 2.8", built_in_geometry),
                     built_in, "read 2 of 6 values, stopped at line 1 by \"five\""));
  // These are the same six numbers exactly: 0x1.4p+2 is 1.25 * 4 = 5, and 0x1.fp+4 is 1.9375 * 16
  // = 31.
  r.push_back(writes("hexadecimal floats",
                     case_files("0x1.6666666666666p+1 0x0p+0 0x1.4p+2 0x1p+0 0x1.fp+4 "
                                "0x1.6666666666666p+1",
                                built_in_geometry),
                     built_in));
  r.push_back(writes("CR-LF line ends",
                     case_files("2.8\r\n0\r\n5\r\n1\r\n31\r\n2.8\r\n",
                                "-4.6\r\n4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9\r\n75.7 "
                                "75.7 70.7 61.8 53.3 70.7 61.8 53.3 44.4 35.9 27 44.4 35.9 27\r\n"),
                     built_in));
  // The literal is split after \xBF because a hexadecimal escape takes in every hex digit that
  // follows, and would swallow the 2 of 2.8. The next row needs no split, as g is no hex digit.
  r.push_back(writes("UTF-8 byte-order mark before the parameters",
                     case_files("\xEF\xBB\xBF" "2.8 0 5 1 31 2.8", built_in_geometry), built_in,
                     "read 0 of 6 values, stopped at line 1 by \"\\\\xEF\\\\xBB\\\\xBF2.8\""));
  r.push_back({"UTF-8 byte-order mark before the names: named in the message",
               {{"c.txt", "\xEF\xBB\xBFg.txt p.txt o.txt"}, {"p.txt", default_parameters},
                {"g.txt", built_in_geometry}},
               {}, {"c.txt"}, 1, "",
               "cannot open geometry file \"\\\\xEF\\\\xBB\\\\xBFg.txt\"", "o.txt", false, ""});
  // The lengths are given because the bytes include NUL, at which a std::string made from a plain
  // literal would end.
  r.push_back(writes("binary garbage",
                     case_files(std::string("\x00\x01\xff\xfe garbage\x7f", 14),
                                std::string("\x89PNG\r\n\x1a\n\x00\x00", 10)),
                     built_in, "read 0 of 6 values.*\n.*read 0 of 28 values"));
  r.push_back(writes("very long lines",
                     case_files(std::string(200000, ' ') + default_parameters,
                                std::string(100000, '\t') + positions + std::string(100000, ' ') +
                                    heights),
                     built_in));
  // The zeros do not change the value 2.8. A reader that cut the token at a fixed length would
  // take the leftover zeros for the next parameters.
  r.push_back(writes("a number of thousands of digits",
                     case_files("2.8" + std::string(5000, '0') + " 0 5 1 31 2.8", built_in_geometry),
                     built_in));
  {
    const std::string d = long_dir();
    // The configuration line comes to 3 * 2,415 + 2 = 7,247 characters. No folders are listed, so
    // the row relies on temp_dir's write to make those in a file's name.
    r.push_back({"names of thousands of characters",
                 {{"c.txt", d + "g.txt " + d + "p.txt " + d + "o.txt"},
                  {d + "p.txt", default_parameters},
                  {d + "g.txt", built_in_geometry}},
                 {}, {"c.txt"}, 0, built_in, "", d + "o.txt", true, built_in});
  }
  r.push_back(writes("nan, inf and 1e400 in the parameters",
                     case_files("nan 0 5 1 31 2.8", built_in_geometry), "nan"));
  r.push_back(writes("infinite rate multiplier", case_files("inf 0 5 1 31 2.8", built_in_geometry),
                     "inf"));
  // 1e400 is beyond the range of a double, but the row expects silence: the value is to be
  // accepted, not reported as an unreadable token.
  r.push_back(writes("lowest current 1e400: no current evaluated",
                     case_files("2.8 0 1e400 1 31 2.8", built_in_geometry), "0.000000"));

  // Extreme but well-formed values: bounded time, the result the method gives.
  r.push_back(writes("all positions NaN: no stroke line, NaN shield separation",
                     case_files(default_parameters, repeated("nan", 14) + heights), "nan"));
  r.push_back(writes("all heights NaN", case_files(default_parameters, positions + repeated("nan", 14)),
                     "-nan"));
  r.push_back(writes("all heights 0: every stroke to the ground",
                     case_files(default_parameters, positions + repeated("0", 14)), "0.000000"));
  // A negative number to a fractional power is NaN. The sign belongs to the exact text expected:
  // glibc prints a NaN whose sign bit is set as "-nan", so these rows depend on the platform's
  // arithmetic and printing.
  r.push_back(writes("heights below ground: conductor 1's height has no 0.6th power",
                     case_files(default_parameters, positions + repeated("-10", 14)), "-nan"));
  r.push_back(writes("lowest current 0", case_files("2.8 0 0 1 31 2.8", built_in_geometry),
                     some_number));
  r.push_back(writes("negative lowest current: no power of a negative current",
                     case_files("2.8 0 -10 1 31 2.8", built_in_geometry), "-nan"));
  r.push_back(writes("median current 0", case_files("2.8 0 5 1 0 2.8", built_in_geometry), "-nan"));
  r.push_back(writes("slope 90", case_files("2.8 90 5 1 31 2.8", built_in_geometry), some_number));
  r.push_back(writes("slope 180", case_files("2.8 180 5 1 31 2.8", built_in_geometry),
                     some_number));
  // -720 degrees is two full turns, so the result must agree with slope 0 in all six decimals.
  r.push_back(writes("slope -720 is a whole turn", case_files("2.8 -720 5 1 31 2.8", built_in_geometry),
                     built_in));
  r.push_back(writes("coordinates of 1e300: no stroke line fits the count",
                     case_files(default_parameters, repeated("1e300", 28)), "0.000000"));
  // Only the first position changes, to 1e7 m. The row checks that the run ends with a finite
  // number, not which one.
  r.push_back(writes("one conductor 10,000 km away",
                     case_files(default_parameters,
                                "1e7 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9\n" + heights),
                     some_number));
  return r;
}

// Every row gets a fresh directory, so the names c.txt, g.txt and o.txt can recur without one row
// seeing another's files. The checks are EXPECT, not ASSERT, so a failing row does not stop the
// later ones; row.name tells which it was.
TEST(Egmshield, Cases) {
  for (const Row &row : rows()) {
    egm_test::temp_dir dir;
    for (const auto &[name, bytes] : row.files) {
      dir.write(name, bytes);
    }
    for (const std::string &d : row.dirs) {
      dir.make_dir(d);
    }
    const egm_test::program_result r = egm_test::run_program(program, row.args, dir.path());
    EXPECT_EQ(r.status, row.status) << row.name << "\nstandard error: " << r.err;
    // An empty out takes the exact branch and so demands that nothing was printed.
    if (!row.out.empty() && row.out[0] == '^') {
      EXPECT_TRUE(std::regex_search(r.out, std::regex(row.out))) << row.name << ": " << r.out;
    } else {
      EXPECT_EQ(r.out, row.out) << row.name;
    }
    EXPECT_TRUE(egm_test::matches_or_silent(r.err, row.err)) << row.name;
    if (!row.out_file.empty()) {
      EXPECT_EQ(dir.exists(row.out_file), row.out_file_exists) << row.name;
      if (row.out_file_exists && !row.out_file_text.empty()) {
        EXPECT_EQ(dir.read(row.out_file), row.out_file_text) << row.name;
      } else if (row.out_file_exists) {
        EXPECT_EQ(dir.read(row.out_file), r.out) << row.name;  // the same number
      }
    }
  }
}

// The example is copied into the temporary directory, so its result file is not written into the
// source tree.
TEST(Egmshield, ShippedExampleTwice) {
  egm_test::temp_dir dir;
  for (const char *name : {"name_egm3.txt", "parameters.txt", "tower.txt"}) {
    dir.write(std::string("examples/") + name,
              egm_test::read_file(source_dir + "/examples/" + name));
  }
  // The second run meets the result.txt of the first and must replace it; appending would leave
  // the number there twice.
  for (int run = 0; run < 2; ++run) {
    const egm_test::program_result r =
        egm_test::run_program(program, {"examples/name_egm3.txt"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, built_in);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("examples/result.txt"), built_in);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// AddressSanitizer adds much memory of its own, so the limit of 32 * 1024 KiB = 32 MiB would mean
// nothing in such a build. The output is compared too, so that the figure belongs to a run that
// finished its work.
TEST(Egmshield, PeakMemoryOfADefaultRun) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(program, {}, dir.path());
  EXPECT_EQ(r.out, built_in);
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
  dir.write("g.txt", built_in_geometry);
  // The last argument is the text at which run_program stops the child. The exit status is not
  // checked, since the program does not end by itself.
  const egm_test::program_result r =
      egm_test::run_program(program, {"c.txt"}, dir.path(), "examines about");
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("^egmshield: warning: this case examines about 8\\.2e\\+09 stroke lines")))
      << r.err;
}

}  // namespace
