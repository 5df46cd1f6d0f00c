#include "study/study_picture.h"

#include "geometry/constants.h"
#include "study/analyse_study.h"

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
