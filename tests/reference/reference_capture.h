// The first-capture search written plainly, as a reference for the routines
// under test: intersect every circle, list the 2n heights (first points of
// conductors 1..n, then second points), take the first strictly greatest
// non-NaN one, and name its conductor, 0 when that conductor's circle was
// missed.
#pragma once

#include "fourteen_conductor/records.h"

namespace egm_reference {

struct capture {
  int conductor;  // 1-based, 0 for none
  double height;
};

capture reference_capture(const egm::conductor_table &table, int n,
                          const egm::stroke_line &line);

}  // namespace egm_reference
