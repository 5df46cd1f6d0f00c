#include <cmath>
#include <limits>

#include "geometry/constants.h"
#include "geometry/ground_profile.h"

namespace egm {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Narrows [lo, hi] (heights on the line, m) to where f0 + y f1 lies in
// [fmin, fmax]; f1 == 0 keeps all or nothing. An empty result has lo > hi.
void clip(double f0, double f1, double fmin, double fmax, double &lo, double &hi) {
  if (f1 == 0.0) {
    if (f0 < fmin || f0 > fmax) {
      lo = inf;
      hi = -inf;
    }
    return;
  }
  double a = (fmin - f0) / f1;
  double b = (fmax - f0) / f1;
  if (f1 < 0.0) {
    std::swap(a, b);
  }
  lo = std::fmax(lo, a);
  hi = std::fmin(hi, b);
}

// The line's points are (g + y k, y), k = cos / sin; s = sin(theta) and
// c = cos(theta).
struct line_view {
  double g, k, s, c;
};

// Signed distance (m) from the point (a, b) to the line:
// d = (g - a) s + b c.
double side_of(const line_view &l, double a, double b) { return (l.g - a) * l.s + b * l.c; }

// Highest y (m) of the line within rho of the point at height b whose
// signed distance to the line is d (side_of): y = b + s sqrt(rho^2 - d^2)
// - c d, at most b + rho; -inf at a miss.
double disk_top(const line_view &l, double rho, double d, double b) {
  const double h2 = rho * rho - d * d;
  if (!(h2 >= 0.0)) {
    return -inf;
  }
  return b + std::fmin(l.s * std::sqrt(h2) - d * l.c, rho);
}

// Whether two points at signed distances da and db (m) from the line lie
// on the same side of it, both farther than rho: then the line misses
// everything within rho of the segment joining them.
bool apart(double da, double db, double rho) {
  return (da > rho && db > rho) || (da < -rho && db < -rho);
}

// Highest y (m) of the line in the strip of half width rho round the
// sloping or vertical segment (ax, az)-(bx, bz): 0 <= along <= length and
// |across| <= rho, both linear in y. At most max(az, bz) + rho; -inf at a
// miss.
double strip_top(const line_view &l, double rho, double ax, double az, double bx, double bz) {
  const double dx = bx - ax;
  const double dz = bz - az;
  const double len = std::sqrt(dx * dx + dz * dz);
  const double ex = dx / len;
  const double ez = dz / len;
  const double u = l.g - ax;
  double lo = -inf;
  double hi = inf;
  clip(u * ex - az * ez, l.k * ex + ez, 0.0, len, lo, hi);
  clip(u * -ez - az * ex, l.k * -ez + ex, -rho, rho, lo, hi);
  if (!(lo <= hi)) {
    return -inf;
  }
  return std::fmin(hi, std::fmax(az, bz) + rho);
}

// Highest y (m) of the line in the level strip x in [xa, xb] (either end
// may be infinite), |y - z| <= rho: z + rho unless the line leaves the
// strip's x range below that height; -inf at a miss.
double run_top(const line_view &l, double rho, double xa, double xb, double z) {
  double lo = z - rho;
  double hi = z + rho;
  if (l.k == 0.0) {
    return xa <= l.g && l.g <= xb ? hi : -inf;
  }
  const double ya = (xa - l.g) / l.k;
  const double yb = (xb - l.g) / l.k;
  if (l.k > 0.0) {
    lo = std::fmax(lo, ya);
    hi = std::fmin(hi, yb);
  } else {
    lo = std::fmax(lo, yb);
    hi = std::fmin(hi, ya);
  }
  return lo <= hi ? hi : -inf;
}

bool usable(const ground_profile &p) {
  const std::size_t n = p.x.size();
  if (n < 2 || p.z.size() != n) {
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(p.x[i]) || !std::isfinite(p.z[i]) || (i > 0 && p.x[i] < p.x[i - 1])) {
      return false;
    }
  }
  return true;
}

}  // namespace

double ground_entry_height(const ground_profile &p, double rho, double theta, double g) {
  const double nan = not_given;
  if (!(theta > 0.0 && theta < pi) || !std::isfinite(g) || !std::isfinite(rho) || rho < 0.0 ||
      !usable(p)) {
    return nan;
  }
  const double s = std::sin(theta);
  const double c = std::cos(theta);
  const line_view l{g, c / s, s, c};
  const std::size_t n = p.x.size();
  double best = -inf;
  // A level run (consecutive segments of zero rise, the end rays with
  // them) is one strip; the disks of its inner vertices lie inside it and
  // inside its end disks, and are skipped. A piece is worked out only when
  // its top (highest z + rho) beats the best so far and the line passes
  // within rho of it.
  double run_start = -inf;
  double run_side = 0.0;
  bool in_run = true;
  double side = side_of(l, p.x[0], p.z[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const bool level_after = i + 1 == n || p.z[i + 1] == p.z[i];
    const double next_side = i + 1 < n ? side_of(l, p.x[i + 1], p.z[i + 1]) : 0.0;
    if (in_run && !level_after) {
      if (p.z[i] + rho > best && !(run_start > -inf && apart(run_side, side, rho))) {
        best = std::fmax(best, run_top(l, rho, run_start, p.x[i], p.z[i]));
      }
      in_run = false;
    } else if (!in_run && level_after) {
      run_start = p.x[i];
      run_side = side;
      in_run = true;
    }
    const bool level_before = i == 0 || p.z[i - 1] == p.z[i];
    if (!(level_before && level_after) && p.z[i] + rho > best && std::fabs(side) <= rho) {
      best = std::fmax(best, disk_top(l, rho, side, p.z[i]));
    }
    if (!level_after && std::fmax(p.z[i], p.z[i + 1]) + rho > best &&
        !apart(side, next_side, rho)) {
      best = std::fmax(best, strip_top(l, rho, p.x[i], p.z[i], p.x[i + 1], p.z[i + 1]));
    }
    side = next_side;
  }
  if (in_run && p.z[n - 1] + rho > best) {
    best = std::fmax(best, run_top(l, rho, run_start, inf, p.z[n - 1]));
  }
  return best;
}

}  // namespace egm
