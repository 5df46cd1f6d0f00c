// The egmshield program itself, run as a child process in a temporary
// directory.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string program = EGMSHIELD_EXE;
const std::string source_dir = EGMSHIELD_SOURCE_DIR;

// The built-in tower and parameters give 2.082005 (an independent reading of
// the method gives 2.0820050612243817).
TEST(Egmshield, BuiltInRunWithoutConfiguration) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(program, {}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2.082005");
  EXPECT_EQ(r.err, "");  // the demonstration run is silent
  EXPECT_FALSE(dir.exists("examples/result.txt"));
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(r.peak_kib, 32 * 1024);  // a default run stays under 32 MB
#endif
}

TEST(Egmshield, ShippedExampleTwice) {
  egm_test::temp_dir dir;
  for (const char *name : {"name_egm3.txt", "parameters.txt", "tower.txt"}) {
    dir.write(std::string("examples/") + name,
              egm_test::read_file(source_dir + "/examples/" + name));
  }
  dir.write("examples/result.txt", "17.000000 left over from an earlier run\n");
  for (int run = 0; run < 2; ++run) {
    const egm_test::program_result r =
        egm_test::run_program(program, {"examples/name_egm3.txt"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2.082005");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("examples/result.txt"), "2.082005");
  }
}

TEST(Egmshield, MissingConfigurationArgument) {
  egm_test::temp_dir dir;
  dir.write("name_egm3.txt", "not consulted");
  const egm_test::program_result r = egm_test::run_program(program, {"absent.txt"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2.082005");
  EXPECT_NE(r.err.find("warning: cannot open configuration file \"absent.txt\""),
            std::string::npos)
      << r.err;
}

TEST(Egmshield, ErrorsPrintNoResult) {
  egm_test::temp_dir dir;
  dir.write("c.txt", "g.txt p.txt\n");
  const egm_test::program_result r = egm_test::run_program(program, {"c.txt"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("holds 2 of the 3 names"), std::string::npos) << r.err;
}

}  // namespace
