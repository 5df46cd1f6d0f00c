#include "sweep/sweep_window.h"

#include <cmath>
#include <cstddef>

#include "geometry/constants.h"
#include "geometry/ground_landing.h"
#include "numeric/guarded_trunc.h"

namespace egm {

namespace {

// Minimum (want_max false) or maximum of the n values of row: NaN skipped,
// the first of equal extremes kept; NaN when every value is NaN.
double row_extreme(const double *row, int n, bool want_max) {
  const auto count = static_cast<std::size_t>(n);
  double value = row[0];
  std::size_t k = 1;
  if (std::isnan(value)) {
    while (k < count && std::isnan(row[k])) {
      ++k;
    }
    if (k < count) {
      value = row[k];
      ++k;
    }
  }
  for (; k < count; ++k) {
    const double e = row[k];
    if (want_max ? e > value : e < value) {
      value = e;
    }
  }
  return value;
}

}  // namespace

sweep_window sweep_window_of(const circle_set &rotated, double theta, double horizontal_pad,
                             double vertical_pad, double spacing) {
  const double left = row_extreme(rotated.x, rotated.n, false) - horizontal_pad - 1.0;
  const double right = row_extreme(rotated.x, rotated.n, true) + horizontal_pad + 1.0;
  const double bottom = row_extreme(rotated.y, rotated.n, false) - vertical_pad - 1.0;
  const double top = row_extreme(rotated.y, rotated.n, true) + vertical_pad + 1.0;

  double start = left;
  double end = right;
  if (theta < half_pi) {
    start = ground_landing(left, top, theta);
    end = ground_landing(right, bottom, theta);
  } else if (theta > half_pi) {
    start = ground_landing(left, bottom, theta);
    end = ground_landing(right, top, theta);
  }
  sweep_window w{};
  w.start = start;
  w.end = end;
  w.step = spacing / std::sin(theta);
  // ((step - start) + end) / step, in this order.
  w.count = guarded_trunc((w.step - start + end) / w.step);
  return w;
}

}  // namespace egm
