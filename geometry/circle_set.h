// The capture circles of a tower of any size, as three rows: centre
// positions, centre heights and radii (m), conductor k (1-based) at index
// k - 1 of each. A view: the rows belong to the caller. The fourteen-
// conductor conductor_table is one such set.
#pragma once

#include "geometry/records.h"

namespace egm {

// The most conductors a tower may have.
inline constexpr int max_conductors = 64;

struct circle_set {
  const double *x;
  const double *y;
  const double *r;
  int n;  // 1 to max_conductors
};

inline circle_set circles_of(const conductor_table &t) {
  return {t.data(), t.data() + conductor_count, t.data() + 2 * conductor_count, conductor_count};
}

}  // namespace egm
