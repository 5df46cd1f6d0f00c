/*
 * Turns a study into plain data for drawing: conductors with their turned circles, then the stroke
 * lines and runs of a sweep, then, with the exact construction, its intervals. The sweep runs on a
 * copy of the study whatever its construction, and the exact pass afterwards replaces only the
 * widths. Stroke lines along the ground are decided here one by one, spaced by height.
 */
#include "study/study_picture.h"

#include <cmath>
#include <cstdint>

#include "geometry/circle_set.h"
#include "geometry/constants.h"
#include "study/analyse_study.h"
#include "sweep/sweep_along.h"

namespace egm {

sweep_picture study_sweep_lines(const study &s, double current, double angle_degrees,
                                const std::atomic<bool> *cancel) {
  const study_circles c = circles_of(s, current, first_circle_set_height(s));
  sweep_picture p{};
  p.current = current;
  p.angle_degrees = angle_degrees;
  p.slope_degrees = s.slope_degrees;
  p.distances = c.distances;
  p.groups = s.groups;
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const study_conductor &d = s.conductors[k];
    // A shield wire skips the loop and keeps -1, as does a phase whose group is not listed; among
    // equal names the last index wins.
    int group = -1;
    for (std::size_t g = 0; g < s.groups.size() && d.role == conductor_role::phase; ++g) {
      group = s.groups[g] == d.group ? static_cast<int>(g) : group;
    }
    p.conductors.push_back({d.name, group, d.x, d.y, c.x[k], c.y[k], c.r[k]});
  }
  const double theta = angle_degrees / 180.0 * pi;
  p.theta = turned_angle(s, theta);
  study by_lines = s;
  by_lines.construction = construction_kind::sweep;
  study_cell lines = study_cell_runs(by_lines, current, theta, {line_decision::literal, true, cancel});
  p.window = lines.window;
  p.lines = std::move(lines.lines);
  p.start = std::move(lines.start);
  p.end = std::move(lines.end);
  p.width = std::move(lines.width);
  p.along = along_ground(p.theta);
  if (p.along) {
    p.from_left = p.theta > half_pi;
    const int n = static_cast<int>(c.x.size());
    const circle_set set{c.x.data(), c.y.data(), c.r.data(), n};
    const double ground = c.distances.ground;
    const along_lines a = along_lines_of(set, ground, s.spacing_m);
    for (std::int32_t i = 0; i < a.count && !(cancel != nullptr && cancel->load()); ++i) {
      const double h = (a.first + static_cast<double>(i)) * a.step;
      const int k = along_capture(set, p.from_left, ground, h);
      double at = not_given;
      if (k != 0) {
        const auto j = static_cast<std::size_t>(k) - 1;
        const double d = h - c.y[j];
        // Half the chord at offset d from the centre: r = 5, d = 3 gives sqrt(2 * 8) = 4, so a
        // stroke from the left enters at cx - 4. The factored form loses less to rounding than r *
        // r - d * d when d is near r.
        const double half = std::sqrt((c.r[j] - d) * (c.r[j] + d));
        at = p.from_left ? c.x[j] - half : c.x[j] + half;
      }
      p.along_lines.push_back({h, k, at});
    }
  }
  if (s.construction == construction_kind::exact) {
    study_cell exact = study_cell_runs(s, current, theta);
    p.width = std::move(exact.width);
    for (const capture_interval &i : exact.intervals) {
      p.exact.push_back({i.from, i.to, i.conductor});
    }
  }
  return p;
}

}  // namespace egm
