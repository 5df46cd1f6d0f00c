/*
 * Builds the per-current table as text in memory, then hands it to write_file in one piece. An
 * empty grid gives the header alone.
 */
#include "app/write_csv_report.h"

#include <cstdio>

#include "app/write_file.h"

namespace egm {

std::string csv_report_text(const report_data &d) {
  std::string text =
      "current_kA,current_weight,share_all_phases,share_group1,share_group2,share_group3\n";
  const current_shares &s = d.shares;
  for (std::size_t i = 0; i < s.current.size(); ++i) {
    char line[256];
    // Seventeen significant digits let a double be read back exactly; six such numbers need at
    // most 150 characters.
    std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", s.current[i],
                  s.weight[i], s.total[i], s.group1[i], s.group2[i], s.group3[i]);
    text += line;
  }
  return text;
}

int write_csv_report(const std::string &path, const report_data &data) {
  return write_file(path, "CSV file", csv_report_text(data), "egmshield-report");
}

}  // namespace egm
