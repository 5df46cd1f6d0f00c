// Read up to count names from f, each as the conversion "%s" reads it: skip
// white space (isspace: space, \t \n \v \f \r), then take every byte up to
// the next white space or the end. Names of any length are taken whole.
// Returns how many names were read; *read_error is set when the stream
// reported an error (a directory, an I/O failure) rather than its end.
#pragma once

#include <cstdio>
#include <string>

namespace egm {

int read_names(std::FILE *f, std::string *names, int count, bool *read_error);

}  // namespace egm
