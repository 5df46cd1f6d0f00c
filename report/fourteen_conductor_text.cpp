/*
 * Writes the fourteen-conductor report as aligned text, and supplies the role texts, share keys
 * and current list it is made from. The writer goes through the tower, the parameters, the
 * striking distances and the rates in turn. The distances are worked out here by model_distances
 * for the currents listed_currents picks, while the rates are printed as they stand in the result.
 * The JSON writer uses the same role and key functions, so both formats name things alike.
 */
#include <algorithm>
#include <string>

#include "io/tower_file.h"
#include "io/parameters.h"
#include "fourteen_conductor/fourteen_conductor_study.h"
#include "report/fourteen_conductor_report.h"

#include "io/number_text.h"

namespace egm {

namespace {

// Indexed by the 1-based group number, so entry 0 is a blank filler and the highest group it can
// name is 3.
const char *const ordinal[] = {"", "first", "second", "third"};

}  // namespace

std::vector<double> listed_currents(const study_report &r) {
  std::vector<double> out;
  const std::vector<double> &grid = r.result.current;
  if (grid.empty()) {
    return out;
  }
  const double low = grid.front();
  const double high = grid.back();
  // The median may lie anywhere, even below 10 or above 80, so this order is not yet the rising
  // one. A grid from 3 to 60 with median 31 keeps 3, 10, 31 and 60 and drops 80.
  for (double c : {low, 10.0, r.input.currents.median_kA, 80.0, high}) {
    if (c >= low && c <= high) {
      out.push_back(c);
    }
  }
  std::sort(out.begin(), out.end());
  // unique removes equal neighbours only, so it has to follow the sort. A grid that starts at 10
  // would otherwise list 10 twice.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string fourteen_conductor_role(const study &s, std::size_t k) {
  const int g = group_number(s, k);
  return g == 0 ? "shield wire" : "phase, group " + std::to_string(g);
}

std::string share_key(const study_report &r, std::size_t s) {
  return s == 0 ? "total" : r.input.groups[s - 1];
}

void write_fourteen_conductor_text(std::FILE *out, const study_report &r) {
  const study &s = r.input;
  const parameter_set p = parameters_of_study(s);
  std::fprintf(out, "egmshield report\n");
  std::fprintf(out, "Inputs: %s\n\n", r.source.c_str());

  std::fprintf(out, "Tower (metres, as read)\n");
  std::fprintf(out, "  %-9s  %-16s  %12s  %12s\n", "conductor", "role", "position", "height");
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    std::fprintf(out, "  %-9zu  %-16s  %12.3f  %12.3f\n", k + 1,
                 fourteen_conductor_role(s, k).c_str(), without_negative_zero(s.conductors[k].x),
                 without_negative_zero(s.conductors[k].y));
  }

  std::fprintf(out, "\nParameters\n");
  for (std::size_t i = 0; i < parameter::count; ++i) {
    std::fprintf(out, "  %-18s  %12.6g  %s\n", parameter_table[i].name, without_negative_zero(p[i]),
                 parameter_table[i].unit);
  }

  // The distances of the fourteen-conductor laws at the first conductor's
  // height, the height its ground factor is taken at.
  std::fprintf(out, "\nStriking distances (metres)\n");
  std::fprintf(out, "  %12s  %12s  %12s  %13s  %12s\n", "current kA", "phase", "shield",
               "ground factor", "ground");
  for (double current : listed_currents(r)) {
    const striking_distances d = model_distances(s.distance_model, current, s.conductors.front().y);
    std::fprintf(out, "  %12.6g  %12.6f  %12.6f  %13.6f  %12.6f\n", current, d.phase, d.shield,
                 d.ground_factor, d.ground);
  }

  std::fprintf(out, "\nShare rates (per 100 km and year; not an SFR: a study gives SFR and SFFOR)\n");
  // g counts from 1 to suit share_key, the rates and ordinal, where 0 is not a group;
  // group_members and phase_groups count from 0, hence g - 1.
  for (std::size_t g = 1; g <= s.groups.size(); ++g) {
    const std::string meaning = "phase group " + std::to_string(g) + ": conductors " +
                                group_members(s, g - 1) + " (" + ordinal[g] + " of each set; " +
                                phase_groups[g - 1].place + ")";
    std::fprintf(out, "  %-12s  %14.6f  %s\n", (share_key(r, g) + "_rate").c_str(),
                 r.result.rate[g], meaning.c_str());
  }
  std::fprintf(out, "  %-12s  %14.6f  %s\n", "total_rate", r.result.rate[0],
               "all phase conductors, 3 to 14 (what egmshield prints)");
  std::fprintf(out, "  (top, middle and bottom as in the built-in tower)\n");
}

}  // namespace egm
