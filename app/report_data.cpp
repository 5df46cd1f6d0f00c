/*
 * Runs the analysis once and gathers inputs, rates and per-current shares into the one record that
 * the report writers read. The helpers below it label conductors and choose the currents to list
 * from that record.
 */
#include "app/report_data.h"

#include <algorithm>

#include "analysis/get_EGM_expose_arc_section.h"

namespace egm {

report_data collect_report(const run_inputs &inputs, const std::string &source, int threads) {
  report_data d{};
  d.inputs = inputs;
  d.source = source;
  const parameter_set &p = inputs.parameters;
  // The stages of EGM_double_x, with the per-current shares kept.
  const weighted_shares w = egm_weighted_shares(get_EGM_expose_arc_section, threads, p[1], p[2],
                                                inputs.xy, p[4], p[5], &d.shares);
  const shielding_rates r = egm_rates(w, p[0], p[3], p[1], inputs.xy);
  d.group1_rate = r.group1;
  d.group2_rate = r.group2;
  d.group3_rate = r.group3;
  d.total_rate = r.total;
  return d;
}

// Phases repeat in threes from conductor 3: 3, 6, 9 and 12 give 1, while 5 and 14 give 3.
int conductor_group(int k) { return k <= 2 ? 0 : (k - 3) % 3 + 1; }

std::string conductor_role(int k) {
  return k <= 2 ? "shield wire" : "phase, group " + std::to_string(conductor_group(k));
}

std::vector<double> listed_currents(const report_data &data) {
  std::vector<double> out;
  const std::vector<double> &grid = data.shares.current;
  if (grid.empty()) {
    return out;
  }
  const double low = grid.front();
  const double high = grid.back();
  // Sorting comes first because std::unique removes only neighbouring duplicates. A grid from 10
  // to 200 with median 31 gives 10, 31, 80, 200.
  for (double c : {low, 10.0, data.inputs.parameters[4], 80.0, high}) {
    if (c >= low && c <= high) {
      out.push_back(c);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace egm
