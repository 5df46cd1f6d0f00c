/*
 * Starts programs with fork and exec and gathers what they print, their exit status and their peak
 * memory. Standard output goes to a file in a private temporary directory, and standard error to
 * another such file or to a pseudo-terminal, so nothing is added to the caller's working
 * directory. The parent waits for the child before it reads the files.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace egm_test {

program_result run_program(const std::string &program, const std::vector<std::string> &args,
                           const std::string &working_dir, const std::string &stop_after,
                           const std::vector<std::pair<std::string, std::string>> &env) {
  temp_dir streams;
  const std::string out_path = streams.path() + "/stdout";
  const std::string err_path = streams.path() + "/stderr";
  std::vector<char *> argv;
  // The array borrows the characters of program and args, which must outlive the exec. It is built
  // before the fork, so the child does not have to allocate for it.
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) {
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("cannot start a child process");
  }
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The directory changes before the exec, so a relative program path is looked up in
    // working_dir.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || chdir(working_dir.c_str()) != 0) {
      // _exit skips the exit handlers and buffered output copied from the parent. 126 means the
      // setup failed, 127 that the program could not be started.
      _exit(126);
    }
    for (const auto &[name, value] : env) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  if (!stop_after.empty()) {
    // Poll the child's standard error until the text shows or it ends.
    for (;;) {
      // WNOHANG makes this return 0 while the child still runs, so its end and its error text are
      // both checked about every 20 ms.
      const pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
      if (done == pid) {
        break;
      }
      if (read_file(err_path).find(stop_after) != std::string::npos) {
        kill(pid, SIGKILL);
        // The child may have ended by itself just before the kill; waiting collects its real
        // status either way. The loop repeats a wait interrupted by a signal.
        while (wait4(pid, &wstatus, 0, &usage) < 0) {
        }
        break;
      }
      usleep(20000);
    }
  } else {
    while (wait4(pid, &wstatus, 0, &usage) < 0) {
    }
  }
  program_result r{};
  r.peak_kib = usage.ru_maxrss;
  // A child killed with SIGKILL, signal 9, gives 137.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

program_result run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                               const std::string &working_dir, bool output_too) {
  temp_dir streams;
  const std::string out_path = streams.path() + "/stdout";
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) {
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  argv.push_back(nullptr);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("cannot start a child process");
  }
  if (pid == 0) {
    close(master);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(output_too ? slave : out, 1) < 0 ||
        dup2(slave, 2) < 0 ||
        chdir(working_dir.c_str()) != 0) {
      _exit(126);
    }
    close(slave);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must give up its own copy, or the terminal would never count as closed and the loop
  // below would not end.
  close(slave);
  // Read the terminal until the child has closed it (EIO on Linux).
  program_result r{};
  char buffer[4096];
  for (;;) {
    // The terminal is drained before the wait because its buffer is small: a child with much to
    // say would block on a full one and never exit. Only an interrupted read is retried.
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      r.err.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(master);
  int wstatus = 0;
  rusage usage{};
  while (wait4(pid, &wstatus, 0, &usage) < 0) {
  }
  r.peak_kib = usage.ru_maxrss;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out_path);
  return r;
}

std::string why_no_terminal() {
  int master = -1, slave = -1;
  // Opens a pair just as run_on_terminal does, so the answer reflects what that call would meet.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    return std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
  }
  close(master);
  close(slave);
  return "";
}

void exec_program(const std::string &program, const std::vector<std::string> &args) {
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &a : args) {
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails, since on success it does not return.
  _exit(127);
}

}  // namespace egm_test
