// Read up to count numbers from f, each exactly as the conversion "%lf"
// reads it (sign, exponent, "nan", "inf", hexadecimal floats; "1.5abc" gives
// 1.5 and the next read fails on "abc"). Reading stops at the first value
// that cannot be read; values[i] is written only for the values read, so the
// rest keep what the caller put there. Returns how many were read and says
// in *stop where and why reading ended.
//
// Memory stays bounded whatever the input: a token is taken only up to
// max_number_chars characters; a number running on past that is refused
// (stop->too_long) rather than buffered whole.
#pragma once

#include <cstdio>
#include <string>

namespace egm {

inline constexpr int max_number_chars = 400;

struct number_read_stop {
  bool at_end = false;      // the file ended (or could not be read further)
  bool read_error = false;  // the stream reported an error, not an end
  bool too_long = false;    // a number longer than max_number_chars
  bool more = false;        // count values were read and the file holds more
  long line = 0;            // line (from 1) of the token reading stopped at
  std::string token;        // that token from where reading stopped (at most 64 bytes)
};

int read_numbers(std::FILE *f, double *values, int count, number_read_stop *stop);

}  // namespace egm
