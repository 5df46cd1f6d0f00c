// The first-capture search of more_circle_line_cross for a tower of any
// size: for conductors k = 1..n in order, the crossing points of the stroke
// line with circle k (single_circle_line_crosspoint); the 2n heights are
// searched in the order first points of 1..n, then second points of 1..n,
// NaN skipped, the first of equal maxima kept.
//   capture : conductor 1..n, or 0 when the maximum is a missed circle's
//             -1000 (every circle missed)
//   height  : that height (m); NaN when every height is NaN (capture 1)
// For n from 1 to 14 it gives what more_circle_line_cross gives, to the bit.
// n outside 1..max_conductors ends the program with a message.
#pragma once

#include "geometry/circle_set.h"
#include "geometry/records.h"

namespace egm {

void first_capture(const circle_set &circles, const stroke_line &line, double &capture,
                   double &height);

}  // namespace egm
