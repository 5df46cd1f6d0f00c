// First capture along one stroke line: the crossing point of greatest height
// is the one a stroke coming down the line meets first.
//
// For conductors k = 1..n in order, intersect the stroke line with circle
// (table[k], table[14+k], table[28+k]). The 2n heights are searched in the
// order: first points of conductors 1..n, then second points of 1..n. The
// search skips NaN and keeps the first of equal maxima, so any first point
// beats any second point of the same height, and the lower conductor wins
// among equals.
//   capture  : conductor 1..n, or 0 when every circle is missed
//   height   : that height (m); -1000 on a total miss; NaN when every
//              crossing height is NaN (capture is then conductor 1).
// n (a double) must be a whole number from 1 to 14; anything else is a
// caller's bug and ends the program with a message. No heap is touched.
// The search is first_capture's (geometry/first_capture.h) over the first
// n circles of the table; its conductor number (an int) is handed on as
// this record's double.
#pragma once

#include "fourteen_conductor/records.h"

namespace egm {

void more_circle_line_cross(const conductor_table &table, double n, const stroke_line &line,
                            double &capture, double &height);

}  // namespace egm
