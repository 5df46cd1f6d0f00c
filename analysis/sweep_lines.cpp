#include "analysis/sweep_lines.h"

#include "geometry/more_circle_line_cross.h"
#include "geometry/scan.h"

namespace egm {

sweep_picture sweep_lines(double current, double theta, double slope_degrees,
                          const conductor_xy &xy) {
  sweep_picture p{};
  p.distances = egm_striking_distances(current, xy[14]);
  p.rotated = egm_rotated_table(xy, slope_degrees, p.distances);
  p.window = egm_sweep_window(p.rotated, theta, p.distances);
  for (int i = 0; i < p.window.count; ++i) {
    const double g = static_cast<double>(i) * p.window.step + p.window.start;
    double c = 0.0;
    double h = 0.0;
    more_circle_line_cross(p.rotated, 14.0, {theta, g}, c, h);
    const double counted = scan_counted(c, h, p.distances.ground);
    p.lines.push_back({g, counted, counted != 0.0 ? h : 0.0});
  }
  get_EGM_expose_arc_section(current, theta, slope_degrees, xy, p.bounds);
  return p;
}

}  // namespace egm
