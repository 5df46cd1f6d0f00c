/*
 * Finds the conductor whose circle the stroke line crosses highest. The crossings of the n circles
 * are computed first, then their 2n heights are scanned as one sequence without being copied. The
 * winning position is folded back into a conductor number.
 */
#include "geometry/first_capture.h"

#include <array>

#include "diagnostics/fatal_error.h"
#include "geometry/constants.h"
#include "geometry/circle_line_crossing.h"
#include <cmath>

namespace egm {

void first_capture(const circle_set &circles, double theta, double g, int &capture,
                   double &height) {
  const int n = circles.n;
  if (n < 1 || n > max_conductors) {
    fatal_error("internal error: the first-capture search was given a conductor count "
                "outside 1 to 64");
  }
  std::array<line_crossing, max_conductors> crossing{};
  for (int k = 0; k < n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    crossing[ku] = circle_line_crossing(circles.x[ku], circles.y[ku], circles.r[ku], theta, g);
  }
  // Height m (0-based) of the search order.
  const auto height_at = [&](int m) {
    return m < n ? crossing[static_cast<std::size_t>(m)].y1
                 : crossing[static_cast<std::size_t>(m - n)].y2;
  };
  const int length = 2 * n;
  int position = 0;
  // NaN compares false with everything, so a search started on one would never move off it.
  while (position < length - 1 && std::isnan(height_at(position))) {
    ++position;
  }
  double best = height_at(position);
  if (std::isnan(best)) {
    position = 0;  // every height NaN: the first is kept
    best = height_at(0);
  }
  for (int m = position + 1; m < length; ++m) {
    if (height_at(m) > best) {
      best = height_at(m);
      position = m;
    }
  }
  // With n = 3, position 4 is the second point of index 1, reported as conductor 2.
  const int k = position < n ? position : position - n;
  const line_crossing &row = crossing[static_cast<std::size_t>(k)];
  capture = row.x1 == miss_marker && row.y1 == miss_marker ? 0 : k + 1;
  height = best;
}

}  // namespace egm
