/*
 * Flushes stdout so that earlier output comes before the message, then ends the process with a
 * failure status.
 */
#include "numeric/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace egm {

void fatal_error(const char *message) {
  std::fflush(stdout);
  std::fprintf(stderr, "egmshield: %s\n", message);
  std::exit(EXIT_FAILURE);
}

}  // namespace egm
