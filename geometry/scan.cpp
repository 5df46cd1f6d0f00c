#include "geometry/scan.h"

#include "geometry/more_circle_line_cross.h"

namespace egm {

void scan_apply(exposure_bounds &bounds, capture_flags &flags, double g,
                const scan_control &control, double c, double &last_opened,
                double &last_extended) {
  double opened_last = control[2];
  double extended_last = control[3];
  if (c != 0.0) {
    // c is a whole number 1..14 here.
    const auto start = static_cast<std::size_t>(c) - 1;
    const std::size_t end = start + conductor_count;
    if (flags[start] == 0.0) {
      bounds[start] = g;
      flags[start] = 1.0;
      if (control[4] != 1.0) {
        bounds[end] = g;
      }
      opened_last = c;
    } else if (flags[start] == 1.0 && flags[end] == 0.0) {
      bounds[end] = g;
      extended_last = c;
    }
    if (opened_last != extended_last && extended_last != 0.0) {
      flags[static_cast<std::size_t>(extended_last) - 1 + conductor_count] = 1.0;
    }
  }
  last_opened = opened_last;
  last_extended = extended_last;
}

void scan(exposure_bounds &bounds, capture_flags &flags, const conductor_table &table,
          const stroke_line &line, const scan_control &control, double &last_opened,
          double &last_extended) {
  double c = 0.0;
  double h = 0.0;
  more_circle_line_cross(table, control[0], line, c, h);
  scan_apply(bounds, flags, line[1], control, scan_counted(c, h, control[1]), last_opened,
             last_extended);
}

}  // namespace egm
