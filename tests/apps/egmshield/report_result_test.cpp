/*
 * Runs egm::report_result with stdout and stderr captured and a fresh temporary directory for each
 * case. A table then gives the expected status, file contents and error text, while the printed
 * number must be the same in all of them. A second test checks the text of chosen doubles on
 * stdout and in the file.
 */
#include "apps/egmshield/report_result.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/built_in_case.h"
#include "tests/support/capture_output.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

struct ReportCase {
  const char *name;
  int config_found;
  const char *output;  // relative to the temporary directory; "/dev/full" as is
  int status;
  const char *file_after;  // expected file contents, nullptr: no file written
  const char *stderr_pattern;
};

// stdout carries "%f" of the rate, the file "%lf" (the same six decimals),
// neither with a line break.
const ReportCase report_cases[] = {
    {"no configuration: no file", 0, "out.txt", 0, nullptr, ""},
    {"file written", 1, "out.txt", 0, "2.082005", ""},
    {"earlier content replaced", 1, "old.txt", 0, "2.082005", ""},
    {"missing folder", 1, "no/such/dir/out.txt", 1, nullptr,
     "^egmshield: cannot create output file \".*no/such/dir/out.txt\": No such file or "
     "directory\n$"},
    {"output is a directory", 1, "adir", 1, nullptr, "cannot create output file .*Is a directory"},
    {"full disk", 1, "/dev/full", 1, nullptr,
     "cannot write output file \"/dev/full\": No space left on device"},
};

TEST(ReportResult, Cases) {
  for (const ReportCase &c : report_cases) {
    egm_test::temp_dir dir;
    // Longer than the eight characters of 2.082005, so a write that did not truncate would leave a
    // visible tail.
    dir.write("old.txt", "99.000000 and a much longer earlier content\n");
    dir.make_dir("adir");
    const std::string output =
        c.output[0] == '/' ? std::string(c.output) : dir.path() + "/" + c.output;
    // No case expects -1, so a call that never set the status would fail.
    int status = -1;
    const egm_test::captured io = egm_test::capture_output(
        [&] { status = egm::report_result(egm_test::built_in_total_rate, c.config_found, output); });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(io.out, "2.082005") << c.name;  // the number goes out whatever happens next
    if (c.output[0] != '/') {
      if (c.file_after == nullptr) {
        // The directory adir does exist at its path, so the check asks for a regular file, not for
        // mere existence.
        EXPECT_FALSE(std::filesystem::is_regular_file(output)) << c.name;
      } else {
        EXPECT_EQ(dir.read(c.output), c.file_after) << c.name;
      }
    }
    EXPECT_TRUE(egm_test::matches_or_silent(io.err, c.stderr_pattern)) << c.name;
  }
}

TEST(ReportResult, FormatsAsPercentF) {
  struct Case {
    double value;
    const char *text;
  };
  // The seventh decimal is rounded, not cut: 1234.5678915 ends in 892. Negative zero keeps its
  // sign.
  const Case cases[] = {{0.0, "0.000000"}, {1234.5678915, "1234.567892"}, {-0.0, "-0.000000"}};
  for (const Case &c : cases) {
    egm_test::temp_dir dir;
    const egm_test::captured io =
        egm_test::capture_output([&] { egm::report_result(c.value, 1, dir.path() + "/o"); });
    EXPECT_EQ(io.out, c.text);
    EXPECT_EQ(dir.read("o"), c.text);
  }
}

}  // namespace
