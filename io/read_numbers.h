// Read up to count numbers from f, each exactly as the conversion "%lf"
// reads it (sign, exponent, "nan", "inf", hexadecimal floats; "1.5abc" gives
// 1.5 and the next read fails on "abc"). Reading stops at the first value
// that cannot be read; values[i] is written only for the values read, so the
// rest keep what the caller put there. Returns how many were read and says
// in *stop where reading ended.
#pragma once

#include <cstdio>
#include <string>

namespace egm {

struct number_read_stop {
  bool at_end = false;      // the file ended (or could not be read further)
  bool read_error = false;  // the stream reported an error, not an end
  long line = 0;            // line (from 1) of the token that is not a number
  std::string token;        // that token (up to its first white space)
};

int read_numbers(std::FILE *f, double *values, int count, number_read_stop *stop);

}  // namespace egm
