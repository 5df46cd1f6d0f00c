/*
 * Intersects one stroke line with n circles, then reduces the crossings to a single height whose
 * list index alone identifies the conductor.
 */
#include "tests/reference/reference_capture.h"

#include <cmath>
#include <vector>

#include "fourteen_conductor/single_circle_line_crosspoint.h"

namespace egm_reference {

capture reference_capture(const egm::conductor_table &table, int n,
                          const egm::stroke_line &line) {
  std::vector<egm::crossing_points> points(static_cast<std::size_t>(n));
  std::vector<double> heights;
  for (int k = 0; k < n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    egm::single_circle_line_crosspoint({table[ku], table[14 + ku], table[28 + ku]}, line,
                                       points[ku]);
  }
  for (const auto &p : points) {
    heights.push_back(p[1]);
  }
  for (const auto &p : points) {
    heights.push_back(p[3]);
  }
  std::size_t best = 0;
  bool found = false;
  for (std::size_t m = 0; m < heights.size(); ++m) {
    if (std::isnan(heights[m])) {
      continue;
    }
    // Until a number is found, best may point at a NaN, against which every comparison is false,
    // hence the flag.
    if (!found || heights[m] > heights[best]) {
      best = m;
      found = true;
    }
  }
  // With n = 14, best = 16 is a second point: k = 2, conductor 3.
  std::size_t k = best < static_cast<std::size_t>(n) ? best : best - static_cast<std::size_t>(n);
  capture c{static_cast<int>(k) + 1, heights[best]};
  if (points[k][0] == -1000.0 && points[k][1] == -1000.0) {
    c.conductor = 0;
  }
  return c;
}

}  // namespace egm_reference
