// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes; files are written as raw bytes.
#pragma once

#include <string>

namespace egm_test {

class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir &) = delete;
  temp_dir &operator=(const temp_dir &) = delete;

  const std::string &path() const { return path_; }
  // Write bytes to path()/name, creating the folders on the way.
  void write(const std::string &name, const std::string &bytes) const;
  void make_dir(const std::string &name) const;
  // A symbolic link path()/name pointing at target, as written.
  void link(const std::string &name, const std::string &target) const;
  bool exists(const std::string &name) const;
  // The file's bytes; empty when it cannot be read.
  std::string read(const std::string &name) const;

 private:
  std::string path_;
};

// Whole contents of a file by absolute or relative path.
std::string read_file(const std::string &path);

}  // namespace egm_test
