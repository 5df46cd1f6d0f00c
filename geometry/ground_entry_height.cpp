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

// Highest y (m) of the line within rho of the point (a, b), -inf at a miss:
// with d = (g - a) s + b c the signed distance from the centre to the line,
// y = b + s sqrt(rho^2 - d^2) - c d, at most b + rho.
double disk_top(const line_view &l, double rho, double a, double b) {
  const double d = (l.g - a) * l.s + b * l.c;
  const double h2 = rho * rho - d * d;
  if (!(h2 >= 0.0)) {
    return -inf;
  }
  return b + std::fmin(l.s * std::sqrt(h2) - d * l.c, rho);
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

// Whether the line can meet the box [xa, xb] x [za, zb] widened by rho:
// its x over the box's height range overlaps the widened x range.
bool may_reach(const line_view &l, double rho, double xa, double xb, double za, double zb) {
  const double x1 = l.g + (za - rho) * l.k;
  const double x2 = l.g + (zb + rho) * l.k;
  return std::fmin(x1, x2) <= xb + rho && std::fmax(x1, x2) >= xa - rho;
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
  const double nan = std::numeric_limits<double>::quiet_NaN();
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
  // inside its end disks, and are skipped.
  double run_start = -inf;
  bool in_run = true;
  for (std::size_t i = 0; i < n; ++i) {
    const bool level_after = i + 1 == n || p.z[i + 1] == p.z[i];
    if (in_run && !level_after) {
      if (p.z[i] + rho > best && may_reach(l, rho, run_start, p.x[i], p.z[i], p.z[i])) {
        best = std::fmax(best, run_top(l, rho, run_start, p.x[i], p.z[i]));
      }
      in_run = false;
    } else if (!in_run && level_after) {
      run_start = p.x[i];
      in_run = true;
    }
    const bool level_before = i == 0 || p.z[i - 1] == p.z[i];
    if (!(level_before && level_after) && p.z[i] + rho > best &&
        may_reach(l, rho, p.x[i], p.x[i], p.z[i], p.z[i])) {
      best = std::fmax(best, disk_top(l, rho, p.x[i], p.z[i]));
    }
    if (!level_after) {
      const double top = std::fmax(p.z[i], p.z[i + 1]);
      const double bottom = std::fmin(p.z[i], p.z[i + 1]);
      if (top + rho > best && may_reach(l, rho, p.x[i], p.x[i + 1], bottom, top)) {
        best = std::fmax(best, strip_top(l, rho, p.x[i], p.z[i], p.x[i + 1], p.z[i + 1]));
      }
    }
  }
  if (in_run && p.z[n - 1] + rho > best) {
    best = std::fmax(best, run_top(l, rho, run_start, inf, p.z[n - 1]));
  }
  return best;
}

}  // namespace egm
