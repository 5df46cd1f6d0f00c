// The fourteen-conductor program's report, laid out from the one report
// data model (study_report): the tower of study_of_inputs and its
// analysis. Conductor k (1-based) is the study's k-th conductor, phase
// group g its g-th group; the six parameters are read back from the study
// (parameters_of_study).
#pragma once

#include <cstdio>
#include <string>

#include "report/study_report.h"

namespace egm {

// Aligned plain text: the inputs as read (tower table, six parameters), the
// striking distances and ground factor at a few currents (listed_currents),
// and the four rates with their meaning.
void write_fourteen_conductor_text(std::FILE *out, const study_report &report);

// JSON: "source", "parameters" (by their keys), "tower" (conductor, role,
// group, position_m, height_m), "rates" ("<group>_rate" then
// "total_rate"), and per current the current, its weight and the
// angle-weighted shares of all phase conductors and of each group. Every
// double reads back exactly; a rate that is not a number is null.
std::string fourteen_conductor_json_text(const study_report &report);

// CSV: current_kA, current_weight, share_all_phases and the share of each
// group, one row per current.
std::string fourteen_conductor_csv_text(const study_report &report);

// The currents (kA) at which the text lists the striking distances: the
// lowest, 10, the median, 80 and the highest current of the grid, those
// within the grid, each once, in rising order.
std::vector<double> listed_currents(const study_report &report);

// Conductor k's (0-based) role in the layout: "shield wire" or "phase,
// group g".
std::string fourteen_conductor_role(const study &s, std::size_t k);

// The key of share s of the report (0 all phases, 1 + g group g) in the
// JSON and CSV: "total" for all phases, else the group's name ("group1" ...).
std::string share_key(const study_report &report, std::size_t s);

}  // namespace egm
