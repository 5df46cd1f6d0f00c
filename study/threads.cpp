/*
 * Limits OpenMP team sizes and, separately, warns of requests above the processor count; the
 * limiting itself is silent.
 */
#include "study/threads.h"

#include <omp.h>

#include "diagnostics/messages.h"

namespace egm {

int team_size(int requested, long long work) {
  long long team = requested > 0 ? requested : omp_get_max_threads();
  const long long processors = omp_get_num_procs();
  team = team < processors ? team : processors;
  team = team < work ? team : work;
  // With 8 processors, 16 threads requested and 3 work items the team is 3; zero work still gives
  // 1. The cast fits, since the processor count is an int.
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

}  // namespace egm
