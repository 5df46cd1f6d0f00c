// The report as JSON: inputs, the four rates in "rates" (written with enough
// digits to read back to the same double; a rate that is not a number is
// null, JSON having no NaN), and per current the current, its weight and the
// angle-weighted shares of all phase conductors and of each group. Returns
// 0, or 1 after a message when the file cannot be written.
#pragma once

#include <string>

#include "report/report_data.h"

namespace egm {

int write_json_report(const std::string &path, const report_data &data);

// The JSON text itself.
std::string json_report_text(const report_data &data);

}  // namespace egm
