#include "io/write_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"

namespace egm {

namespace {

// The last ending of a file name (".png" of "a.b.png"), "" without one.
std::string ending_of(const std::string &name) {
  const std::string base = name.substr(folder_of(name).size());
  const std::size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
}

// Why the output o cannot be created or replaced: 0 when it can, an errno,
// -1 when its target is no regular file, -2 when it is standard output and
// -3 when it is standard error. Its path is examined as given too, since a
// link of /proc (/dev/stdout) may lead to no name at all (a pipe).
int why_not_creatable(const output_file &o) {
  struct stat st {};
  if (::stat(o.path.c_str(), &st) == 0) {
    for (int fd = 1; fd <= 2; ++fd) {
      struct stat standard {};
      if (::fstat(fd, &standard) == 0 && standard.st_dev == st.st_dev &&
          standard.st_ino == st.st_ino) {
        return -1 - fd;
      }
    }
    if (S_ISDIR(st.st_mode)) {
      return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
      return -1;
    }
  }
  if (o.target.empty()) {
    return ELOOP;
  }
  const std::string folder = folder_of(o.target);
  const char *in = folder.empty() ? "." : folder.c_str();
  if (::stat(o.target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
      return -1;
    }
    if (!same_file(o.path, o.target)) {
      return ENOENT;  // a link of /proc to a file since removed
    }
    if (::access(o.target.c_str(), W_OK) != 0) {
      return errno;
    }
  } else if (errno != ENOENT) {
    return errno;
  } else if (::stat(o.path.c_str(), &st) == 0) {
    return ENOENT;  // the link leads to a file that has no name to replace
  } else if (::stat(in, &st) != 0) {
    return errno;
  } else if (!S_ISDIR(st.st_mode)) {
    return ENOTDIR;
  }
  return ::access(in, W_OK | X_OK) != 0 ? errno : 0;
}

void report_not_creatable(const output_file &o, int err) {
  if (err <= -2) {
    report_error("cannot create %s %s: it is standard %s, which is never replaced; nothing is "
                 "computed or written",
                 o.what, display_name(o.path).c_str(), err == -2 ? "output" : "error");
  } else if (err < 0) {
    report_error("cannot create %s %s: it is no regular file (a block device, a FIFO or a "
                 "socket), which is never replaced; nothing is computed or written",
                 o.what, display_name(o.path).c_str());
  } else {
    report_error("cannot create %s %s: %s", o.what, display_name(o.path).c_str(),
                 std::strerror(err));
  }
}

// The folder for the temporary files of standard output and devices:
// $TMPDIR when set, else /tmp, with a slash.
std::string temporary_folder() {
  const char *tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  return folder.back() == '/' ? folder : folder + "/";
}

// The ending a picture's temporary file takes, which decides its format: a
// file's own; on standard output or a device ".svg" when the name ends so
// (any case), else ".png".
std::string picture_ending(const output_file &o) {
  if (o.place == output_place::file) {
    return ending_of(o.target);
  }
  std::string e = ending_of(o.path);
  for (char &c : e) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return e == ".svg" ? e : ".png";
}

// The first part of the names of o's temporary files: its target's folder
// and a hidden name with the program's mark, ".<name>.egmshield-part-",
// which no file of a user is likely to bear.
std::string temporary_stem(const output_file &o) {
  const std::string folder = folder_of(o.target);
  return folder + "." + o.target.substr(folder.size()) + ".egmshield-part-";
}

// Whether the file at path, one of o's temporary names, may be removed: a
// regular file itself (not a link), none of the run's inputs and outputs.
bool removable(const output_file &o, const std::string &path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  for (const std::string &kept : o.kept) {
    if (same_file(path, kept)) {
      return false;
    }
  }
  return true;
}

// Create o's temporary file, returning its descriptor, or -1 after a
// message.
int create_temporary(output_file &o) {
  static int streams = 0;  // temporaries of standard output and devices
  const std::string ending = o.picture ? picture_ending(o) : std::string();
  o.temporary = o.place == output_place::file
                    ? temporary_stem(o) + std::to_string(::getpid()) + ending
                    : temporary_folder() + ".egmshield-part-" + std::to_string(::getpid()) +
                          "-" + std::to_string(++streams) + ending;
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(o.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && attempt == 0 && removable(o, o.temporary)) {
      ::unlink(o.temporary.c_str());  // left by an earlier process of this id
    } else if (fd < 0) {
      break;
    }
  }
  if (fd < 0) {
    const int err = errno;
    const std::string in = o.place == output_place::file
                               ? std::string()
                               : " (staged in " + display_name(temporary_folder()) + ")";
    o.temporary.clear();
    report_error("cannot create %s %s%s: %s", o.what, display_name(o.path).c_str(), in.c_str(),
                 std::strerror(err));
    return -1;
  }
  struct stat st {};
  if (o.place == output_place::file && ::stat(o.target.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    ::fchmod(fd, st.st_mode & 07777);
  }
  return fd;
}

// Copy the staged temporary of o, an output to standard output or a
// device, there. Returns 0, or an errno.
int copy_out(const output_file &o) {
  const int from = ::open(o.temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    return errno;
  }
  const int to = o.place == output_place::standard_output
                     ? STDOUT_FILENO
                     : ::open(o.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  int err = to < 0 ? errno : 0;
  char buffer[65536];
  while (err == 0) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      err = got < 0 ? errno : 0;
      break;
    }
    for (ssize_t at = 0; at < got && err == 0;) {
      const ssize_t put = ::write(to, buffer + at, static_cast<std::size_t>(got - at));
      if (put > 0) {
        at += put;
      } else if (put < 0 && errno != EINTR) {
        err = errno;
      } else if (put == 0) {
        err = EIO;
      }
    }
  }
  ::close(from);
  if (to >= 0 && to != STDOUT_FILENO && ::close(to) != 0 && err == 0) {
    err = errno;
  }
  return err;
}

// "results file "r.csv", JSON file "r.json"" of the outputs with the given
// flag.
std::string list_of(const std::vector<output_file> &outputs, const std::vector<bool> &chosen,
                    bool flag) {
  std::string text;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (chosen[k] == flag) {
      text += (text.empty() ? "" : ", ") + std::string(outputs[k].what) + " " +
              display_name(outputs[k].path);
    }
  }
  return text;
}

}  // namespace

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

