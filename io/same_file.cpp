#include "io/same_file.h"

#include <sys/stat.h>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"

namespace egm {

bool same_file(const std::string &a, const std::string &b) {
  struct stat sa {};
  struct stat sb {};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
    return false;
  }
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

int refuse_output_over_input(const char *what, const std::string &path,
                             const named_input *inputs, int count) {
  for (int i = 0; i < count; ++i) {
    if (same_file(path, inputs[i].path)) {
      report_error("%s %s is the %s %s: writing it would replace an input; nothing is computed "
                   "or written",
                   what, display_name(path).c_str(), inputs[i].what,
                   display_name(inputs[i].path).c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace egm
