/*
 * Makes a uniquely named folder, resolves each name beneath it, and deletes the tree on
 * destruction. Failing to create the folder or open a file for writing throws, so a test stops at
 * its setup.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace egm_test {

namespace fs = std::filesystem;

temp_dir::temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "egmshield-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy; path_
  // is then taken from that buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory");
  }
  path_ = buffer.data();
}

temp_dir::~temp_dir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void temp_dir::write(const std::string &name, const std::string &bytes) const {
  const fs::path p = fs::path(path_) / name;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + p.string());
  }
}

void temp_dir::make_dir(const std::string &name) const {
  fs::create_directories(fs::path(path_) / name);
}

void temp_dir::link(const std::string &name, const std::string &target) const {
  fs::create_symlink(target, fs::path(path_) / name);
}

bool temp_dir::exists(const std::string &name) const {
  // Links are followed, so a link whose target is missing counts as absent.
  return fs::exists(fs::path(path_) / name);
}

std::string temp_dir::read(const std::string &name) const {
  return read_file((fs::path(path_) / name).string());
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace egm_test