output_place place_of(const std::string &path) {
  struct stat st {};
  if (path == standard_output_name) {
    return output_place::standard_output;
  }
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) ? output_place::device
                                                                 : output_place::file;
}

bool any_on_standard_output(const std::vector<output_file> &outputs) {
  for (const output_file &o : outputs) {
    if (o.path == standard_output_name) {
      return true;
    }
  }
  return false;
}

int check_outputs(std::vector<output_file> &outputs, const std::vector<named_input> &inputs) {
  const output_file *on_standard_output = nullptr;
  for (output_file &o : outputs) {
    o.place = place_of(o.path);
    if (o.place == output_place::standard_output) {
      if (on_standard_output != nullptr) {
        report_error("%s - and %s - both ask for standard output, which holds one output "
                     "alone; nothing is computed or written",
                     on_standard_output->what, o.what);
        return 1;
      }
      on_standard_output = &o;
    }
    o.target = o.place == output_place::file ? link_target(o.path) : o.path;
    if (o.place == output_place::file &&
        refuse_output_in_place_of_input(o.what, o.path, inputs.data(),
                                        static_cast<int>(inputs.size())) != 0) {
      return 1;
    }
  }
  for (output_file &o : outputs) {
    o.kept.clear();
    for (const named_input &in : inputs) {
      o.kept.push_back(in.path);
    }
    for (const output_file &other : outputs) {
      o.kept.push_back(other.path);
    }
  }
  for (std::size_t a = 0; a < outputs.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      if (outputs[a].place == output_place::file && outputs[b].place == output_place::file &&
          same_place(outputs[a].path, outputs[b].path)) {
        report_error("%s %s and %s %s are one file: one would replace the other; nothing is "
                     "computed or written",
                     outputs[b].what, display_name(outputs[b].path).c_str(), outputs[a].what,
                     display_name(outputs[a].path).c_str());
        return 1;
      }
    }
  }
  for (const output_file &o : outputs) {
    if (o.place == output_place::standard_output && o.picture && ::isatty(STDOUT_FILENO) == 1) {
      report_error("%s - would write a PNG picture to the terminal; redirect standard output "
                   "to a file or a pipe, or name a file; nothing is computed or written",
                   o.what);
      return 1;
    }
    if (o.place == output_place::device && ::access(o.path.c_str(), W_OK) != 0) {
      const int err = errno;
      report_error("cannot write %s %s: %s; nothing is computed or written", o.what,
                   display_name(o.path).c_str(), std::strerror(err));
      return 1;
    }
    const int err = o.place == output_place::file ? why_not_creatable(o) : 0;
    if (err != 0) {
      report_not_creatable(o, err);
      return 1;
    }
  }
  return 0;
}

