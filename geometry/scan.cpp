/*
 * Applies stroke lines to the sweep state held in bounds, flags and two carried numbers. scan
 * finds the capturing conductor, has scan_counted turn a capture below the ground striking
 * distance into 0, and passes the result to scan_rules. scan_run puts up to three lines of one run
 * through the same rules, in order.
 */
#include "geometry/scan.h"

#include "geometry/more_circle_line_cross.h"

namespace egm {

void scan_rules(exposure_bounds &bounds, capture_flags &flags, double g, double c, double mode,
                double &last_opened, double &last_extended) {
  scan_rules(bounds.data(), flags.data(), conductor_count, g, c, mode, last_opened,
             last_extended);
}

void scan_rules(double *bounds, double *flags, int n, double g, double c, double mode,
                double &last_opened, double &last_extended) {
  if (c == 0.0) {
    return;
  }
  // c is a whole number 1..n here.
  const auto start = static_cast<std::size_t>(c) - 1;
  // Both arrays hold 2n values: starts and opened flags first, ends and closed flags n places
  // later. With n = 14, conductor 3 uses indices 2 and 16.
  const std::size_t end = start + static_cast<std::size_t>(n);
  if (flags[start] == 0.0) {
    bounds[start] = g;
    flags[start] = 1.0;
    if (mode != 1.0) {
      bounds[end] = g;
    }
    last_opened = c;
  } else if (flags[start] == 1.0 && flags[end] == 0.0) {
    bounds[end] = g;
    last_extended = c;
  }
  if (last_opened != last_extended && last_extended != 0.0) {
    flags[static_cast<std::size_t>(last_extended) - 1 + static_cast<std::size_t>(n)] = 1.0;
  }
}

void scan_run(double *bounds, double *flags, int n, double first, double second, double last,
              long long lines, double c, double mode, double &last_opened, double &last_extended) {
  scan_rules(bounds, flags, n, first, c, mode, last_opened, last_extended);
  if (lines > 1) {
    scan_rules(bounds, flags, n, second, c, mode, last_opened, last_extended);
  }
  if (lines > 2) {
    scan_rules(bounds, flags, n, last, c, mode, last_opened, last_extended);
  }
}

void scan(exposure_bounds &bounds, capture_flags &flags, const conductor_table &table,
          const stroke_line &line, const scan_control &control, double &last_opened,
          double &last_extended) {
  double c = 0.0;
  double h = 0.0;
  more_circle_line_cross(table, control[0], line, c, h);
  // Set before scan_rules, which compares them, replacing whatever the caller passed in; a line
  // that counts for no conductor hands these two back unchanged.
  last_opened = control[2];
  last_extended = control[3];
  scan_rules(bounds, flags, line[1], scan_counted(c, h, control[1]), control[4], last_opened,
             last_extended);
}

}  // namespace egm
