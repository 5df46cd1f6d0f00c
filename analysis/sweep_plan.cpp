#include "analysis/sweep_plan.h"

#include <cmath>

#include "geometry/Dqtrans.h"
#include "geometry/constants.h"
#include "geometry/point_shadow_on_x.h"
#include "geometry/tower.h"
#include "numeric/guarded_trunc.h"
#include "numeric/rt_nonfinite.h"
#include "numeric/rt_powd_snf.h"

namespace egm {

namespace {

// Minimum (want_max false) or maximum of the n values of row: NaN skipped,
// the first of equal extremes kept; NaN when every value is NaN.
double row_extreme(const double *row, int n, bool want_max) {
  const auto count = static_cast<std::size_t>(n);
  double value = row[0];
  std::size_t k = 1;
  if (rtIsNaN(value)) {
    // Take the first element of the row that is a number.
    while (k < count && rtIsNaN(row[k])) {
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

conductor_table egm_rotated_table(const conductor_xy &xy, double slope_degrees,
                                  const striking_distances &s) {
  conductor_table table{};
  for (std::size_t k = 0; k < 2 * conductor_count; ++k) {
    table[k] = xy[k];
  }
  for (std::size_t k = 0; k < conductor_count; ++k) {
    table[2 * conductor_count + k] = k < shield_wire_count ? s.shield : s.phase;
  }
  conductor_table rotated{};
  Dqtrans(table, slope_degrees, rotated);
  return rotated;
}

sweep_window sweep_window_of(const circle_set &rotated, double theta, double horizontal_pad,
                             double vertical_pad, double spacing) {
  const double left = row_extreme(rotated.x, rotated.n, false) - horizontal_pad - 1.0;
  const double right = row_extreme(rotated.x, rotated.n, true) + horizontal_pad + 1.0;
  const double bottom = row_extreme(rotated.y, rotated.n, false) - vertical_pad - 1.0;
  const double top = row_extreme(rotated.y, rotated.n, true) + vertical_pad + 1.0;

  double start = left;
  double end = right;
  if (theta < half_pi) {
    start = point_shadow_on_x({left, top}, theta);
    end = point_shadow_on_x({right, bottom}, theta);
  } else if (theta > half_pi) {
    start = point_shadow_on_x({left, bottom}, theta);
    end = point_shadow_on_x({right, top}, theta);
  }
  sweep_window w{};
  w.start = start;
  w.end = end;
  w.step = spacing / std::sin(theta);
  // ((step - start) + end) / step, in this order.
  w.count = guarded_trunc((w.step - start + end) / w.step);
  return w;
}

sweep_window egm_sweep_window(const conductor_table &rotated, double theta,
                              const striking_distances &s) {
  return sweep_window_of(circles_of(rotated), theta, s.phase, s.shield, 1.0);
}

sweep_plan::sweep_plan(double current, double theta_radians, double slope_degrees,
                       const conductor_xy &xy)
    : theta(theta_radians),
      distances(egm_striking_distances(current, height_of(xy, 1))),
      rotated(egm_rotated_table(xy, slope_degrees, distances)),
      window(egm_sweep_window(rotated, theta, distances)),
      setup{},
      ranges{},
      stretches(0) {
  // The ground positions rise with the line number, so the first and the
  // last line bound them all.
  const double last = line_position(window.count - 1);
  sweep_prepare(rotated, theta, distances.ground,
                std::fmax(std::fabs(window.start), std::fabs(last)), setup);
  // Lines out of every capturing circle's reach change nothing.
  stretches = sweep_line_ranges(setup, window.start, window.step, window.count, ranges);
}

long long sweep_plan::lines_in_reach() const {
  long long lines = 0;
  for (int r = 0; r < stretches; ++r) {
    const line_range &range = ranges[static_cast<std::size_t>(r)];
    lines += range.last - range.first + 1;
  }
  return lines;
}

}  // namespace egm