namespace {

// Each name in folder ("" for the working folder) made of stem and a
// process id of 1 to 9 digits, then anything: visit(name, id, rest), rest
// what follows the digits.
template <class Visit>
void each_with_process_id(const std::string &folder, const std::string &stem, Visit visit) {
  DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    return;
  }
  while (const dirent *e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, stem.size(), stem) != 0) {
      continue;
    }
    std::size_t end = stem.size();
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
      ++end;
    }
    if (end == stem.size() || end - stem.size() > 9) {
      continue;
    }
    visit(name, std::strtol(name.c_str() + stem.size(), nullptr, 10), name.substr(end));
  }
  ::closedir(dir);
}

// Whether no process of id pid runs.
bool process_gone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Remove the temporaries of standard output and devices that killed runs
// left in the temporary folder, ".egmshield-part-<process id>-<n>" with a
// picture's ending or none: those of a process that no longer runs, only
// regular files of this user.
void remove_stream_leftovers() {
  const std::string folder = temporary_folder();
  const auto remove = [&](const std::string &name, long pid, const std::string &rest) {
    std::size_t end = 1;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') {
      ++end;
    }
    const std::string ending = rest.substr(end);
    if (rest.empty() || rest[0] != '-' || end == 1 ||
        (!ending.empty() && ending != ".png" && ending != ".svg")) {
      return;
    }
    struct stat st {};
    if (pid != ::getpid() && process_gone(pid) && ::lstat((folder + name).c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      ::unlink((folder + name).c_str());
    }
  };
  each_with_process_id(folder, ".egmshield-part-", remove);
}

}  // namespace

void remove_leftovers(const output_file &o) {
  if (o.place != output_place::file) {
    remove_stream_leftovers();
    return;
  }
  const std::string folder = folder_of(o.target);
  const std::string stem = temporary_stem(o).substr(folder.size());
  const std::string ending = o.picture ? ending_of(o.target) : std::string();
  const auto remove = [&](const std::string &name, long pid, const std::string &rest) {
    if (rest == ending && (pid == ::getpid() || process_gone(pid)) && removable(o, folder + name)) {
      ::unlink((folder + name).c_str());
    }
  };
  each_with_process_id(folder, stem, remove);
}

int start_output(output_file &o) {
  const int fd = create_temporary(o);
  if (fd < 0) {
    return 1;
  }
  ::close(fd);
  return 0;
}

int write_output(output_file &o, const std::string &text) {
  return write_output(o, [&](std::FILE *f) { std::fwrite(text.data(), 1, text.size(), f); });
}

int write_output(output_file &o, const file_writer &write) {
  std::FILE *f = std::fopen(o.temporary.c_str(), "w");
  int err = f == nullptr ? errno : 0;
  if (f != nullptr) {
    errno = 0;
    write(f);
    if (std::ferror(f) != 0 || std::fflush(f) != 0) {
      err = errno != 0 ? errno : EIO;
    }
    if (err == 0 && ::fsync(::fileno(f)) != 0) {
      err = errno;
    }
    if (std::fclose(f) != 0 && err == 0) {
      err = errno;
    }
  }
  if (err != 0) {
    report_error("cannot write %s %s: %s", o.what, display_name(o.path).c_str(),
                 std::strerror(err));
    discard_output(o);
    return 1;
  }
  return 0;
}

int write_output_with(output_file &o, const std::function<int(const std::string &)> &write) {
  int status = 0;
  std::string said;
  {
    message_capture messages;
    status = write(o.temporary);
    said = messages.text();
  }
  const std::string from = display_name(o.temporary);
  const std::string to = display_name(o.path);
  for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = said.substr(at, end - at);
    for (std::size_t k; (k = line.find(from)) != std::string::npos;) {
      line.replace(k, from.size(), to);
    }
    const std::string warning = "warning: ";
    if (line.compare(0, warning.size(), warning) == 0) {
      report_warning("%s", line.c_str() + warning.size());
    } else {
      report_error("%s", line.c_str());
    }
  }
  if (status != 0) {
    discard_output(o);
  }
  return status;
}

void discard_output(output_file &o) {
  if (!o.temporary.empty()) {
    ::unlink(o.temporary.c_str());
    o.temporary.clear();
  }
}

