/*
 * Flushes standard output before reporting, so earlier output precedes the message, then exits.
 */
#include "diagnostics/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "diagnostics/messages.h"

namespace egm {

void fatal_error(const char *message) {
  std::fflush(stdout);
  report_error("%s", message);
  std::exit(EXIT_FAILURE);
}

}  // namespace egm
