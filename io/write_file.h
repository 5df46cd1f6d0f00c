// Writing the files a program produces, and checking beforehand that it can.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace egm {

// Write text to the named file, replacing it, checking the write and the
// close. Returns 0, or 1 after "cannot create <what> ..." or "cannot write
// <what> ..." on standard error.
int write_file(const std::string &path, const char *what, const std::string &text);

// The same, through a temporary file in the same folder renamed into place
// once it is whole: a killed run never leaves half a file, and the file as
// it was stays until the new one is complete.
int write_file_atomically(const std::string &path, const char *what, const std::string &text);

// The same two, the text written piece by piece by write into the open file,
// so that a long text is never held whole; a write that fails shows in the
// file's error indicator and ends as above.
using file_writer = std::function<void(std::FILE *)>;
int write_file(const std::string &path, const char *what, const file_writer &write);
int write_file_atomically(const std::string &path, const char *what, const file_writer &write);

// Whether the named file could be created or replaced now: when it exists,
// it is no directory and may be written; when it does not, its folder
// exists and may be written in. Returns 0, or 1 after "cannot create <what>
// <path>: <reason>" on standard error. A full disk shows only when writing.
int check_can_create(const std::string &path, const char *what);

}  // namespace egm
