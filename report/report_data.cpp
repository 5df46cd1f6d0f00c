/*
 * Gathers the study engine's results into report_data and derives from them the texts and currents
 * a report needs. collect_report has to run first, as listed_currents and full_shielding_current
 * read the grid and shares it fills in.
 */
#include "report/report_data.h"

#include <algorithm>
#include <limits>

#include "io/study_file.h"
#include "study/analyse_study.h"
#include "fourteen_conductor/tower.h"

namespace egm {

report_data collect_report(const run_inputs &inputs, const std::string &source, int threads) {
  report_data d{};
  d.inputs = inputs;
  d.source = source;
  // The study engine's analysis of the tower as a study: its share rates
  // are EGM_double_x's four rates, its shares per current the integration's.
  const study_result r = analyse_study(study_of_inputs(inputs), threads);
  d.shares.current = r.current;
  d.shares.weight = r.weight;
  for (std::size_t s = 0; s < share_count; ++s) {
    // Both sides use the same index, 0 for all phases and then the groups, so the result must hold
    // at least share_count rates and shares.
    d.rates[s] = r.rate[s];
    d.shares.share[s] = r.share[s];
  }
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
  // Walks down from the highest current and stops at the first share that is not zero. Shares 5,
  // 2, 0, 0 at 10, 20, 30, 40 kA give 30. The test comes before the decrement, so the unsigned
  // index ends cleanly at 0.
  for (std::size_t i = s.current.size(); i-- > 0;) {
    if (total[i] != 0.0) {
      break;
    }
    from = s.current[i];
  }
  return from;
}

}  // namespace egm