int replace_outputs(std::vector<output_file> &outputs, int staged) {
  std::vector<bool> replaced(outputs.size(), false);
  if (staged != 0) {
    for (output_file &o : outputs) {
      discard_output(o);
    }
    if (!outputs.empty()) {
      report_error("no file is replaced, all are kept as they were: %s",
                   list_of(outputs, replaced, false).c_str());
    }
    return 1;
  }
  int status = 0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    output_file &o = outputs[k];
    int err = o.temporary.empty() ? ENOENT : 0;
    struct stat st {};
    if (err == 0 && o.place != output_place::file) {
      err = copy_out(o);
      discard_output(o);
      if (err != 0) {
        report_error("cannot write %s %s: %s", o.what, display_name(o.path).c_str(),
                     std::strerror(err));
        status = 1;
      }
      replaced[k] = err == 0;
      continue;
    }
    if (err == 0 && ::lstat(o.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      err = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
    }
    if (err == 0) {
      const int fd = ::open(o.temporary.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
      }
      if (::rename(o.temporary.c_str(), o.target.c_str()) != 0) {
        err = errno;
      }
    }
    if (err != 0) {
      report_error("cannot replace %s %s: %s", o.what, display_name(o.path).c_str(),
                   std::strerror(err));
      discard_output(o);
      status = 1;
      continue;
    }
    o.temporary.clear();
    replaced[k] = true;
  }
  if (status != 0) {
    const std::string yes = list_of(outputs, replaced, true);
    report_error("replaced: %s; not replaced, kept as they were: %s",
                 yes.empty() ? "none" : yes.c_str(), list_of(outputs, replaced, false).c_str());
  }
  return status;
}

namespace {

// The lock file of o: beside its target, hidden, with the program's mark.
std::string lock_path(const output_file &o) {
  const std::string folder = folder_of(o.target);
  return folder + "." + o.target.substr(folder.size()) + ".egmshield-lock";
}

// The process id written in the lock file open at fd, "" when none is.
std::string holder_of(int fd) {
  char text[24] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  std::string id(text, got > 0 ? static_cast<std::size_t>(got) : 0U);
  return id.find_first_not_of("0123456789") == std::string::npos ? id : std::string();
}

}  // namespace

output_claims::~output_claims() { release(); }

void output_claims::release() {
  // Removed while still locked, so that no other process locks a file
  // that is then gone (claim checks that the file it locked is the one
  // at the path).
  for (const auto &[path, fd] : held_) {
    ::unlink(path.c_str());
    ::close(fd);
  }
  held_.clear();
}

int output_claims::claim(const std::vector<output_file> &outputs) {
  for (const output_file &o : outputs) {
    if (o.place != output_place::file) {
      continue;  // a device or standard output is never replaced
    }
    const std::string path = lock_path(o);
    for (;;) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd < 0) {
        const int err = errno;
        release();
        report_error("cannot claim %s %s for this run: lock file %s: %s; nothing is computed "
                     "or written",
                     o.what, display_name(o.path).c_str(), display_name(path).c_str(),
                     std::strerror(err));
        return 1;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        // The holder writes its id just after it locks: a claim that comes
        // between the two waits for the id a little (at most 0.1 s).
        std::string holder = holder_of(fd);
        for (int tries = 0; holder.empty() && err == EWOULDBLOCK && tries < 50; ++tries) {
          const timespec pause{0, 2000000};
          ::nanosleep(&pause, nullptr);
          holder = holder_of(fd);
        }
        ::close(fd);
        release();
        if (err == EWOULDBLOCK) {
          report_error("%s %s is being written by another process%s%s%s; nothing is computed "
                       "or written",
                       o.what, display_name(o.path).c_str(), holder.empty() ? "" : " (id ",
                       holder.c_str(), holder.empty() ? "" : ")");
        } else {
          report_error("cannot claim %s %s for this run: lock file %s: %s; nothing is "
                       "computed or written",
                       o.what, display_name(o.path).c_str(), display_name(path).c_str(),
                       std::strerror(err));
        }
        return 1;
      }
      struct stat locked {}, named {};
      if (::fstat(fd, &locked) != 0 || ::stat(path.c_str(), &named) != 0 ||
          locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
        ::close(fd);  // removed by its last holder meanwhile: lock the new one
        continue;
      }
      const std::string id = std::to_string(::getpid());
      // Should this fail, the lock holds all the same; the other's message
      // only lacks the id.
      const bool told = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, id.data(), id.size(), 0) > 0;
      static_cast<void>(told);
      held_.emplace_back(path, fd);
      break;
    }
  }
  return 0;
}

int stage_and_replace(std::vector<output_file> &outputs,
                      const std::function<int(output_file &)> &fill) {
  int staged = 0;
  for (std::size_t k = 0; k < outputs.size() && staged == 0; ++k) {
    staged = start_output(outputs[k]) != 0 ? 1 : fill(outputs[k]);
  }
  return replace_outputs(outputs, staged);
}

}  // namespace egm
