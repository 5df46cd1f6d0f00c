/*
 * Lays out the lines of a sweep along the ground and decides them singly: along_lines_of turns the
 * heights the circles span into whole multiples of the spacing, and along_capture finds the circle
 * a line enters first.
 */
#include "sweep/sweep_along.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace egm {

namespace {

bool reaches(const circle_set &c, std::size_t k, double ground) {
  return std::isfinite(c.x[k]) && std::isfinite(c.y[k]) && std::isfinite(c.r[k]) && c.r[k] > 0.0 &&
         c.y[k] + c.r[k] >= ground;
}

}  // namespace

along_lines along_lines_of(const circle_set &c, double ground, double spacing) {
  along_lines lines{spacing, 0.0, 0};
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (std::size_t k = 0; k < static_cast<std::size_t>(c.n); ++k) {
    if (reaches(c, k, ground)) {
      low = std::fmin(low, c.y[k] - c.r[k]);
      high = std::fmax(high, c.y[k] + c.r[k]);
    }
  }
  low = std::fmax(low, ground);
  // With spacing 2, low 3 and high 9 give first 2 and last 4: three lines, at 4, 6 and 8.
  const double first = std::ceil(low / spacing), last = std::floor(high / spacing);
  const double count = last - first + 1.0;
  // When no circle reaches the ground distance, low is still infinite and the sweep ends here; the
  // negated tests also catch NaN.
  if (!(spacing > 0.0) || !std::isfinite(first) || !std::isfinite(last) || !(count >= 1.0) ||
      count > static_cast<double>(std::numeric_limits<std::int32_t>::max()) ||
      !(std::fabs(first) + count < 9007199254740992.0)) {
    return lines;
  }
  lines.first = first;
  lines.count = static_cast<std::int32_t>(count);
  return lines;
}

int along_capture(const circle_set &c, bool from_left, double ground, double h) {
  if (!(h >= ground)) {
    return 0;
  }
  // Negating x from the right makes the least entry the first met either way.
  const double sense = from_left ? 1.0 : -1.0;
  int best = 0;
  double at = HUGE_VAL;
  for (std::size_t k = 0; k < static_cast<std::size_t>(c.n); ++k) {
    const double d = h - c.y[k], r = c.r[k];
    if (!(std::fabs(d) <= r) || !std::isfinite(c.x[k])) {
      continue;
    }
    const double entry = sense * c.x[k] - std::sqrt((r - d) * (r + d));
    if (best == 0 || entry < at) {
      at = entry;
      best = static_cast<int>(k) + 1;
    }
  }
  return best;
}

}  // namespace egm
