// Read up to count names from f, each as the conversion "%s" reads it: skip
// white space (isspace: space, \t \n \v \f \r), then take every byte up to
// the next white space or the end. A name is taken up to max_name_bytes,
// the longest path the system opens; one running on past that ends the
// reading (stop->too_long) with memory bounded whatever the input. Returns
// how many names were read.
#pragma once

#include <climits>
#include <cstdio>
#include <string>

namespace egm {

inline constexpr std::size_t max_name_bytes = PATH_MAX - 1;

struct name_read_stop {
  bool read_error = false;  // the stream reported an error (a directory, an I/O failure)
  bool too_long = false;    // name number `read + 1` is longer than max_name_bytes
  bool more = false;        // count names were read and the file holds more
  long line = 0;            // line (from 1) of the name that is too long, or of the next one
};

int read_names(std::FILE *f, std::string *names, int count, name_read_stop *stop);

}  // namespace egm
