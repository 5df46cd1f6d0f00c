/*
 * Splits the axis of line positions into pieces on which the capturing conductor cannot change,
 * then asks winner once per piece. Positions are intercepts at y = 0, so a point (x, y) maps to x
 * - y cot(theta), in the events and in winner alike.
 */
#include "tests/reference/reference_exact.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace egm_reference {

namespace {

// Rejects non-finite values, radii not above zero and circles wholly below ground; one that just
// touches the ground stays.
bool usable(const egm::circle_set &c, std::size_t k, double ground) {
  return std::isfinite(c.x[k]) && std::isfinite(c.y[k]) && std::isfinite(c.r[k]) && c.r[k] > 0.0 &&
         c.y[k] + c.r[k] >= ground;
}

// The conductor of the highest upper crossing on the line at ground
// position g (the lower-numbered of equals), -1 for the ground.
int winner(const egm::circle_set &c, double theta, double ground, double g) {
  const double s = std::sin(theta), co = std::cos(theta);
  int best = -1;
  double height = -HUGE_VAL;
  for (int k = 0; k < c.n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    if (!usable(c, ku, ground)) {
      continue;
    }
    // Signed perpendicular distance from the circle's centre to the line.
    const double d = (g - (c.x[ku] - c.y[ku] * co / s)) * s;
    const double r = c.r[ku];
    if (!(std::fabs(d) <= r)) {
      continue;
    }
    // Height of the perpendicular's foot plus the rise of the half chord: for a vertical line, y =
    // 20, r = 5 and d = 3 give 20 + sqrt(2 * 8) = 24.
    const double e = c.y[ku] - co * d + s * std::sqrt((r - d) * (r + d));
    if (e > height) {
      height = e;
      best = k;
    }
  }
  return best >= 0 && height >= ground ? best : -1;
}

}  // namespace

egm::exact_capture reference_exact_capture(const egm::circle_set &c, double theta, double ground) {
  const double s = std::sin(theta), cot = std::cos(theta) / s;
  std::vector<double> events;
  egm::exact_capture out;
  out.width.assign(static_cast<std::size_t>(c.n), 0.0);
  out.reach_from = HUGE_VAL;
  out.reach_to = -HUGE_VAL;
  for (std::size_t i = 0; i < static_cast<std::size_t>(c.n); ++i) {
    if (!usable(c, i, ground)) {
      continue;
    }
    const double half = c.r[i] / s, centre = c.x[i] - c.y[i] * cot;
    events.push_back(centre - half);
    events.push_back(centre + half);
    out.reach_from = std::min(out.reach_from, centre - half);
    out.reach_to = std::max(out.reach_to, centre + half);
    const double dy = ground - c.y[i];
    if (std::fabs(dy) <= c.r[i]) {
      const double dx = std::sqrt((c.r[i] - dy) * (c.r[i] + dy));
      events.push_back(c.x[i] - dx - ground * cot);
      events.push_back(c.x[i] + dx - ground * cot);
    }
    for (std::size_t j = i + 1; j < static_cast<std::size_t>(c.n); ++j) {
      if (!usable(c, j, ground)) {
        continue;
      }
      const double ux = c.x[j] - c.x[i], uy = c.y[j] - c.y[i], ri = c.r[i], rj = c.r[j];
      const double dist = std::hypot(ux, uy);
      if (!(dist > 0.0) || dist > ri + rj || dist < std::fabs(ri - rj)) {
        continue;
      }
      const double a = (ri * ri - rj * rj + dist * dist) / (2.0 * dist);
      // Rounding can push a tangent pair's a just past ri; the clamp keeps the root real. Radii 5
      // and 5 at distance 6 give a = 3, h = 4.
      const double h = std::sqrt(std::fmax(0.0, ri * ri - a * a));
      const double mx = c.x[i] + a * ux / dist, my = c.y[i] + a * uy / dist;
      for (double side : {-1.0, 1.0}) {
        const double px = mx + side * h * uy / dist, py = my - side * h * ux / dist;
        if (py >= ground) {
          events.push_back(px - py * cot);
        }
      }
    }
  }
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  for (std::size_t e = 0; e + 1 < events.size(); ++e) {
    const double from = events[e], to = events[e + 1];
    // No event lies inside a piece, so its middle speaks for all of it and avoids the ties at its
    // ends.
    const int w = winner(c, theta, ground, from + (to - from) / 2.0);
    if (w < 0) {
      continue;
    }
    const int k = w + 1;
    // Exact equality works because neighbouring pieces share the same events entry; a ground piece
    // between them leaves a gap and starts a new interval.
    if (!out.intervals.empty() && out.intervals.back().conductor == k && out.intervals.back().to == from) {
      out.intervals.back().to = to;
    } else {
      out.intervals.push_back({from, to, k});
    }
  }
  for (const egm::capture_interval &i : out.intervals) {
    out.width[static_cast<std::size_t>(i.conductor) - 1] += i.to - i.from;
  }
  return out;
}

}  // namespace egm_reference
