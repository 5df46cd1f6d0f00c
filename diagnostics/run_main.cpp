#include "diagnostics/run_main.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include "diagnostics/messages.h"

namespace egm {

std::string exception_text(const std::exception &x) {
  const std::string what = x.what();
  if (what.find(' ') != std::string::npos) {
    return what;
  }
  if (dynamic_cast<const std::length_error *>(&x) != nullptr) {
    return "out of memory: a table larger than memory can hold";
  }
  return "stopped by an internal error (" + what + ")";
}

namespace {

// The message for the exception under way.
void report_exception(const std::exception_ptr &e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::bad_alloc &) {
    report_error("out of memory");
  } catch (const std::exception &x) {
    report_error("%s", exception_text(x).c_str());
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
