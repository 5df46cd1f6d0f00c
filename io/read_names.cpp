/*
 * Splits a stream into names at white space, counting lines so that the caller can say where
 * reading stopped.
 */
#include "io/read_names.h"

#include <cctype>

namespace egm {

int read_names(std::FILE *f, std::string *names, int count, name_read_stop *stop) {
  *stop = name_read_stop{};
  long line = 1;
  int read = 0;
  for (;;) {
    int c = std::getc(f);
    while (c != EOF && std::isspace(c) != 0) {
      line += c == '\n' ? 1 : 0;
      c = std::getc(f);
    }
    if (c == EOF) {
      break;
    }
    stop->line = line;
    // Tested only once another name has begun, so trailing white space after the last name does
    // not set more.
    if (read == count) {
      stop->more = true;
      break;
    }
    std::string name;
    // The <= lets a name grow one byte past the limit, which is how an overlong one is recognised.
    while (c != EOF && std::isspace(c) == 0 && name.size() <= max_name_bytes) {
      name += static_cast<char>(c);
      c = std::getc(f);
    }
    if (name.size() > max_name_bytes) {
      stop->too_long = true;
      break;
    }
    if (c != EOF) {
      std::ungetc(c, f);
    }
    names[read] = name;
    ++read;
  }
  stop->read_error = std::ferror(f) != 0;
  return read;
}

}  // namespace egm
