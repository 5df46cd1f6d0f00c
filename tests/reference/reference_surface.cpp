#include "tests/reference/reference_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/constants.h"

namespace egm_reference {

namespace {

using egm::pi;

constexpr double inf = std::numeric_limits<double>::infinity();

// A crossing this close to a tangent (relative) is the tangent point.
constexpr double grazing = 1e-12;

// Parameters t where the line (ax, ay) + t (ex, ey), (ex, ey) a unit
// vector, meets the circle of centre (cx, cy) and radius r: b -/+
// sqrt(r^2 - h^2), one value b at a tangent, none at a miss.
void line_circle(double ax, double ay, double ex, double ey, double cx, double cy, double r,
                 std::vector<double> &out) {
  const double wx = cx - ax;
  const double wy = cy - ay;
  const double b = wx * ex + wy * ey;
  const double h = wx * ey - wy * ex;
  const double q = r * r - h * h;
  if (q > grazing * r * r) {
    const double root = std::sqrt(q);
    out.push_back(b - root);
    out.push_back(b + root);
  } else if (q >= -grazing * r * r) {
    out.push_back(b);
  }
}

// Angles (radians, -pi < a <= pi) on circle 1 where it crosses circle 2.
void circle_circle(double c1x, double c1y, double r1, double c2x, double c2y, double r2,
                   std::vector<double> &out) {
  const double dx = c2x - c1x;
  const double dy = c2y - c1y;
  const double d = std::hypot(dx, dy);
  if (!(d > 0.0)) {
    return;
  }
  const double cosine = (d * d + r1 * r1 - r2 * r2) / (2.0 * d * r1);
  if (std::fabs(cosine) > 1.0 + grazing) {
    return;
  }
  const double base = std::atan2(dy, dx);
  if (std::fabs(cosine) >= 1.0 - grazing) {
    out.push_back(std::remainder(cosine > 0.0 ? base : base + pi, 2.0 * pi));
    return;
  }
  const double spread = std::acos(cosine);
  out.push_back(std::remainder(base - spread, 2.0 * pi));
  out.push_back(std::remainder(base + spread, 2.0 * pi));
}

// Angle of (x, y) about an arc's centre, a point just below the level at
// angle 0 kept near 0.
double arc_angle(double x, double y) {
  const double a = std::atan2(y, x);
  return a < -egm::half_pi ? a + 2.0 * pi : a;
}

}  // namespace

std::vector<egm::surface_crossing> reference_surface_crossings(const std::vector<egm::surface_piece> &surface,
                                                               double cx, double cy, double r) {
  std::vector<egm::surface_crossing> out;
  if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(cx) || !std::isfinite(cy)) {
    return out;
  }
  std::vector<double> raw;
  for (std::size_t i = 0; i < surface.size(); ++i) {
    const egm::surface_piece &s = surface[i];
    raw.clear();
    if (s.kind == egm::piece_kind::arc) {
      circle_circle(s.cx, s.cy, s.r, cx, cy, r, raw);
      for (const double a : raw) {
        const double on_arc = arc_angle(std::cos(a), std::sin(a));
        if (on_arc <= s.a0 && on_arc > s.a1) {
          const double x = s.cx + s.r * std::cos(on_arc);
          const double y = s.cy + s.r * std::sin(on_arc);
          out.push_back({x, y, std::atan2(y - cy, x - cx), i});
        }
      }
      continue;
    }
    double ax = s.x0;
    double ay = s.y0;
    double ex = 1.0;
    double ey = 0.0;
    double t0 = 0.0;
    double t1 = inf;
    if (s.kind == egm::piece_kind::left_ray) {
      ax = s.x1;
      ay = s.y1;
      t0 = -inf;
      t1 = 0.0;
    } else if (s.kind == egm::piece_kind::segment) {
      const double dx = s.x1 - s.x0;
      const double dy = s.y1 - s.y0;
      t1 = std::sqrt(dx * dx + dy * dy);
      ex = dx / t1;
      ey = dy / t1;
    }
    line_circle(ax, ay, ex, ey, cx, cy, r, raw);
    for (const double t : raw) {
      const bool owned = s.kind == egm::piece_kind::right_ray ? t >= t0 : (t >= t0 && t < t1);
      if (owned) {
        const double x = ax + t * ex;
        const double y = ay + t * ey;
        out.push_back({x, y, std::atan2(y - cy, x - cx), i});
      }
    }
  }
  std::sort(out.begin(), out.end(),
            [](const egm::surface_crossing &a, const egm::surface_crossing &b) { return a.angle < b.angle; });
  return out;
}

}  // namespace egm_reference
