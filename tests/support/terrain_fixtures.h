// Small pieces the terrain tests share: a conductor of a study, a profile
// from its points, the angle grid's total weight and the highest point of a
// stroke line on a circle, each worked out plainly.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "models/stroke_distributions.h"
#include "study/study.h"

namespace egm_test {

// A conductor of radius 15 mm at (x, y) m; a phase is in group "phases".
inline egm::study_conductor wire(const std::string &name, egm::conductor_role role, double x,
                                 double y) {
  egm::study_conductor c;
  c.name = name;
  c.role = role;
  c.group = role == egm::conductor_role::phase ? "phases" : "";
  c.x = x;
  c.y = y;
  c.radius_m = 0.015;
  return c;
}

inline egm::ground_profile profile(std::vector<double> x, std::vector<double> z) {
  egm::ground_profile p;
  p.x = std::move(x);
  p.z = std::move(z);
  return p;
}

// The angle grid's total weight, sum of weight * factor / 180: a width
// error of w on every cell makes an error of w times this in D.
inline double total_weight(const egm::study &s) {
  double t = 0.0;
  for (const egm::stroke_angle &a : egm::angle_grid(s.angles)) {
    t += a.weight * a.factor / 180.0;
  }
  return t;
}

// The highest point of the line (g + y c, y) on the circle (cx, cy, r):
// from the circle's equation, (1 + c^2) y^2 + 2 (u c - cy) y + u^2 + cy^2 -
// r^2 = 0 with u = g - cx; -inf at a miss.
inline double line_top_on_circle(double g, double c, double cx, double cy, double r) {
  const double u = g - cx;
  const double a = 1.0 + c * c;
  const double b = 2.0 * (u * c - cy);
  const double d = b * b - 4.0 * a * (u * u + cy * cy - r * r);
  return d < 0.0 ? -HUGE_VAL : (-b + std::sqrt(d)) / (2.0 * a);
}

}  // namespace egm_test
