#include "study/study_picture.h"

#include "exact/exact_capture.h"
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
  const double theta = turned_angle(s, angle_degrees / 180.0 * pi);
  p.theta = theta;
  if (theta > 0.0 && theta < pi) {
    sweep_picture_lines(p, theta, c.distances.ground, c.horizontal_pad, c.vertical_pad,
                        s.spacing_m, cancel);
    if (s.construction == construction_kind::exact) {
      const exact_capture e = exact_capture_of(
          {c.x.data(), c.y.data(), c.r.data(), static_cast<int>(c.x.size())}, theta,
          c.distances.ground);
      for (const capture_interval &i : e.intervals) {
        p.exact.push_back({i.from, i.to, i.conductor});
      }
    }
  } else {
    p.start.assign(s.conductors.size(), 0.0);
    p.end.assign(s.conductors.size(), 0.0);
  }
  return p;
}

}  // namespace egm
