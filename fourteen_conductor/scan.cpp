/*
 * Handles one sweep line in two stages: scan finds the conductor that captures it, then scan_rules
 * updates that conductor's run. The sweep state lives in flat arrays, so each call unpacks it into
 * run records for record_line and packs it back afterwards.
 */
#include "fourteen_conductor/scan.h"

#include "fourteen_conductor/more_circle_line_cross.h"
#include <cstddef>

#include "geometry/run_record.h"

namespace egm {

conductor_runs runs_of(const exposure_bounds &bounds, const capture_flags &flags) {
  conductor_runs runs{};
  for (std::size_t k = 0; k < runs.size(); ++k) {
    // Starts fill the first half of each array and ends the second: with 14 runs, k = 3 pairs
    // places 3 and 17.
    const std::size_t end = k + runs.size();
    runs[k] = {bounds[k], bounds[end], flags[k] != 0.0, flags[end] != 0.0};
  }
  return runs;
}

void put_runs(const conductor_runs &runs, exposure_bounds &bounds, capture_flags &flags) {
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const std::size_t end = k + runs.size();
    bounds[k] = runs[k].start;
    bounds[end] = runs[k].end;
    flags[k] = runs[k].opened ? 1.0 : 0.0;
    flags[end] = runs[k].closed ? 1.0 : 0.0;
  }
}

void scan_rules(exposure_bounds &bounds, capture_flags &flags, double g, double c, double mode,
                double &last_opened, double &last_extended) {
  conductor_runs runs = runs_of(bounds, flags);
  record_line(runs.data(), g, c, opening_of(mode), last_opened, last_extended);
  put_runs(runs, bounds, flags);
}

void scan(exposure_bounds &bounds, capture_flags &flags, const conductor_table &table,
          const stroke_line &line, const scan_control &control, double &last_opened,
          double &last_extended) {
  double c = 0.0;
  double h = 0.0;
  namespace f = control_field;
  more_circle_line_cross(table, control[f::count], line, c, h);
  // Loaded before scan_rules, which reads these two as well as writing them; what the caller had
  // in them is overwritten.
  last_opened = control[f::last_opened];
  last_extended = control[f::last_extended];
  scan_rules(bounds, flags, line[stroke_field::ground_position],
             counted_capture(c, h, control[f::ground_distance]), control[f::mode], last_opened,
             last_extended);
}

}  // namespace egm
