/*
 * Works out how many threads a run may use and warns, before a run, about settings that ask for
 * too many threads, give no current, or sweep a vast or zero number of stroke lines. The checks
 * only report: they change no input and stop nothing.
 */
#include "analysis/run_checks.h"

#include <omp.h>

#include "analysis/EGM_double_x.h"
#include "diagnostics/messages.h"

namespace egm {

// A request of 0 or less takes OpenMP's own maximum; the result is then capped by processors and
// by cells. With 4 processors, a request of 8 for 100 cells gives 4, and 0 cells still gives 1.
int egm_team_size(int requested, long long cells) {
  long long team = requested > 0 ? requested : omp_get_max_threads();
  const long long processors = omp_get_num_procs();
  team = team < processors ? team : processors;
  team = team < cells ? team : cells;
  return team < 1 ? 1 : static_cast<int>(team);
}

void warn_thread_request(int requested) {
  const int asked = requested > 0 ? requested : omp_get_max_threads();
  const int processors = omp_get_num_procs();
  if (asked > processors) {
    report_warning("%d threads asked for (%s), more than the %d processors of this machine; "
                   "the analysis runs on %d",
                   asked, requested > 0 ? "--threads" : "OMP_NUM_THREADS", processors,
                   processors);
  }
}

void warn_run_size(double slope_degrees, double lowest_current, const conductor_xy &xy) {
  const int n = egm_current_count(lowest_current);
  if (n == 0) {
    report_warning("lowest current %g kA gives no current to evaluate; no stroke line is "
                   "examined and every rate is 0",
                   lowest_current);
    // Returns here because the line estimate would also be 0 and trigger the second warning.
    return;
  }
  const double lines = egm_stroke_line_estimate(slope_degrees, lowest_current, xy);
  if (lines > 1e9) {
    report_warning("this case examines about %.2g stroke lines (the built-in tower about 8 "
                   "million); the run may take a long time",
                   lines);
  } else if (lines == 0.0 && egm_stroke_line_estimate(slope_degrees, lowest_current, xy, 0) == 0.0) {
    report_warning("no stroke line is examined: every sweep window is empty, not a number, "
                   "infinite or too wide to count its lines (beyond 2147483647); the rates "
                   "come out 0 or not a number");
  }
}

}  // namespace egm
