// A whole input file read into memory: study files, route files and the
// geometry files studies name. Only a regular file is read, at most
// max_input_bytes of it, so that a device (/dev/zero), a directory or a FIFO
// is refused with a reason instead of filling memory or waiting forever.
#pragma once

#include <cstddef>
#include <string>

namespace egm {

// 64 MiB: far beyond any tower or route (a route of a million towers is
// some 40 MB), far below what a machine holds.
inline constexpr std::size_t max_input_bytes = std::size_t{64} << 20;

// Read the file at path into bytes. The file is opened without blocking
// (a FIFO with no writer does not hold the run), then must be a regular
// file of at most max_input_bytes. Returns true, or false with reason set
// to why not: the system's text for a file that cannot be opened or read
// ("No such file or directory", "Too many levels of symbolic links"),
// "is a directory", "is not a regular file" or "is larger than ...".
bool read_input_file(const std::string &path, std::string &bytes, std::string &reason);

}  // namespace egm
