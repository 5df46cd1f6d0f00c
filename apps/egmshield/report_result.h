// Report the total rate: "%f" to standard output, no line break; then, when
// a configuration file was read, "%lf" into the output file (created or
// truncated), no line break. Returns 0, or 1 after a message on standard
// error when standard output or the output file cannot be written or closed.
#pragma once

#include <string>

namespace egm {

int report_result(double total_rate, int config_found, const std::string &output_name);

}  // namespace egm
