// egmshield: shielding-failure rate of a transmission-line tower by the
// electrogeometric model. One optional argument, the configuration file
// (default "name_egm3.txt"); prints the rate of all phase conductors.
#include <cstdio>
#include <cstring>

#include "fourteen_conductor/EGM_double_x.h"
#include "fourteen_conductor/run_checks.h"
#include "apps/egmshield/report_result.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_main.h"
#include "io/load_inputs.h"
#include "io/plausibility.h"
#include "fourteen_conductor/Dqtrans_initialize.h"

namespace {

void print_usage() {
  std::printf(
      "usage: egmshield [CONFIGURATION-FILE]\n"
      "\n"
      "The share rate of all phase conductors of a fourteen-conductor tower by the\n"
      "electrogeometric model, per 100 km and year (not an SFR: egmshield-report --study\n"
      "gives a tower's SFR and SFFOR), printed with six decimals and written to the\n"
      "configuration's output file.\n"
      "The configuration file (default %s) names the geometry file (14 horizontal\n"
      "positions, then 14 heights, m), the parameter file (rate multiplier 1, slope in\n"
      "degrees, lowest current in kA, rate multiplier 2, median current in kA, current\n"
      "exponent) and the output file. Without it, the built-in tower and parameters.\n",
      egm::default_configuration_name);
}

// The program itself: status 0, or 1 after a message.
int run(int argc, char **argv) {
  // Help is recognised only as the first argument: in "egmshield tower.txt --help" the second word
  // is merely counted among the ignored ones.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    print_usage();
    return 0;
  }
  if (argc > 2) {
    // argc counts the program name and the configuration file, hence the 2: argc 3 reports "1
    // argument", argc 4 reports "2 arguments".
    egm::report_warning("%d argument%s after the configuration file ignored", argc - 2,
                        argc > 3 ? "s" : "");
  }
  egm::Dqtrans_initialize();
  egm::run_inputs in = egm::default_inputs();
  // Tells load_configuration whether the user asked for this file or the default name is merely
  // being tried.
  const bool named = argc > 1 && argv[1] != nullptr;
  if (egm::load_configuration(named ? argv[1] : egm::default_configuration_name, named, in) != 0) {
    return 1;
  }
  namespace pm = egm::parameter;
  // A reference into in, so it must be bound to the same object that load_configuration has filled
  // and that the analysis reads.
  const egm::parameter_set &p = in.parameters;
  // These three calls only warn; none of them can stop the run, and they come before the analysis
  // so that the user reads them before any wait.
  egm::warn_meaningless_inputs(in);
  egm::warn_thread_request(0);
  egm::warn_run_size(p[pm::slope_degrees], p[pm::lowest_current], in.xy);
  // EGM_double_x hands its results back through these four references.
  double group1_rate = 0.0;
  double group2_rate = 0.0;
  double group3_rate = 0.0;
  double total_rate = 0.0;
  egm::EGM_double_x(p[pm::rate_multiplier_1], p[pm::slope_degrees], p[pm::lowest_current],
                    p[pm::rate_multiplier_2], in.xy, p[pm::median_current],
                    p[pm::current_exponent], group1_rate, group2_rate, group3_rate, total_rate);
  // The three group rates are computed with the total and not reported here.
  egm::warn_meaningless_rate("the total rate", total_rate);
  // The output file is written only if a configuration was read; otherwise the rate goes to
  // standard output alone.
  return egm::report_result(total_rate, in.configuration_read, in.output_name);
}

}  // namespace

int main(int argc, char **argv) {
  // Set before run_main, so that the name is in place before anything can be reported.
  egm::set_program_name("egmshield");
  return egm::run_main([&] { return run(argc, argv); });
}
