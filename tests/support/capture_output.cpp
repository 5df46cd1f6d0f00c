/*
 * Output is captured at descriptor level, so writes that bypass the C streams are caught too;
 * descriptors 1 and 2 are swapped for files, then put back before those are read.
 */
#include "tests/support/capture_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace egm_test {

namespace {

// Point descriptor fd at a new file; returns the saved descriptor.
int redirect(int fd, const std::string &path) {
  // Duplicate first: dup2 below closes what fd referred to.
  const int saved = dup(fd);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved < 0 || file < 0 || dup2(file, fd) < 0) {
    throw std::runtime_error("cannot redirect output for a test");
  }
  close(file);
  return saved;
}

void restore(int fd, int saved) {
  dup2(saved, fd);
  close(saved);
}

}  // namespace

captured capture_output(const std::function<void()> &body) {
  temp_dir dir;
  const std::string out_path = dir.path() + "/stdout";
  const std::string err_path = dir.path() + "/stderr";
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = redirect(1, out_path);
  const int saved_err = redirect(2, err_path);
  body();
  // Flush while 1 and 2 still point at the files, or buffered text would reach the real output.
  std::fflush(stdout);
  std::fflush(stderr);
  std::clearerr(stdout);
  restore(1, saved_out);
  restore(2, saved_err);
  return {read_file(out_path), read_file(err_path)};
}

void in_directory(const std::string &dir, const std::function<void()> &body) {
  // An absolute path, so the return works even if body changes directory itself.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  body();
  std::filesystem::current_path(before);
}

}  // namespace egm_test
