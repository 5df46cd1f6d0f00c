// The programs' progress line on standard error: what is done of how many,
// the time elapsed and the time left, written over itself on a terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace egm {

// True when progress is to be shown: not --quiet, and standard error is a
// terminal (a file or a pipe gets no progress).
bool progress_wanted(bool quiet);

// "\rcells 120 of 16110, 3.2 s, about 40 s left   ": the time left is the
// time elapsed scaled by what is left over what is done (0 before anything
// is done).
void show_progress(const char *what, long long done, long long total,
                   std::chrono::steady_clock::time_point start);

// Shows the counts that counts() returns (done, total) every 0.2 s once
// total is above 0, on a thread of its own, from construction until
// finish(), which shows the last counts and ends the line. The work counts;
// this thread only reads.
class progress_watch {
 public:
  using counts_of = std::function<std::pair<long long, long long>()>;
  progress_watch(const char *what, counts_of counts);
  progress_watch(const progress_watch &) = delete;
  progress_watch &operator=(const progress_watch &) = delete;
  ~progress_watch();
  void finish();

 private:
  const char *what_;
  counts_of counts_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace egm
