/*
 * Prints the report for a reader in fixed-width columns: tower, parameters, striking distances and
 * rates. Shares and rates come ready from the record, while the striking distances are computed
 * here for the few currents that listed_currents picks. Nothing is flushed here; that is left to
 * the caller.
 */
#include "app/write_text_report.h"

#include "analysis/get_EGM_expose_arc_section.h"

namespace egm {

void write_text_report(std::FILE *out, const report_data &d) {
  const parameter_set &p = d.inputs.parameters;
  std::fprintf(out, "egmshield report\n");
  std::fprintf(out, "Inputs: %s\n\n", d.source.c_str());

  std::fprintf(out, "Tower (metres, as read)\n");
  std::fprintf(out, "  %-9s  %-16s  %12s  %12s\n", "conductor", "role", "position", "height");
  for (int k = 1; k <= 14; ++k) {
    // Conductors are numbered from 1 but stored from 0, with heights 14 places after positions:
    // conductor 14 uses indices 13 and 27.
    const auto ku = static_cast<std::size_t>(k - 1);
    std::fprintf(out, "  %-9d  %-16s  %12.3f  %12.3f\n", k, conductor_role(k).c_str(), d.inputs.xy[ku],
                 d.inputs.xy[14 + ku]);
  }

  std::fprintf(out, "\nParameters\n");
  // Names and units are matched to the values by index, so both lists must keep the order of
  // parameter_set.
  const char *const names[6] = {"rate multiplier 1", "slope",          "lowest current",
                                "rate multiplier 2", "median current", "current exponent"};
  const char *const units[6] = {"", "degrees", "kA", "", "kA", ""};
  for (int i = 0; i < 6; ++i) {
    std::fprintf(out, "  %-18s  %12.6g  %s\n", names[i], p[static_cast<std::size_t>(i)], units[i]);
  }

  std::fprintf(out, "\nStriking distances (metres)\n");
  std::fprintf(out, "  %12s  %12s  %12s  %13s  %12s\n", "current kA", "phase", "shield",
               "ground factor", "ground");
  for (double current : listed_currents(d)) {
    // Index 14 is the height of conductor 1, and that one height serves for each listed current.
    // An empty grid leaves only the column headings.
    const striking_distances s = egm_striking_distances(current, d.inputs.xy[14]);
    std::fprintf(out, "  %12.6g  %12.6f  %12.6f  %13.6f  %12.6f\n", current, s.phase, s.shield,
                 s.ground_factor, s.ground);
  }

  std::fprintf(out, "\nShielding-failure rates\n");
  struct row {
    const char *name;
    const char *meaning;
    double rate;
  };
  const row rows[4] = {
      {"group1_rate", "phase group 1: conductors 3, 6, 9, 12 (first of each set; top)", d.group1_rate},
      {"group2_rate", "phase group 2: conductors 4, 7, 10, 13 (second of each set; middle)",
       d.group2_rate},
      {"group3_rate", "phase group 3: conductors 5, 8, 11, 14 (third of each set; bottom)",
       d.group3_rate},
      {"total_rate", "all phase conductors, 3 to 14 (what egmshield prints)", d.total_rate},
  };
  for (const row &r : rows) {
    std::fprintf(out, "  %-12s  %14.6f  %s\n", r.name, r.rate, r.meaning);
  }
  std::fprintf(out, "  (top, middle and bottom as in the built-in tower)\n");
}

}  // namespace egm
