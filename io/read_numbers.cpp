#include "io/read_numbers.h"

#include <cctype>

namespace egm {

namespace {

// Skip white space as "%lf" does, counting lines; returns the first other
// character, or EOF.
int skip_space(std::FILE *f, long &line) {
  int c = std::getc(f);
  while (c != EOF && std::isspace(c) != 0) {
    if (c == '\n') {
      ++line;
    }
    c = std::getc(f);
  }
  return c;
}

}  // namespace

int read_numbers(std::FILE *f, double *values, int count, number_read_stop *stop) {
  *stop = number_read_stop{};
  long line = 1;
  int read = 0;
  std::string token;
  for (;;) {
    int c = skip_space(f, line);
    if (c == EOF) {
      stop->at_end = read < count;
      break;
    }
    stop->line = line;
    if (read == count) {
      stop->more = true;
      break;
    }
    // The token up to the next white space, one character past the limit
    // at most. A conversion never crosses white space, so converting within
    // the token is converting from the stream.
    token.clear();
    while (c != EOF && std::isspace(c) == 0 && token.size() <= max_number_chars) {
      token += static_cast<char>(c);
      c = std::getc(f);
    }
    const bool cut = token.size() > max_number_chars;
    if (c != EOF && !cut) {
      std::ungetc(c, f);
    }
    std::size_t at = 0;
    bool failed = false;
    while (at < token.size() && read < count) {
      double value = 0.0;
      int used = 0;
      if (std::sscanf(token.c_str() + at, "%lf%n", &value, &used) != 1) {
        failed = true;
        break;
      }
      at += static_cast<std::size_t>(used);
      if (cut && at >= token.size()) {
        stop->too_long = true;  // the number runs on past the limit
        break;
      }
      values[read] = value;
      ++read;
    }
    if (stop->too_long || failed) {
      stop->token = token.substr(at, 64);
      break;
    }
    if (at < token.size()) {  // count values read inside the token
      stop->more = true;
      break;
    }
  }
  stop->read_error = std::ferror(f) != 0;
  return read;
}

}  // namespace egm
