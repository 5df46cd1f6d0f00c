/*
 * Prints the rate first and then writes the file copy, so that a failed standard output still
 * leaves the file written; either failure alone makes the status 1.
 */
#include "apps/egmshield/report_result.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diagnostics/messages.h"
#include "io/write_file.h"

namespace egm {

int report_result(double total_rate, int config_found, const std::string &output_name) {
  int status = 0;
  if (std::printf("%f", total_rate) < 0 || std::fflush(stdout) != 0) {
    // Copied at once, because the calls made while reporting may change errno.
    const int err = errno;
    report_error("cannot write the result to standard output: %s", std::strerror(err));
    status = 1;
  }
  if (config_found != 1) {
    return status;
  }
  // The longest finite double takes a sign, 309 digits, a point and six decimals, 317 characters,
  // so the text is never cut.
  char text[512];
  std::snprintf(text, sizeof text, "%lf", total_rate);
  if (write_file(output_name, "output file", text) != 0) {
    return 1;
  }
  return status;
}

}  // namespace egm
