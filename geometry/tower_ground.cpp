/*
 * Builds the tower_ground record, either from a distance alone or from a profile by way of
 * capture_surface. For a profile the steps depend on each other: the magnitude gives the slack,
 * the slack decides whether neighbouring pieces meet, and that verdict picks which lowest height
 * is used.
 */
#include "geometry/tower_ground.h"

#include <algorithm>
#include <cmath>

#include "numeric/tolerances.h"

namespace egm {

namespace {

// Whether b is a's value within the slack (m).
bool near(double a, double b, double slack) { return std::fabs(a - b) <= slack; }

}  // namespace

tower_ground level_ground(double rho, ground_kind kind) {
  tower_ground g;
  g.kind = kind;
  g.rho = rho;
  g.level = rho;
  g.lowest = rho;
  return g;
}

tower_ground tower_ground_of(const ground_profile &p, double rho, const std::atomic<bool> *stop) {
  tower_ground g;
  g.kind = ground_kind::profile;
  g.profile = &p;
  g.rho = rho;
  double lowest_z = HUGE_VAL;
  double big = 0.0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    lowest_z = std::fmin(lowest_z, p.z[i]);
    big = std::fmax(big, std::fmax(std::fabs(p.x[i]), std::fabs(p.z[i])));
  }
  g.magnitude = big + std::fabs(rho);
  const double slack = rounding_slack * g.magnitude;
  g.surface = capture_surface(p, rho, stop);
  const std::vector<surface_piece> &s = g.surface;
  g.bounded = s.size() >= 2 && s.front().kind == piece_kind::left_ray &&
              s.back().kind == piece_kind::right_ray;
  double lowest = HUGE_VAL;
  for (std::size_t i = 0; i < s.size() && g.bounded; ++i) {
    if (i + 1 < s.size() && !(near(s[i].x1, s[i + 1].x0, slack) && near(s[i].y1, s[i + 1].y0, slack))) {
      g.bounded = false;
    }
    lowest = std::fmin(lowest, std::fmin(s[i].y0, s[i].y1));
  }
  g.lowest = (g.bounded ? lowest : lowest_z) - slack;
  // An empty profile without a bounded surface still has HUGE_VAL here; it becomes -HUGE_VAL, a
  // bound below every line.
  if (!std::isfinite(g.lowest)) {
    g.bounded = false;
    g.lowest = -HUGE_VAL;
  }
  const std::vector<double> &z = p.z;
  // Equality is exact: heights a rounding apart are not flat, and level then takes lowest.
  g.flat = !z.empty() && std::all_of(z.begin(), z.end(), [&](double v) { return v == z[0]; });
  g.level = g.flat ? z[0] + rho : g.lowest;
  return g;
}

}  // namespace egm
