// egmshield: shielding-failure rate of a transmission-line tower by the
// electrogeometric model. One optional argument, the configuration file
// (default "name_egm3.txt"); prints the rate of all phase conductors.
#include "analysis/EGM_double_x.h"
#include "app/load_inputs.h"
#include "app/report_result.h"
#include "app/warn_long_run.h"
#include "numeric/Dqtrans_initialize.h"

int main(int argc, char **argv) {
  egm::Dqtrans_initialize();
  egm::run_inputs in = egm::default_inputs();
  if (egm::load_inputs(argc, argv, in) != 0) {
    return 1;
  }
  egm::warn_long_run(in);
  double group1_rate = 0.0;
  double group2_rate = 0.0;
  double group3_rate = 0.0;
  double total_rate = 0.0;
  const egm::parameter_set &p = in.parameters;
  egm::EGM_double_x(p[0], p[1], p[2], p[3], in.xy, p[4], p[5], group1_rate, group2_rate,
                    group3_rate, total_rate);
  // The three group rates are computed with the total and not reported here.
  return egm::report_result(total_rate, in.config_found, in.output_name);
}
