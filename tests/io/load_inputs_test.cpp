/*
 * Checks the configuration loader against a shared table of cases, and the built-in inputs it
 * starts from. Each case is laid out in its own temporary directory, and the loader runs there
 * with its output captured. The inputs begin as the defaults, so what a case leaves unset is
 * checked as well. Numbers are compared by their bits.
 */
#include "io/load_inputs.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/bits.h"
#include "tests/support/capture_output.h"
#include "tests/support/input_cases.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

// The shared reading rows, run through the reader in process: what it
// leaves in the inputs, its status and its messages.
TEST(LoadInputs, Cases) {
  for (const egm_test::input_case &c : egm_test::reading_cases()) {
    egm_test::temp_dir dir;
    c.lay_out(dir);
    egm::run_inputs in = egm::default_inputs();
    // Starts at -1 so that a status never assigned cannot pass for 0.
    int status = -1;
    egm_test::captured io = egm_test::capture_output([&] {
      egm_test::in_directory(dir.path(), [&] {
        const bool named = !c.args.empty();
        status = egm::load_configuration(named ? c.args[0] : egm::default_configuration_name,
                                         named, in);
      });
    });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(in.configuration_read, c.config_found) << c.name;
    EXPECT_EQ(io.out, "") << c.name;
    EXPECT_EQ(in.output_name, c.output_name) << c.name;
    for (std::size_t e = 0; e < 6; ++e) {
      EXPECT_SAME_BITS(in.parameters[e], c.parameters[e]) << c.name << ", parameter " << e + 1;
    }
    // The defaults with the case's own values laid over them. Elements count from 1, so element 15
    // replaces index 14.
    egm::tower_coordinates expected = egm::default_inputs().xy;
    for (const auto &[element, value] : c.geometry) {
      expected[static_cast<std::size_t>(element - 1)] = value;
    }
    for (std::size_t e = 0; e < 28; ++e) {
      EXPECT_SAME_BITS(in.xy[e], expected[e]) << c.name << ", geometry value " << e + 1;
    }
    EXPECT_TRUE(egm_test::matches_or_silent(io.err, c.err)) << c.name;
  }
}

// The built-in values are those of the published tower and parameters.
TEST(LoadInputs, BuiltInValues) {
  const egm::run_inputs in = egm::default_inputs();
  const egm::parameter_set expected{2.8, 0, 5, 1, 31, 2.8};
  for (std::size_t e = 0; e < 6; ++e) {
    EXPECT_SAME_BITS(in.parameters[e], expected[e]) << e;
  }
  // The first, the fifteenth and the last of the 28 geometry values.
  EXPECT_SAME_BITS(in.xy[0], -4.6);
  EXPECT_SAME_BITS(in.xy[14], 75.7);
  EXPECT_SAME_BITS(in.xy[27], 27.0);
  EXPECT_EQ(in.configuration_read, 0);
}


}  // namespace
