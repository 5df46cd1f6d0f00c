/*
 * Builds the whole per-current table as one string, then hands it to write_file, whose result the
 * writer returns unchanged. The header and the rows walk the share indices in the same order,
 * which keeps each value under its name.
 */
#include "report/write_csv_report.h"

#include <cstdio>

#include "io/number_text.h"
#include "io/write_file.h"
#include "route/route_csv.h"

namespace egm {

std::string csv_report_text(const report_data &d) {
  std::string text = "current_kA,current_weight";
  for (std::size_t k = 0; k < share_count; ++k) {
    text += "," + csv_text_cell(k == all_phases ? "share_all_phases" : "share_" + share_key(k));
  }
  text += "\n";
  const current_shares &s = d.shares;
  for (std::size_t i = 0; i < s.current.size(); ++i) {
    text += number_text(s.current[i]) + "," + number_text(s.weight[i]);
    for (std::size_t k = 0; k < share_count; ++k) {
      // The first index of share is the group, the second the current, so share[k] needs an entry
      // for each current.
      text += "," + number_text(s.share[k][i]);
    }
    text += "\n";
  }
  return text;
}

int write_csv_report(const std::string &path, const report_data &data) {
  return write_file(path, "CSV file", csv_report_text(data));
}

}  // namespace egm
