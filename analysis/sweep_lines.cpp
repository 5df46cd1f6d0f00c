#include "analysis/sweep_lines.h"

#include "geometry/constants.h"
#include "geometry/more_circle_line_cross.h"
#include "geometry/scan.h"

namespace egm {

sweep_picture sweep_lines(double current, double angle_degrees, double slope_degrees,
                          const conductor_xy &xy) {
  const double theta = angle_degrees / 180.0 * pi;
  const sweep_plan plan(current, theta, slope_degrees, xy);
  sweep_picture p{};
  p.current = current;
  p.angle_degrees = angle_degrees;
  p.slope_degrees = slope_degrees;
  p.xy = xy;
  p.distances = plan.distances;
  p.rotated = plan.rotated;
  p.window = plan.window;
  sweep_state state;
  for (int i = 0; i < p.window.count; ++i) {
    const double g = plan.line_position(i);
    double c = 0.0;
    double h = 0.0;
    more_circle_line_cross(p.rotated, conductor_count, {theta, g}, c, h);
    const double counted = scan_counted(c, h, p.distances.ground);
    p.lines.push_back({g, counted, counted != 0.0 ? h : 0.0});
    scan_step(state, g, counted);
  }
  p.bounds = state.bounds;
  return p;
}

}  // namespace egm
