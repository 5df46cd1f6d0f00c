#include "diagnostics/run_main.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "diagnostics/messages.h"

namespace egm {

namespace {

// The message for the exception under way.
void report_exception(const std::exception_ptr &e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::bad_alloc &) {
    report_error("out of memory");
  } catch (const std::exception &x) {
    report_error("%s", x.what());
  } catch (...) {
    report_error("stopped by an error of unknown kind");
  }
}

// An exception that leaves a thread or a function that may not throw: the
// message, then the end, with nothing more run.
[[noreturn]] void on_terminate() {
  const std::exception_ptr e = std::current_exception();
  std::fflush(stdout);
  if (e != nullptr) {
    report_exception(e);
  } else {
    report_error("stopped by an internal error");
  }
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

int run_main(const std::function<int()> &body) {
  std::set_terminate(on_terminate);
  try {
    return body();
  } catch (...) {
    std::fflush(stdout);
    report_exception(std::current_exception());
    return EXIT_FAILURE;
  }
}

}  // namespace egm
