/*
 * Opens input files in two ways. One reads a regular file whole into memory under a size bound;
 * the other hands back a stdio stream for any kind of file, waiting a limited time on a named
 * pipe. Both open without blocking and look at the kind of file only afterwards, through the
 * descriptor.
 */
#include "io/read_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace egm {

namespace {

// Closes the descriptor on every way out.
struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

}  // namespace

bool read_input_file(const std::string &path, std::string &bytes, std::string &reason) {
  bytes.clear();
  reason.clear();
  const descriptor f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // fstat asks about the open descriptor, not the path, so the file checked is the one read even
  // if the path is replaced meanwhile.
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = "is a directory";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = "is not a regular file";
    return false;
  }
  const std::string too_large =
      "is larger than " + std::to_string(max_input_bytes >> 20) + " MiB, the most an input file may hold";
  if (static_cast<unsigned long long>(st.st_size) > max_input_bytes) {
    reason = too_large;
    return false;
  }
  // The size may change while the file is read: read to its end, never
  // beyond the bound.
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(f.fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      reason = std::strerror(errno);
      bytes.clear();
      return false;
    }
    if (got == 0) {
      return true;
    }
    // Checked before appending, so bytes never grows past the bound; on this and a read error it
    // is emptied, leaving no partial content.
    if (bytes.size() + static_cast<std::size_t>(got) > max_input_bytes) {
      reason = too_large;
      bytes.clear();
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// The caller owns the stream returned and closes it with fclose, which also closes the descriptor.
std::FILE *open_input_stream(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    // Wait for the writer's first bytes (or its end), a while at most.
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, fifo_wait_ms) < 0 && errno == EINTR) {
    }
  }
  // Blocking mode is restored before stdio gets the descriptor; otherwise a read from a pipe whose
  // writer pauses would fail with EAGAIN instead of waiting.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // close may change errno, which the caller reads for the reason, so it is saved across the
    // call.
    const int err = errno;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  std::FILE *f = ::fdopen(fd, "r");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

}  // namespace egm
