// How many threads an analysis runs on, and the warning when more are asked
// for than the machine has.
#pragma once

namespace egm {

// The number of threads for a request (0: OpenMP's default, all hardware
// threads or OMP_NUM_THREADS): at most the machine's processors and at most
// `work` items, at least 1.
int team_size(int requested, long long work);

// One warning when the request (0: OpenMP's default) is more threads than
// the machine has processors: the run goes on with that many.
void warn_thread_request(int requested);

}  // namespace egm
