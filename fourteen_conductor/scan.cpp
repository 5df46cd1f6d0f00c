#include "fourteen_conductor/scan.h"

#include "fourteen_conductor/more_circle_line_cross.h"
#include "geometry/run_record.h"

namespace egm {

void scan_rules(exposure_bounds &bounds, capture_flags &flags, double g, double c, double mode,
                double &last_opened, double &last_extended) {
  record_line(bounds.data(), flags.data(), conductor_count, g, c, mode, last_opened, last_extended);
}

void scan(exposure_bounds &bounds, capture_flags &flags, const conductor_table &table,
          const stroke_line &line, const scan_control &control, double &last_opened,
          double &last_extended) {
  double c = 0.0;
  double h = 0.0;
  namespace f = control_field;
  more_circle_line_cross(table, control[f::count], line, c, h);
  last_opened = control[f::last_opened];
  last_extended = control[f::last_extended];
  scan_rules(bounds, flags, line[stroke_field::ground_position],
             counted_capture(c, h, control[f::ground_distance]), control[f::mode], last_opened,
             last_extended);
}

}  // namespace egm
