// egmshield: shielding-failure rate of a transmission-line tower by the
// electrogeometric model. One optional argument, the configuration file
// (default "name_egm3.txt"); prints the rate of all phase conductors.
#include "analysis/EGM_double_x.h"
#include "apps/egmshield/report_result.h"
#include "apps/egmshield/warn_long_run.h"
#include "diagnostics/messages.h"
#include "io/load_inputs.h"
#include "numeric/Dqtrans_initialize.h"

int main(int argc, char **argv) {
  egm::set_program_name("egmshield");
  egm::Dqtrans_initialize();
  egm::run_inputs in = egm::default_inputs();
  const bool named = argc > 1 && argv[1] != nullptr;
  if (egm::load_configuration(named ? argv[1] : egm::default_configuration_name, named, in) != 0) {
    return 1;
  }
  egm::warn_long_run(in);
  double group1_rate = 0.0;
  double group2_rate = 0.0;
  double group3_rate = 0.0;
  double total_rate = 0.0;
  namespace pm = egm::parameter;
  const egm::parameter_set &p = in.parameters;
  egm::EGM_double_x(p[pm::rate_multiplier_1], p[pm::slope_degrees], p[pm::lowest_current],
                    p[pm::rate_multiplier_2], in.xy, p[pm::median_current],
                    p[pm::current_exponent], group1_rate, group2_rate, group3_rate, total_rate);
  // The three group rates are computed with the total and not reported here.
  return egm::report_result(total_rate, in.config_found, in.output_name);
}
