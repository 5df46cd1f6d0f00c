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

// What the winner of a line needs of each circle that can capture, fixed
// for one angle: its number, the centre of its reach on the ground line,
// its centre height and its radius.
struct prepared {
  double s, co, cot;
  std::vector<int> k;
  std::vector<double> centre, y, r;
};

prepared prepare(const circle_set &c, double theta, double ground) {
  prepared p;
  p.s = std::sin(theta);
  p.co = std::cos(theta);
  p.cot = p.co / p.s;
  for (int k = 0; k < c.n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    if (usable(c, ku, ground)) {
      p.k.push_back(k);
      p.centre.push_back(ground_position(c.x[ku], c.y[ku], p.cot));
      p.y.push_back(c.y[ku]);
      p.r.push_back(c.r[ku]);
    }
  }
  return p;
}

int winner(const prepared &p, double ground, double g) {
  int best = -1;
  double height = -HUGE_VAL;
  for (std::size_t j = 0; j < p.k.size(); ++j) {
    const double d = (g - p.centre[j]) * p.s;
    const double r = p.r[j];
    if (!(std::fabs(d) <= r)) {
      continue;
    }
    const double e = p.y[j] - p.co * d + p.s * std::sqrt((r - d) * (r + d));
    if (e > height) {
      height = e;
      best = p.k[j];
    }
  }
  return best >= 0 && height >= ground ? best : -1;
}

}  // namespace

exact_points exact_points_of(const circle_set &c, double ground) {
  exact_points p;
  for (std::size_t i = 0; i < static_cast<std::size_t>(c.n); ++i) {
    if (!usable(c, i, ground)) {
      continue;
    }
    const double xi = c.x[i], yi = c.y[i], ri = c.r[i];
    // Where the circle meets the line at the ground distance.
    const double dy = ground - yi;
    if (std::fabs(dy) <= ri) {
      const double dx = std::sqrt((ri - dy) * (ri + dy));
      p.x.push_back(xi - dx);
      p.x.push_back(xi + dx);
      p.y.push_back(ground);
      p.y.push_back(ground);
    }
    // Where it meets every later circle; below the ground distance two arcs
    // cross where neither can win.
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
      for (double side : {-1.0, 1.0}) {
        const double px = mx + side * h * uy / dist, py = my - side * h * ux / dist;
        if (py >= ground) {
          p.x.push_back(px);
          p.y.push_back(py);
        }
      }
    }
  }
  return p;
}

exact_capture exact_capture_of(const circle_set &c, double theta, double ground) {
  return exact_capture_of(c, theta, ground, exact_points_of(c, ground));
}

exact_capture exact_capture_of(const circle_set &c, double theta, double ground,
                               const exact_points &points) {
  exact_capture out;
  out.width.assign(static_cast<std::size_t>(c.n), 0.0);
  out.reach_from = HUGE_VAL;
  out.reach_to = -HUGE_VAL;
  const prepared p = prepare(c, theta, ground);
  std::vector<double> events;
  events.reserve(2 * p.k.size() + points.x.size());
  for (std::size_t j = 0; j < p.k.size(); ++j) {
    const double half = p.r[j] / p.s;
    events.push_back(p.centre[j] - half);
    events.push_back(p.centre[j] + half);
    out.reach_from = std::min(out.reach_from, p.centre[j] - half);
    out.reach_to = std::max(out.reach_to, p.centre[j] + half);
  }
  for (std::size_t e = 0; e < points.x.size(); ++e) {
    events.push_back(ground_position(points.x[e], points.y[e], p.cot));
  }
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  for (std::size_t e = 0; e + 1 < events.size(); ++e) {
    const double from = events[e];
    const double to = events[e + 1];
    const int k = winner(p, ground, from + (to - from) / 2.0);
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
