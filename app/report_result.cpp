/*
 * Prints the total rate to standard output and, only when a configuration file was read, writes it
 * to the named output file as well. A failed print is remembered in the status but does not
 * prevent the file from being written.
 */
#include "app/report_result.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/display_name.h"

namespace egm {

int report_result(double total_rate, int config_found, const std::string &output_name) {
  int status = 0;
  if (std::printf("%f", total_rate) < 0 || std::fflush(stdout) != 0) {
    // errno is copied at once because the calls that build the message may change it.
    const int err = errno;
    std::fprintf(stderr, "egmshield: cannot write the result to standard output: %s\n",
                 std::strerror(err));
    status = 1;
  }
  if (config_found != 1) {
    return status;
  }
  std::FILE *f = std::fopen(output_name.c_str(), "w");
  if (f == nullptr) {
    const int err = errno;
    std::fprintf(stderr, "egmshield: cannot create output file %s: %s\n",
                 display_name(output_name).c_str(), std::strerror(err));
    return 1;
  }
  const bool written = std::fprintf(f, "%lf", total_rate) >= 0;
  int err = errno;
  const bool closed = std::fclose(f) == 0;
  // Buffered data may fail only at fclose. Its errno is taken only if the write succeeded, so the
  // first error is the one reported.
  if (written && !closed) {
    err = errno;
  }
  if (!written || !closed) {
    std::fprintf(stderr, "egmshield: cannot write output file %s: %s\n",
                 display_name(output_name).c_str(), std::strerror(err));
    return 1;
  }
  return status;
}

}  // namespace egm
