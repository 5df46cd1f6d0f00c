#include "io/write_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"

namespace egm {

int write_file(const std::string &path, const char *what, const std::string &text) {
  return write_file(path, what, [&](std::FILE *f) { std::fwrite(text.data(), 1, text.size(), f); });
}

int write_file(const std::string &path, const char *what, const file_writer &write) {
  std::FILE *f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    const int err = errno;
    report_error("cannot create %s %s: %s", what, display_name(path).c_str(), std::strerror(err));
    return 1;
  }
  errno = 0;
  write(f);
  const bool written = std::ferror(f) == 0;
  int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (written && !closed) {
    err = errno;
  }
  if (!written || !closed) {
    report_error("cannot write %s %s: %s", what, display_name(path).c_str(), std::strerror(err));
    return 1;
  }
  return 0;
}

int write_file_atomically(const std::string &path, const char *what, const std::string &text) {
  return write_file_atomically(
      path, what, [&](std::FILE *f) { std::fwrite(text.data(), 1, text.size(), f); });
}

int write_file_atomically(const std::string &path, const char *what, const file_writer &write) {
  const std::string temporary = path + ".part-" + std::to_string(::getpid());
  if (write_file(temporary, what, write) != 0) {
    std::remove(temporary.c_str());
    return 1;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    std::remove(temporary.c_str());
    report_error("cannot write %s %s: %s", what, display_name(path).c_str(), std::strerror(err));
    return 1;
  }
  return 0;
}

int check_can_create(const std::string &path, const char *what) {
  int err = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      err = EISDIR;
    } else if (::access(path.c_str(), W_OK) != 0) {
      err = errno;
    }
  } else if (errno != ENOENT) {
    err = errno;
  } else {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (::stat(folder.c_str(), &st) != 0) {
      err = errno;
    } else if (!S_ISDIR(st.st_mode)) {
      err = ENOTDIR;
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      err = errno;
    }
  }
  if (err != 0) {
    report_error("cannot create %s %s: %s", what, display_name(path).c_str(), std::strerror(err));
    return 1;
  }
  return 0;
}

}  // namespace egm
