/*
 * Judges the size of a case before it runs and gives at most one warning: for an empty current
 * grid, else for too many estimated stroke lines, else for none.
 */
#include "fourteen_conductor/run_checks.h"

#include "fourteen_conductor/EGM_double_x.h"
#include "diagnostics/messages.h"

namespace egm {

void warn_run_size(double slope_degrees, double lowest_current, const conductor_xy &xy) {
  const int n = egm_current_count(lowest_current);
  if (n == 0) {
    report_warning("lowest current %g kA gives no current to evaluate; no stroke line is "
                   "examined and every rate is 0",
                   lowest_current);
    return;
  }
  const double lines = egm_stroke_line_estimate(slope_degrees, lowest_current, xy);
  if (lines > 1e9) {
    report_warning("this case examines about %.2g stroke lines (the built-in tower about 8 "
                   "million); the run may take a long time",
                   lines);
  } else if (lines == 0.0 && egm_stroke_line_estimate(slope_degrees, lowest_current, xy, 0) == 0.0) {
    // Reached only when both estimates, the plain one and the one called with a last argument of
    // 0, come out exactly 0.
    report_warning("no stroke line is examined: every sweep window is empty, not a number, "
                   "infinite or too wide to count its lines (beyond 2147483647); the rates "
                   "come out 0 or not a number");
  }
}

}  // namespace egm
