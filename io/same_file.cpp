/*
 * Decides whether two paths lead to the same file, so that an output is refused before it replaces
 * an input. Existing files are compared by device and inode, which sees through links and
 * different spellings of a path. For a file not there yet, the links are followed by hand and its
 * folder and name stand in for it. The two refusals share one loop and differ only in the
 * comparison they pass.
 */
#include "io/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"

namespace egm {

namespace {

// Where a file is or would be: its device and inode, or, when it does not
// exist, its folder's and its name.
struct place {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;  // "" for an existing file
};

// stat fails on a link to a missing file, so the link's final target is located instead. With out/
// existing and out/a.csv not, the place is the device and inode of out/ and the name a.csv. An
// unknown place matches nothing.
place place_of(const std::string &path) {
  place p;
  struct stat st {};
  if (path.empty()) {
    return p;
  }
  if (::stat(path.c_str(), &st) == 0) {
    p = {true, st.st_dev, st.st_ino, ""};
    return p;
  }
  const std::string target = link_target(path);
  const std::string folder = folder_of(target);
  const std::string name = target.substr(folder.size());
  if (target.empty() || name.empty() || name == "." || name == ".." ||
      ::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) {
    return p;
  }
  p = {true, st.st_dev, st.st_ino, name};
  return p;
}

int refuse_over(bool (*same)(const std::string &, const std::string &), const char *what,
                const std::string &path, const named_input *inputs, int count) {
  for (int i = 0; i < count; ++i) {
    if (same(path, inputs[i].path)) {
      report_error("%s %s is the %s %s: writing it would replace an input; nothing is computed "
                   "or written",
                   what, display_name(path).c_str(), inputs[i].what,
                   display_name(inputs[i].path).c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool same_file(const std::string &a, const std::string &b) {
  struct stat sa {};
  struct stat sb {};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
    return false;
  }
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_place(const std::string &a, const std::string &b) {
  const place pa = place_of(a);
  const place pb = place_of(b);
  // The name must match too: two missing files in one folder share its device and inode.
  return pa.known && pb.known && pa.dev == pb.dev && pa.ino == pb.ino && pa.name == pb.name;
}

std::string link_target(const std::string &path) {
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return at;
    }
    // Ends a loop of links: after 40 have been followed, a further one gives the empty path, which
    // place_of treats as unknown.
    if (links == 40) {
      return "";
    }
    // One byte more than the reported length, because readlink cuts silently: a buffer filled to
    // the end may hold a cut target. Some links report size 0, hence the 4096.
    std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
    const ssize_t n = ::readlink(at.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) {
      return at;
    }
    const std::string to(text.data(), static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder: out/latest pointing to run.csv gives
    // out/run.csv.
    at = to[0] == '/' ? to : folder_of(at) + to;
  }
}

std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

int refuse_output_over_input(const char *what, const std::string &path,
                             const named_input *inputs, int count) {
  return refuse_over(same_file, what, path, inputs, count);
}

int refuse_output_in_place_of_input(const char *what, const std::string &path,
                                    const named_input *inputs, int count) {
  return refuse_over(same_place, what, path, inputs, count);
}

}  // namespace egm
