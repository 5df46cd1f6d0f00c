// The per-current table as CSV: current_kA, current_weight,
// share_all_phases, share_group1, share_group2, share_group3, one row per
// current, every number with 17 significant digits. Returns 0, or 1 after a
// message when the file cannot be written.
#pragma once

#include <string>

#include "report/report_data.h"

namespace egm {

int write_csv_report(const std::string &path, const report_data &data);

std::string csv_report_text(const report_data &data);

}  // namespace egm
