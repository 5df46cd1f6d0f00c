/*
 * Estimates the stroke lines from parameters 1 and 2 and the tower's coordinates and warns above
 * 1e9, without stopping the run; an estimate of exactly 1e9 stays silent.
 */
#include "apps/egmshield/warn_long_run.h"

#include <cstdio>

#include "analysis/EGM_double_x.h"
#include "diagnostics/messages.h"

namespace egm {

void warn_long_run(const run_inputs &inputs) {
  const double lines =
      egm_stroke_line_estimate(inputs.parameters[1], inputs.parameters[2], inputs.xy);
  if (lines > 1e9) {
    report_warning("this case examines about %.2g stroke lines (the built-in tower about 8 "
                   "million); the run may take a long time",
                   lines);
  }
}

}  // namespace egm
