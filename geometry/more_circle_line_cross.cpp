#include "geometry/more_circle_line_cross.h"

#include <cmath>

#include "geometry/constants.h"

#include "geometry/single_circle_line_crosspoint.h"
#include "diagnostics/fatal_error.h"
#include "numeric/rt_nonfinite.h"

namespace egm {

void more_circle_line_cross(const conductor_table &table, double n, const stroke_line &line,
                            double &capture, double &height) {
  if (!(n >= 1.0 && n <= conductor_count && n == std::floor(n))) {
    fatal_error("internal error: the first-capture search was given a conductor count "
                "that is not a whole number from 1 to 14");
  }
  const int count = static_cast<int>(n);

  // Row k of the crossing table: the crossing points of conductor k.
  std::array<crossing_points, conductor_count> crossing{};
  // First-point heights of conductors 1..n, then second-point heights.
  std::array<double, 2 * conductor_count> heights{};
  for (int k = 0; k < count; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    const capture_circle circle{table[ku], table[conductor_count + ku],
                                table[2 * conductor_count + ku]};
    single_circle_line_crosspoint(circle, line, crossing[ku]);
  }
  const auto nu = static_cast<std::size_t>(count);
  for (std::size_t k = 0; k < nu; ++k) {
    heights[k] = crossing[k][1];
    heights[nu + k] = crossing[k][3];
  }

  // Maximum with position (1-based), NaN skipped, first of equals kept.
  const int length = 2 * count;
  double best = heights[0];
  int position = 1;
  int i = 1;
  if (length > 1) {
    if (rtIsNaN(heights[0])) {
      for (int m = 2; m <= length; ++m) {
        i = m;
        if (!rtIsNaN(heights[static_cast<std::size_t>(m - 1)])) {
          best = heights[static_cast<std::size_t>(m - 1)];
          position = m;
          break;
        }
      }
    }
    if (i < length) {
      for (int m = i + 1; m <= length; ++m) {
        if (heights[static_cast<std::size_t>(m - 1)] > best) {
          best = heights[static_cast<std::size_t>(m - 1)];
          position = m;
        }
      }
    }
  }

  double c = position;
  if (c > n) {
    c -= n;
  }
  // A total miss leaves the maximum -1000 at position 1: conductor 1's first
  // point is then the miss marker.
  const crossing_points &row = crossing[static_cast<std::size_t>(c) - 1];
  if (row[0] == miss_marker && row[1] == miss_marker) {
    c = 0.0;
  }
  capture = c;
  height = best;
}

}  // namespace egm
