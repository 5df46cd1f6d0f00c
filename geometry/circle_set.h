// The capture circles of a tower of any size, as three rows: centre
// positions, centre heights and radii (m), conductor k (1-based) at index
// k - 1 of each. A view: the rows belong to the caller.
#pragma once

namespace egm {

// The most conductors a tower may have.
inline constexpr int max_conductors = 64;

struct circle_set {
  const double *x;
  const double *y;
  const double *r;
  int n;  // 1 to max_conductors
};

}  // namespace egm
