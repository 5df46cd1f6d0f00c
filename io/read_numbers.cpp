#include "io/read_numbers.h"

#include <cctype>

namespace egm {

int read_numbers(std::FILE *f, double *values, int count, number_read_stop *stop) {
  long line = 1;
  int read = 0;
  *stop = number_read_stop{};
  while (read < count) {
    // Skip the white space "%lf" would skip, counting lines for the message.
    int c = std::getc(f);
    while (c != EOF && std::isspace(c) != 0) {
      if (c == '\n') {
        ++line;
      }
      c = std::getc(f);
    }
    if (c == EOF) {
      stop->at_end = true;
      break;
    }
    std::ungetc(c, f);
    const long offset = std::ftell(f);
    double value = 0.0;
    if (std::fscanf(f, "%lf", &value) == 1) {
      values[read] = value;
      ++read;
      continue;
    }
    // A token that does not begin a number ends the reading.
    stop->line = line;
    // Show the token as it stands in the file, from where the read began.
    if (offset >= 0 && std::fseek(f, offset, SEEK_SET) == 0) {
      std::clearerr(f);
      c = std::getc(f);
      while (c != EOF && std::isspace(c) == 0 && stop->token.size() < 64) {
        stop->token += static_cast<char>(c);
        c = std::getc(f);
      }
    }
    break;
  }
  stop->read_error = std::ferror(f) != 0;
  return read;
}

}  // namespace egm
