/*
 * Adapts the table form of the first-capture search to the engine's circle set.
 */
#include "fourteen_conductor/more_circle_line_cross.h"

#include <cmath>

#include "diagnostics/fatal_error.h"
#include "geometry/circle_set.h"
#include "geometry/first_capture.h"

namespace egm {

void more_circle_line_cross(const conductor_table &table, double n, const stroke_line &line,
                            double &capture, double &height) {
  // The condition is negated as a whole so that NaN, which fails every comparison, is refused too,
  // before the cast to int.
  if (!(n >= 1.0 && n <= conductor_count && n == std::floor(n))) {
    fatal_error("internal error: the first-capture search was given a conductor count "
                "that is not a whole number from 1 to 14");
  }
  circle_set circles = circles_of(table);
  // Lowering the count limits the search to the first n conductors.
  circles.n = static_cast<int>(n);
  int k = 0;
  first_capture(circles, line[stroke_field::angle], line[stroke_field::ground_position], k, height);
  capture = static_cast<double>(k);  // 0..14: exact
}

}  // namespace egm
