// Write text to the named file, replacing it, checking the write and the
// close. Returns 0, or 1 after "cannot create <what> ..." or "cannot write
// <what> ..." on standard error.
#pragma once

#include <string>

namespace egm {

int write_file(const std::string &path, const char *what, const std::string &text);

}  // namespace egm
