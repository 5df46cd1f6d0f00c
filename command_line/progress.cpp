/*
 * Prints a self-overwriting progress line from a background thread, which polls the caller's
 * counts until finish() sets stop_, joins it and prints the closing line.
 */
#include "command_line/progress.h"

#include <unistd.h>

#include <cstdio>

namespace egm {

bool progress_wanted(bool quiet) { return !quiet && isatty(2) != 0; }

void show_progress(const char *what, long long done, long long total,
                   std::chrono::steady_clock::time_point start) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // With 30 of 120 done after 3 s, this gives 3 * 90 / 30 = 9 s.
  const double left =
      done > 0 ? elapsed * static_cast<double>(total - done) / static_cast<double>(done) : 0.0;
  std::fprintf(stderr, "\r%s %lld of %lld, %.1f s, about %.0f s left   ", what, done, total,
               elapsed, left);
}

progress_watch::progress_watch(const char *what, counts_of counts)
    : what_(what), counts_(std::move(counts)), start_(std::chrono::steady_clock::now()) {
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      const auto [done, total] = counts_();
      if (total > 0) {
        show_progress(what_, done, total, start_);
        std::fflush(stderr);
      }
      // The wait is cut into 10 ms naps so that finish() need not sit through the full interval.
      for (int k = 0; k < 20 && !stop_.load(); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  });
}

void progress_watch::finish() {
  // After the first join the thread is no longer joinable, so the destructor's call does nothing
  // if finish() already ran.
  if (thread_.joinable()) {
    stop_.store(true);
    thread_.join();
    const auto [done, total] = counts_();
    show_progress(what_, done, total, start_);
    std::fprintf(stderr, "\n");
  }
}

progress_watch::~progress_watch() { finish(); }

}  // namespace egm
