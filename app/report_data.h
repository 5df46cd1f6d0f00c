// Everything the report shows: the inputs as read, the four rates and the
// per-current shares, from one run of the same integration EGM_double_x
// runs.
#pragma once

#include <string>
#include <vector>

#include "analysis/EGM_double_x.h"
#include "app/load_inputs.h"

namespace egm {

struct report_data {
  run_inputs inputs;
  std::string source;  // where the inputs came from, for the reader
  double group1_rate;
  double group2_rate;
  double group3_rate;
  double total_rate;
  current_shares shares;
};

// Run the analysis on threads threads (0: all) and collect the results.
report_data collect_report(const run_inputs &inputs, const std::string &source, int threads);

// Role of conductor k (1-based): "shield wire" or "phase, group g".
std::string conductor_role(int k);

// Phase group of conductor k: 0 for a shield wire, 1 to 3 for a phase.
int conductor_group(int k);

// The currents (kA) at which the report lists the striking distances: the
// lowest, 10, the median, 80 and the highest current of the grid, those
// within the grid, each once, in rising order.
std::vector<double> listed_currents(const report_data &data);

}  // namespace egm
