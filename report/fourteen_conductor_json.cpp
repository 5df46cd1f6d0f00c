/*
 * Builds the JSON text of the fourteen-conductor report from an analysed study. The keys go into
 * an ordered_json, which keeps them in the order of insertion, so the order of the statements here
 * is the order of the output. The tree is turned into text in one step at the end, by json_text.
 */
#include <nlohmann/json.hpp>

#include "io/parameters.h"
#include "fourteen_conductor/fourteen_conductor_study.h"
#include "report/fourteen_conductor_report.h"
#include "report/json_text.h"

namespace egm {

std::string fourteen_conductor_json_text(const study_report &r) {
  const study &s = r.input;
  const parameter_set p = parameters_of_study(s);
  nlohmann::ordered_json j;
  j["source"] = r.source;
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < parameter::count; ++i) {
    parameters[parameter_table[i].key] = p[i];
  }
  j["parameters"] = parameters;
  nlohmann::ordered_json tower = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    tower.push_back({{"conductor", k + 1},
                     {"role", fourteen_conductor_role(s, k)},
                     {"group", group_number(s, k)},
                     {"position_m", s.conductors[k].x},
                     {"height_m", s.conductors[k].y}});
  }
  j["tower"] = tower;
  // The groups first, then all phases, each "<key>_rate".
  const std::size_t shares = r.result.rate.size();
  nlohmann::ordered_json rates = nlohmann::ordered_json::object();
  for (std::size_t n = 1; n <= shares; ++n) {
    // The remainder puts index 0 last: four rates are visited as 1, 2, 3, 0. With no rates the
    // loop body does not run, so there is no division by zero.
    const std::size_t at = n % shares;
    rates[share_key(r, at) + "_rate"] = r.result.rate[at];
  }
  j["rates"] = rates;
  nlohmann::ordered_json currents = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < r.result.current.size(); ++i) {
    nlohmann::ordered_json row = {{"current_kA", r.result.current[i]},
                                  {"current_weight", r.result.weight[i]}};
    for (std::size_t k = 0; k < shares; ++k) {
      // Share 0 gets its own key here, as share_key would make it "share_total".
      row[k == 0 ? "share_all_phases" : "share_" + share_key(r, k)] = r.result.share[k][i];
    }
    currents.push_back(row);
  }
  j["currents"] = currents;
  return json_text(j) + "\n";
}

}  // namespace egm
