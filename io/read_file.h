// A whole input file read into memory: study files, route files and the
// geometry files studies name. Only a regular file is read, at most
// max_input_bytes of it, so that a device (/dev/zero), a directory or a FIFO
// is refused with a reason instead of filling memory or waiting forever.
#pragma once

#include <cstddef>
#include <cstdio>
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

// A stream for a file read as it comes, as the fourteen-conductor
// program's files are (any kind of file, a pipe too): opened without
// waiting for a writer; a named pipe is then given fifo_wait_ms for its
// writer's first bytes and read as it is written, so that one with no
// writer reads as empty instead of holding the run forever. nullptr, with
// errno set, when it cannot be opened.
inline constexpr int fifo_wait_ms = 10000;
std::FILE *open_input_stream(const std::string &path);

}  // namespace egm
