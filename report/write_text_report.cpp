/*
 * Prints the report section by section straight to a stream the caller has opened and keeps.
 * Names, heights, parameters and rates come from the report data as they stand. Only the striking
 * distances are worked out during printing, once for each current that listed_currents picks.
 */
#include "report/write_text_report.h"

#include <string>

#include "fourteen_conductor/sweep_plan.h"
#include "fourteen_conductor/tower.h"

namespace egm {

namespace {

// Indexed by the phase group's number, which starts at 1; the empty entry at 0 saves subtracting
// one. A group numbered 4 would need a further entry here.
const char *const ordinal[] = {"", "first", "second", "third"};

}  // namespace

void write_text_report(std::FILE *out, const report_data &d) {
  const parameter_set &p = d.inputs.parameters;
  std::fprintf(out, "egmshield report\n");
  std::fprintf(out, "Inputs: %s\n\n", d.source.c_str());

  std::fprintf(out, "Tower (metres, as read)\n");
  std::fprintf(out, "  %-9s  %-16s  %12s  %12s\n", "conductor", "role", "position", "height");
  for (int k = 1; k <= conductor_count; ++k) {
    std::fprintf(out, "  %-9d  %-16s  %12.3f  %12.3f\n", k, role_text(k).c_str(),
                 position_of(d.inputs.xy, k), height_of(d.inputs.xy, k));
  }

  std::fprintf(out, "\nParameters\n");
  for (std::size_t i = 0; i < parameter::count; ++i) {
    std::fprintf(out, "  %-18s  %12.6g  %s\n", parameter_table[i].name, p[i],
                 parameter_table[i].unit);
  }

  std::fprintf(out, "\nStriking distances (metres)\n");
  std::fprintf(out, "  %12s  %12s  %12s  %13s  %12s\n", "current kA", "phase", "shield",
               "ground factor", "ground");
  for (double current : listed_currents(d)) {
    // The height is conductor 1's in every row, so the rows differ by current alone.
    const striking_distances s = egm_striking_distances(current, height_of(d.inputs.xy, 1));
    std::fprintf(out, "  %12.6g  %12.6f  %12.6f  %13.6f  %12.6f\n", current, s.phase, s.shield,
                 s.ground_factor, s.ground);
  }

  std::fprintf(out, "\nShielding-failure rates\n");
  // The group's number is at once the index of its rate, of its key and of its ordinal, so group 2
  // prints d.rates[2] with "second".
  for (const phase_group &g : phase_groups) {
    const std::string meaning = "phase group " + std::to_string(g.number) + ": conductors " +
                                group_conductors(g) + " (" + ordinal[g.number] + " of each set; " +
                                g.place + ")";
    std::fprintf(out, "  %-12s  %14.6f  %s\n", (share_key(static_cast<std::size_t>(g.number)) + "_rate").c_str(),
                 d.rates[static_cast<std::size_t>(g.number)], meaning.c_str());
  }
  // The loop above covers the groups only; the total has its own index, all_phases, and follows
  // them.
  std::fprintf(out, "  %-12s  %14.6f  %s\n", "total_rate", d.rates[all_phases],
               "all phase conductors, 3 to 14 (what egmshield prints)");
  std::fprintf(out, "  (top, middle and bottom as in the built-in tower)\n");
}

}  // namespace egm
