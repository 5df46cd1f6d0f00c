/*
 * Builds the data for a picture by deciding every stroke line of a sweep one at a time. One pass
 * records each line and updates the exposure runs, so the two agree even when the pass is cut
 * short.
 */
#include "analysis/sweep_lines.h"

#include "geometry/constants.h"
#include "geometry/first_capture.h"
#include "geometry/scan.h"
#include "geometry/tower.h"

namespace egm {

void sweep_picture_lines(sweep_picture &p, double theta, double ground, double horizontal_pad,
                         double vertical_pad, double spacing, const std::atomic<bool> *cancel) {
  const auto n = p.conductors.size();
  std::vector<double> x(n), y(n), r(n);
  for (std::size_t k = 0; k < n; ++k) {
    x[k] = p.conductors[k].rx;
    y[k] = p.conductors[k].ry;
    r[k] = p.conductors[k].r;
  }
  // The circle set only points into x, y and r, so these vectors must stay alive and unresized
  // during the loop.
  const circle_set circles{x.data(), y.data(), r.data(), static_cast<int>(n)};
  p.theta = theta;
  p.window = sweep_window_of(circles, theta, horizontal_pad, vertical_pad, spacing);
  std::vector<double> bounds(2 * n), flags(2 * n);
  double last_opened = 0.0;
  double last_extended = 0.0;
  for (int i = 0; i < p.window.count; ++i) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      // Cancelling keeps the lines and runs gathered so far; the runs are still copied out below.
      break;
    }
    // Computed from the index, not by repeated adding, so rounding errors do not build up along
    // the sweep.
    const double g = static_cast<double>(i) * p.window.step + p.window.start;
    double c = 0.0;
    double h = 0.0;
    first_capture(circles, {theta, g}, c, h);
    const double counted = scan_counted(c, h, ground);
    p.lines.push_back({g, counted, counted != 0.0 ? h : 0.0});
    scan_rules(bounds.data(), flags.data(), static_cast<int>(n), g, counted, 0.0, last_opened,
               last_extended);
  }
  p.start.assign(bounds.begin(), bounds.begin() + static_cast<long>(n));
  p.end.assign(bounds.begin() + static_cast<long>(n), bounds.end());
}

sweep_picture sweep_lines(double current, double angle_degrees, double slope_degrees,
                          const conductor_xy &xy) {
  const double theta = angle_degrees / 180.0 * pi;
  const sweep_plan plan(current, theta, slope_degrees, xy);
  sweep_picture p{};
  p.current = current;
  p.angle_degrees = angle_degrees;
  p.slope_degrees = slope_degrees;
  p.distances = plan.distances;
  for (const phase_group &g : phase_groups) {
    p.groups.push_back(std::to_string(g.number));
  }
  for (int k = 1; k <= conductor_count; ++k) {
    const auto ku = static_cast<std::size_t>(k - 1);
    p.conductors.push_back({std::to_string(k), conductor_group(k) - 1, position_of(xy, k),
                            height_of(xy, k), plan.rotated[ku],
                            plan.rotated[conductor_count + ku],
                            plan.rotated[2 * conductor_count + ku]});
  }
  // These pads and the spacing of 1.0 are those egm_sweep_window uses; other values would shift
  // the lines away from the plan's.
  sweep_picture_lines(p, theta, p.distances.ground, p.distances.phase, p.distances.shield, 1.0);
  return p;
}

}  // namespace egm
