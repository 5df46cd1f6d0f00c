#include "io/write_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"

namespace egm {

int write_file(const std::string &path, const char *what, const std::string &text) {
  std::FILE *f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    const int err = errno;
    report_error("cannot create %s %s: %s", what, display_name(path).c_str(), std::strerror(err));
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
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

}  // namespace egm
