/*
 * Builds the CSV text in memory: a header, then one row per current with its weight and shares.
 */
#include "io/number_text.h"
#include "report/fourteen_conductor_report.h"
#include "io/csv.h"

namespace egm {

std::string fourteen_conductor_csv_text(const study_report &r) {
  const std::size_t shares = r.result.share.size();
  std::string text = "current_kA,current_weight";
  for (std::size_t k = 0; k < shares; ++k) {
    // Series 0 has a fixed name; share_key names the rest.
    text += "," + csv_text_cell(k == 0 ? "share_all_phases" : "share_" + share_key(r, k));
  }
  text += "\n";
  for (std::size_t i = 0; i < r.result.current.size(); ++i) {
    text += number_text(r.result.current[i]) + "," + number_text(r.result.weight[i]);
    for (std::size_t k = 0; k < shares; ++k) {
      // Indexed series first, then row; each series, like weight, must be at least as long as
      // current.
      text += "," + number_text(r.result.share[k][i]);
    }
    text += "\n";
  }
  return text;
}

}  // namespace egm
