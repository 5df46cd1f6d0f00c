#include "exact/exact_capture.h"

#include <algorithm>
#include <cmath>

namespace egm {

namespace {

bool usable(const circle_set &c, std::size_t k, double ground) {
  return std::isfinite(c.x[k]) && std::isfinite(c.y[k]) && std::isfinite(c.r[k]) && c.r[k] > 0.0 &&
         c.y[k] + c.r[k] >= ground;
}

// The ground position of the line at angle theta through (x, y).
double ground_position(double x, double y, double cot) { return x - y * cot; }

}  // namespace

int exact_winner(const circle_set &c, double theta, double ground, double g) {
  const double s = std::sin(theta);
  const double co = std::cos(theta);
  const double cot = co / s;
  int best = -1;
  double height = -HUGE_VAL;
  for (int k = 0; k < c.n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    if (!usable(c, ku, ground)) {
      continue;
    }
    const double d = (g - ground_position(c.x[ku], c.y[ku], cot)) * s;
    const double r = c.r[ku];
    if (!(std::fabs(d) <= r)) {
      continue;
    }
    const double e = c.y[ku] - co * d + s * std::sqrt((r - d) * (r + d));
    if (e > height) {
      height = e;
      best = k;
    }
  }
  return best >= 0 && height >= ground ? best : -1;
}

exact_capture exact_capture_of(const circle_set &c, double theta, double ground) {
  exact_capture out;
  out.width.assign(static_cast<std::size_t>(c.n), 0.0);
  out.reach_from = HUGE_VAL;
  out.reach_to = -HUGE_VAL;
  const double s = std::sin(theta);
  const double cot = std::cos(theta) / s;
  std::vector<double> events;
  for (std::size_t i = 0; i < static_cast<std::size_t>(c.n); ++i) {
    if (!usable(c, i, ground)) {
      continue;
    }
    const double xi = c.x[i], yi = c.y[i], ri = c.r[i];
    const double centre = ground_position(xi, yi, cot);
    const double half = ri / s;
    events.push_back(centre - half);
    events.push_back(centre + half);
    out.reach_from = std::min(out.reach_from, centre - half);
    out.reach_to = std::max(out.reach_to, centre + half);
    // Where the circle meets the line at the ground distance.
    const double dy = ground - yi;
    if (std::fabs(dy) <= ri) {
      const double dx = std::sqrt((ri - dy) * (ri + dy));
      events.push_back(ground_position(xi - dx, ground, cot));
      events.push_back(ground_position(xi + dx, ground, cot));
    }
    // Where it meets every later circle.
    for (std::size_t j = i + 1; j < static_cast<std::size_t>(c.n); ++j) {
      if (!usable(c, j, ground)) {
        continue;
      }
      const double ux = c.x[j] - xi, uy = c.y[j] - yi, rj = c.r[j];
      const double dist = std::hypot(ux, uy);
      if (!(dist > 0.0) || dist > ri + rj || dist < std::fabs(ri - rj)) {
        continue;
      }
      const double a = (ri * ri - rj * rj + dist * dist) / (2.0 * dist);
      const double h = std::sqrt(std::fmax(0.0, ri * ri - a * a));
      const double mx = xi + a * ux / dist, my = yi + a * uy / dist;
      // Below the ground distance two arcs cross where neither can win.
      for (double side : {-1.0, 1.0}) {
        const double px = mx + side * h * uy / dist, py = my - side * h * ux / dist;
        if (py >= ground) {
          events.push_back(ground_position(px, py, cot));
        }
      }
    }
  }
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  for (std::size_t e = 0; e + 1 < events.size(); ++e) {
    const double from = events[e];
    const double to = events[e + 1];
    const int k = exact_winner(c, theta, ground, from + (to - from) / 2.0);
    if (k < 0) {
      continue;
    }
    out.width[static_cast<std::size_t>(k)] += to - from;
    if (!out.intervals.empty() && out.intervals.back().conductor == k &&
        out.intervals.back().to == from) {
      out.intervals.back().to = to;
    } else {
      out.intervals.push_back({from, to, k});
    }
  }
  return out;
}

}  // namespace egm
