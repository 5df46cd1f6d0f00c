// Run a program as a child process in a given working directory, standard
// input empty, and collect its exit status and both output streams.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace egm_test {

struct program_result {
  int status;  // exit status, or 128 + signal number when killed by a signal
  std::string out;
  std::string err;
  long peak_kib;  // the child's peak resident memory, KiB
};

// When stop_after is not empty, the child is killed as soon as its standard
// error holds that text (status then 128 + SIGKILL). env holds variables
// set for the child alone.
program_result run_program(const std::string &program, const std::vector<std::string> &args,
                           const std::string &working_dir, const std::string &stop_after = "",
                           const std::vector<std::pair<std::string, std::string>> &env = {});

// The same with the child's standard error on a pseudo-terminal, as on a
// user's terminal: err holds what the terminal received. Standard output
// goes to a file, or with output_too to the terminal as well; standard
// input is empty.
// Throws std::runtime_error when no pseudo-terminal can be opened; a test
// first asks why_no_terminal (EGM_SKIP_WITHOUT_TERMINAL).
program_result run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                               const std::string &working_dir, bool output_too = false);

// Why no pseudo-terminal can be opened here ("cannot open a
// pseudo-terminal: No such file or directory", as in a container without
// /dev/pts), or "" when one can.
std::string why_no_terminal();

// Skips the running test, with the reason, where no pseudo-terminal can be
// opened, rather than failing it.
#define EGM_SKIP_WITHOUT_TERMINAL()                                     \
  do {                                                                  \
    if (const std::string why_ = egm_test::why_no_terminal(); !why_.empty()) { \
      GTEST_SKIP() << why_;                                             \
    }                                                                   \
  } while (false)

// In a forked child: replace it by program with args (argv[0] the
// program's path); exit status 127 when it cannot be started.
[[noreturn]] void exec_program(const std::string &program, const std::vector<std::string> &args);

}  // namespace egm_test
