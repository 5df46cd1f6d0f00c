#include "study/study_picture.h"

#include "geometry/constants.h"
#include "geometry/first_capture.h"
#include "geometry/run_record.h"
#include "study/analyse_study.h"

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
  const circle_set circles{x.data(), y.data(), r.data(), static_cast<int>(n)};
  p.theta = theta;
  p.window = sweep_window_of(circles, theta, horizontal_pad, vertical_pad, spacing);
  std::vector<double> bounds(2 * n), flags(2 * n);
  int last_opened = 0;
  int last_extended = 0;
  for (int i = 0; i < p.window.count; ++i) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      break;
    }
    const double g = static_cast<double>(i) * p.window.step + p.window.start;
    int c = 0;
    double h = 0.0;
    first_capture(circles, theta, g, c, h);
    const int counted = counted_capture(c, h, ground);
    p.lines.push_back({g, counted, counted != 0 ? h : 0.0});
    record_line(bounds.data(), flags.data(), static_cast<int>(n), g, counted, 0.0, last_opened,
               last_extended);
  }
  p.start.assign(bounds.begin(), bounds.begin() + static_cast<long>(n));
  p.end.assign(bounds.begin() + static_cast<long>(n), bounds.end());
  for (std::size_t k = 0; k < n; ++k) {
    p.width.push_back(p.end[k] - p.start[k]);
  }
}

sweep_picture study_sweep_lines(const study &s, double current, double angle_degrees,
                                const std::atomic<bool> *cancel) {
  const study_circles c = circles_of(s, current, first_construction_height(s));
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
