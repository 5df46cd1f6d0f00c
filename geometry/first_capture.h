// The first-capture search for a tower of any size: for conductors
// k = 1..n in order, the crossing points of the stroke line (theta radians,
// ground position g m) with circle k (circle_line_crossing); the 2n heights are
// searched in the order first points of 1..n, then second points of 1..n,
// NaN skipped, the first of equal maxima kept.
//   capture : conductor 1..n, or 0 when the maximum is a missed circle's
//             -1000 (every circle missed)
//   height  : that height (m); NaN when every height is NaN (capture 1)
// n outside 1..max_conductors ends the program with a message.
#pragma once

#include "geometry/circle_set.h"

namespace egm {

void first_capture(const circle_set &circles, double theta, double g, int &capture,
                   double &height);

}  // namespace egm
