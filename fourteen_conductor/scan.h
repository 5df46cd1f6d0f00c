// One position of a sweep: who takes the stroke along this line, and the
// bookkeeping of each conductor's run of captured lines.
//
// The control record, indexed from 0 as in the code (control_field names
// the places): control[0] conductor count, control[1] ground striking
// distance (m), control[2] and control[3] the carried last opened and last
// extended conductor, control[4] the mode (1.0: an opening sets the start
// only).
//
// With c, h from more_circle_line_cross(table, control[0], line) and g the
// line's ground position:
//   h >= control[1] (NaN never passes) and c != 0:
//     opening   : c untouched -> start := g, opened := 1, end := g unless
//                 control[4] == 1.0; last_opened := c
//     extension : c open      -> end := g; last_extended := c
//     closed c changes nothing
//     closing   : then, if last_opened != last_extended and last_extended != 0,
//                 close last_extended
//   otherwise nothing changes and the carried numbers pass through.
// last_opened and last_extended start from control[2] and control[3].
// bounds and flags are updated in place; they are the sweep state.
#pragma once

#include "fourteen_conductor/records.h"

namespace egm {

void scan(exposure_bounds &bounds, capture_flags &flags, const conductor_table &table,
          const stroke_line &line, const scan_control &control, double &last_opened,
          double &last_extended);

// The whole state a sweep carries from line to line.
struct sweep_state {
  exposure_bounds bounds{};
  capture_flags flags{};
  double last_opened = 0.0;
  double last_extended = 0.0;
};

// The rules of scan alone: the engine's record_line (geometry/run_record.h)
// over the runs the two arrays hold (runs_of, then put_runs, of
// fourteen_conductor/records.h), for a line whose capture is already
// decided: c is the conductor that
// takes line g at or above the ground striking distance, 0 when none does;
// mode is control[4]. The carried numbers are read from and written to
// last_opened and last_extended.
void scan_rules(exposure_bounds &bounds, capture_flags &flags, double g, double c, double mode,
                double &last_opened, double &last_extended);

}  // namespace egm
