/*
 * Builds the whole report as one JSON document in memory and passes its text to write_file. The
 * ordered JSON type keeps keys in the order they are added here, so that order is the order in the
 * file.
 */
#include "app/write_json_report.h"

#include <nlohmann/json.hpp>

#include "app/write_file.h"

namespace egm {

std::string json_report_text(const report_data &d) {
  nlohmann::ordered_json j;
  const parameter_set &p = d.inputs.parameters;
  j["source"] = d.source;
  j["parameters"] = {{"rate_multiplier_1", p[0]},   {"slope_degrees", p[1]},
                     {"lowest_current_kA", p[2]},   {"rate_multiplier_2", p[3]},
                     {"median_current_kA", p[4]},   {"current_exponent", p[5]}};
  nlohmann::ordered_json tower = nlohmann::ordered_json::array();
  for (int k = 1; k <= 14; ++k) {
    const auto ku = static_cast<std::size_t>(k - 1);
    // The coordinates hold 14 positions followed by 14 heights, so conductor 3 takes its position
    // from index 2 and its height from index 16.
    tower.push_back({{"conductor", k},
                     {"role", conductor_role(k)},
                     {"group", conductor_group(k)},
                     {"position_m", d.inputs.xy[ku]},
                     {"height_m", d.inputs.xy[14 + ku]}});
  }
  j["tower"] = tower;
  j["rates"] = {{"group1_rate", d.group1_rate},
                {"group2_rate", d.group2_rate},
                {"group3_rate", d.group3_rate},
                {"total_rate", d.total_rate}};
  // Starting from an explicit array makes an empty grid come out as [] rather than null.
  nlohmann::ordered_json currents = nlohmann::ordered_json::array();
  const current_shares &s = d.shares;
  for (std::size_t i = 0; i < s.current.size(); ++i) {
    currents.push_back({{"current_kA", s.current[i]},
                        {"current_weight", s.weight[i]},
                        {"share_all_phases", s.total[i]},
                        {"share_group1", s.group1[i]},
                        {"share_group2", s.group2[i]},
                        {"share_group3", s.group3[i]}});
  }
  j["currents"] = currents;
  // dump writes NaN and infinities as null, and adds no final newline of its own.
  return j.dump(2) + "\n";
}

int write_json_report(const std::string &path, const report_data &data) {
  return write_file(path, "JSON file", json_report_text(data), "egmshield-report");
}

}  // namespace egm
