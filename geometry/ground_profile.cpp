/*
 * Checks a ground polyline and measures against it, giving the distance from a point or the height
 * at a position. Both measurements treat the ends as level rays and themselves test only the row
 * sizes and a NaN position. Ordered x is a precondition, which profile_fault can confirm
 * beforehand.
 */
#include "geometry/ground_profile.h"

#include <cmath>
#include <limits>

namespace egm {

std::string profile_fault(const ground_profile &p) {
  if (p.x.size() != p.z.size()) {
    return "x and z have different numbers of points";
  }
  if (p.x.size() < 2) {
    return "fewer than two points";
  }
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!std::isfinite(p.x[i]) || !std::isfinite(p.z[i])) {
      return "non-finite value at point " + std::to_string(i + 1);
    }
    if (i > 0 && p.x[i] < p.x[i - 1]) {
      return "x decreases at point " + std::to_string(i + 1);
    }
  }
  return "";
}

namespace {

// Distance (m) from (px, py) to the segment (ax, az)-(bx, bz), a point when
// the two ends coincide.
double segment_distance(double px, double py, double ax, double az, double bx, double bz) {
  const double dx = bx - ax;
  const double dz = bz - az;
  const double len2 = dx * dx + dz * dz;
  double t = 0.0;
  if (len2 > 0.0) {
    t = ((px - ax) * dx + (py - az) * dz) / len2;
    // Clamping keeps the nearest point on the segment: from (0, 0) to (10, 0) with px = 13, t =
    // 1.3 becomes 1.
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  }
  const double qx = px - (ax + t * dx);
  const double qy = py - (az + t * dz);
  return std::sqrt(qx * qx + qy * qy);
}

}  // namespace

double profile_distance(const ground_profile &p, double x, double y) {
  const std::size_t n = p.x.size();
  if (n < 2 || p.z.size() != n || std::isnan(x) || std::isnan(y)) {
    return not_given;
  }
  // The rays: level at the end heights, beyond the end points.
  const double left = x <= p.x[0] ? std::fabs(y - p.z[0]) : std::hypot(x - p.x[0], y - p.z[0]);
  const double right =
      x >= p.x[n - 1] ? std::fabs(y - p.z[n - 1]) : std::hypot(x - p.x[n - 1], y - p.z[n - 1]);
  double best = std::fmin(left, right);
  // fmin drops a lone NaN, so NaN is tracked apart; one in a single end point surfaces through its
  // segment below.
  bool nan = std::isnan(best);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double d = segment_distance(x, y, p.x[i], p.z[i], p.x[i + 1], p.z[i + 1]);
    nan = nan || std::isnan(d);
    best = std::fmin(best, d);
  }
  return nan ? not_given : best;
}

double profile_height(const ground_profile &p, double x) {
  const std::size_t n = p.x.size();
  if (n < 2 || p.z.size() != n || std::isnan(x)) {
    return not_given;
  }
  if (x <= p.x[0]) {
    double top = p.z[0];
    // A face standing at the first x counts with its top; left of it the loop ends at once.
    for (std::size_t i = 1; i < n && p.x[i] == x; ++i) {
      top = std::fmax(top, p.z[i]);
    }
    return top;
  }
  double top = -std::numeric_limits<double>::infinity();
  bool found = false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // Both ends are inclusive, so a vertical face from 3 down to 0 still gives 3, offered by the
    // segment ending at its top.
    if (p.x[i] <= x && x <= p.x[i + 1]) {
      const double dx = p.x[i + 1] - p.x[i];
      const double z = x == p.x[i + 1] ? p.z[i + 1]
                       : dx > 0.0      ? p.z[i] + (x - p.x[i]) / dx * (p.z[i + 1] - p.z[i])
                                       : std::fmax(p.z[i], p.z[i + 1]);
      top = found ? std::fmax(top, z) : z;
      found = true;
    }
  }
  return found ? top : p.z[n - 1];
}

}  // namespace egm
