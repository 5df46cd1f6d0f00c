/*
 * Runs the shielding calculation once and gathers what a report needs: the inputs, their source,
 * the shares at each current and the final rates. collect_report fills that record, and the
 * helpers below derive labels, a short list of currents and a threshold from it or from the
 * conductor groups.
 */
#include "apps/report/report_data.h"

#include <algorithm>
#include <limits>

#include "fourteen_conductor/get_EGM_expose_arc_section.h"
#include "fourteen_conductor/tower.h"

namespace egm {

report_data collect_report(const run_inputs &inputs, const std::string &source, int threads) {
  report_data d{};
  d.inputs = inputs;
  d.source = source;
  const parameter_set &p = inputs.parameters;
  // The stages of EGM_double_x, with the per-current shares kept.
  const weighted_shares w = egm_weighted_shares(
      get_EGM_expose_arc_section, threads, p[parameter::slope_degrees],
      p[parameter::lowest_current], inputs.xy, p[parameter::median_current],
      p[parameter::current_exponent], &d.shares);
  d.rates = egm_rates(w, p[parameter::rate_multiplier_1], p[parameter::rate_multiplier_2],
                      p[parameter::slope_degrees], inputs.xy);
  return d;
}

std::string role_text(int k) {
  const int g = conductor_group(k);
  return g == 0 ? "shield wire" : "phase, group " + std::to_string(g);
}

std::string group_conductors(const phase_group &g) {
  std::string text;
  for (int k : g.conductors) {
    text += (text.empty() ? "" : ", ") + std::to_string(k);
  }
  return text;
}

std::string share_key(std::size_t s) {
  return s == all_phases ? "total" : phase_groups[s - 1].key;
}

std::vector<double> listed_currents(const report_data &data) {
  std::vector<double> out;
  const std::vector<double> &grid = data.shares.current;
  if (grid.empty()) {
    return out;
  }
  const double low = grid.front();
  const double high = grid.back();
  // Candidates outside the grid are dropped: a grid from 5 to 60 loses 80. Sorting must come
  // before unique, which removes only adjacent repeats, such as a lowest current of 10.
  for (double c : {low, 10.0, data.inputs.parameters[parameter::median_current], 80.0, high}) {
    if (c >= low && c <= high) {
      out.push_back(c);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

double full_shielding_current(const current_shares &s) {
  double from = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> &total = s.share[all_phases];
  // Walks down from the highest current and stops at the first nonzero total, so totals 0, 3, 0, 0
  // at 5, 6, 7, 8 give 7. The result stays NaN if the last total is nonzero or the list is empty.
  for (std::size_t i = s.current.size(); i-- > 0;) {
    if (total[i] != 0.0) {
      break;
    }
    from = s.current[i];
  }
  return from;
}

}  // namespace egm
