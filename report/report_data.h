// Everything the report shows: the inputs as read, the four rates and the
// per-current shares, from the study engine's analysis of the tower, the
// analysis EGM_double_x runs.
#pragma once

#include <string>
#include <vector>

#include "fourteen_conductor/EGM_double_x.h"
#include "fourteen_conductor/tower.h"
#include "io/load_inputs.h"

namespace egm {

// Per current step i: the current (kA), its weight (per kA), and the
// angle-weighted share in the width exposed by all fourteen conductors of
// all phase conductors and of each phase group (share[all_phases][i],
// share[g][i]).
struct current_shares {
  std::vector<double> current, weight;
  std::array<std::vector<double>, share_count> share;
};

struct report_data {
  run_inputs inputs;
  std::string source;     // where the inputs came from, for the reader
  shielding_rates rates;  // all phases, then groups 1 to 3
  current_shares shares;
};

// Run the analysis on threads threads (0: all) and collect the results.
report_data collect_report(const run_inputs &inputs, const std::string &source, int threads);

// Role of conductor k (1-based): "shield wire" or "phase, group g".
std::string role_text(int k);

// The conductors of a phase group for people: "3, 6, 9, 12".
std::string group_conductors(const phase_group &g);

// The key of rate or share s in the JSON and CSV: "total" for all phases,
// else the group's key ("group1" ...).
std::string share_key(std::size_t s);

// The currents (kA) at which the report lists the striking distances: the
// lowest, 10, the median, 80 and the highest current of the grid, those
// within the grid, each once, in rising order.
std::vector<double> listed_currents(const report_data &data);

// The lowest current of the grid from which every later current has a zero
// share of all phase conductors (kA): from there on the shield wires take
// every stroke. NaN when the last current still has an exposed phase.
double full_shielding_current(const current_shares &shares);

}  // namespace egm
