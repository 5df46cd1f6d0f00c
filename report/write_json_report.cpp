/*
 * Builds the whole report as one JSON tree in memory, turns it into text and passes that to
 * write_file, whose result is returned. The tree is an ordered_json, so keys come out in the order
 * of the assignments here, and moving one moves its key in the output. The text can also be had
 * without writing a file.
 */
#include "report/write_json_report.h"

#include <nlohmann/json.hpp>

#include "report/json_text.h"
#include "fourteen_conductor/tower.h"
#include "io/write_file.h"

namespace egm {

std::string json_report_text(const report_data &d) {
  nlohmann::ordered_json j;
  const parameter_set &p = d.inputs.parameters;
  j["source"] = d.source;
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < parameter::count; ++i) {
    parameters[parameter_table[i].key] = p[i];
  }
  j["parameters"] = parameters;
  nlohmann::ordered_json tower = nlohmann::ordered_json::array();
  for (int k = 1; k <= conductor_count; ++k) {
    tower.push_back({{"conductor", k},
                     {"role", role_text(k)},
                     {"group", conductor_group(k)},
                     {"position_m", position_of(d.inputs.xy, k)},
                     {"height_m", height_of(d.inputs.xy, k)}});
  }
  j["tower"] = tower;
  // The groups first, then all phases, each "<key>_rate".
  nlohmann::ordered_json rates = nlohmann::ordered_json::object();
  // The remainder puts index 0, all phases, last: with four shares s runs 1, 2, 3, 4 and at runs
  // 1, 2, 3, 0.
  for (std::size_t s = 1; s <= share_count; ++s) {
    const std::size_t at = s % share_count;
    rates[share_key(at) + "_rate"] = d.rates[at];
  }
  j["rates"] = rates;
  // Made an array at the start, so that a report without currents gives [] and not null.
  nlohmann::ordered_json currents = nlohmann::ordered_json::array();
  const current_shares &s = d.shares;
  for (std::size_t i = 0; i < s.current.size(); ++i) {
    nlohmann::ordered_json row = {{"current_kA", s.current[i]}, {"current_weight", s.weight[i]}};
    for (std::size_t k = 0; k < share_count; ++k) {
      row[k == all_phases ? "share_all_phases" : "share_" + share_key(k)] = s.share[k][i];
    }
    currents.push_back(row);
  }
  j["currents"] = currents;
  return json_text(j) + "\n";
}

int write_json_report(const std::string &path, const report_data &data) {
  return write_file(path, "JSON file", json_report_text(data));
}

}  // namespace egm
