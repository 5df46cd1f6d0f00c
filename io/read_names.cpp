#include "io/read_names.h"

#include <cctype>

namespace egm {

int read_names(std::FILE *f, std::string *names, int count, bool *read_error) {
  int read = 0;
  while (read < count) {
    int c = std::getc(f);
    while (c != EOF && std::isspace(c) != 0) {
      c = std::getc(f);
    }
    if (c == EOF) {
      break;
    }
    std::string name;
    while (c != EOF && std::isspace(c) == 0) {
      name += static_cast<char>(c);
      c = std::getc(f);
    }
    names[read] = name;
    ++read;
  }
  *read_error = std::ferror(f) != 0;
  return read;
}

}  // namespace egm
