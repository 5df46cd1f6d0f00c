// One position of a sweep: who takes the stroke along this line, and the
// bookkeeping of each conductor's run of captured lines.
//
// With c, h from more_circle_line_cross(table, control[1], line) and g the
// line's ground position:
//   h >= control[2] (ground striking distance, m; NaN never passes) and c != 0:
//     opening   : c untouched -> start := g, opened := 1, end := g unless
//                 control[5] == 1.0; last_opened := c
//     extension : c open      -> end := g; last_extended := c
//     closed c changes nothing
//     closing   : then, if last_opened != last_extended and last_extended != 0,
//                 close last_extended
//   otherwise nothing changes and the carried numbers pass through.
// last_opened and last_extended start from control[3] and control[4].
// bounds and flags are updated in place; they are the sweep state.
#pragma once

#include "geometry/records.h"

namespace egm {

void scan(exposure_bounds &bounds, capture_flags &flags, const conductor_table &table,
          const stroke_line &line, const scan_control &control, double &last_opened,
          double &last_extended);

// The ground test of scan: conductor c counts when its capture height h
// (m) reaches the ground striking distance (m); NaN never does. Returns c,
// or 0 when the line goes to the ground or misses every circle.
inline double scan_counted(double c, double h, double ground) {
  return h >= ground && c != 0.0 ? c : 0.0;
}

// The bookkeeping alone, for a line whose capture is already decided: c is
// the conductor that takes line g at or above the ground striking distance,
// 0 when none does. The same rules as scan, for callers
// that find the capture another way.
void scan_apply(exposure_bounds &bounds, capture_flags &flags, double g,
                const scan_control &control, double c, double &last_opened,
                double &last_extended);

}  // namespace egm
