#include "analysis/EGM_double_x.h"

#include <cmath>
#include <cstdint>

#include <omp.h>

#include "analysis/get_EGM_expose_arc_section.h"
#include "geometry/sweep_capture.h"
#include "numeric/Dqtrans_emxutil.h"
#include "numeric/guarded_trunc.h"
#include "numeric/rt_powd_snf.h"

namespace egm {

namespace {

constexpr double pi = 3.141592653589793;
constexpr int angle_count = 179;

// Give a freshly created array its final extents. Growth from no storage
// hands out zero-filled storage, so every element is 0 afterwards; leaving
// the zeroing to the allocator also lets each page be first touched by the
// thread that fills it.
void size_table(emxArray_real_T *a, const std::int32_t *extents) {
  const auto old_count = static_cast<std::int32_t>(emx_element_count(a->size, a->dimCount));
  for (std::int32_t d = 0; d < a->dimCount; ++d) {
    a->size[d] = extents[d];
  }
  emxEnsureCapacity(a, old_count, static_cast<std::int32_t>(sizeof(double)));
}

double stroke_angle(int l) { return static_cast<double>(l + 1) / 180.0 * pi; }

}  // namespace

double egm_rate(double weighted, double rate_multiplier_1, double rate_multiplier_2,
                double slope_degrees, const conductor_xy &xy) {
  const double width_term = rt_powd_snf(xy[14], 0.6) * 28.0 + std::fabs(xy[0] - xy[1]);
  // (m2 * m1 * W) / 1000 * 100, then times width_term, then times slope_factor.
  return width_term * (rate_multiplier_2 * rate_multiplier_1 * weighted / 1000.0 * 100.0) *
         egm_slope_factor(slope_degrees);
}

shielding_rates egm_rates(const weighted_shares &w, double rate_multiplier_1,
                          double rate_multiplier_2, double slope_degrees, const conductor_xy &xy) {
  return {egm_rate(w.group1, rate_multiplier_1, rate_multiplier_2, slope_degrees, xy),
          egm_rate(w.group2, rate_multiplier_1, rate_multiplier_2, slope_degrees, xy),
          egm_rate(w.group3, rate_multiplier_1, rate_multiplier_2, slope_degrees, xy),
          egm_rate(w.total, rate_multiplier_1, rate_multiplier_2, slope_degrees, xy)};
}

double egm_stroke_line_estimate(double slope_degrees, double lowest_current,
                                const conductor_xy &xy) {
  const int n = egm_current_count(lowest_current);
  if (n == 0) {
    return 0.0;
  }
  const double current = static_cast<double>(n - 1) + lowest_current;
  const striking_distances s = egm_striking_distances(current, xy[14]);
  const conductor_table rotated = egm_rotated_table(xy, slope_degrees, s);
  double lines = 0.0;
  for (int l = 0; l < angle_count; ++l) {
    const sweep_window w = egm_sweep_window(rotated, stroke_angle(l), s);
    sweep_setup setup{};
    egm_prepare_sweep(rotated, stroke_angle(l), s, w, setup);
    std::array<line_range, conductor_count> ranges{};
    const int stretches = sweep_line_ranges(setup, w.start, w.step, w.count, ranges);
    for (int r = 0; r < stretches; ++r) {
      lines += static_cast<double>(ranges[static_cast<std::size_t>(r)].last -
                                   ranges[static_cast<std::size_t>(r)].first + 1);
    }
  }
  return lines * n;
}

int egm_current_count(double lowest_current) {
  // (1 - low) + (low + 100), in this order: 101 for whole numbers, 100 for
  // values such as 31.7 whose sum rounds below 101.
  const std::int32_t count = guarded_trunc((1.0 - lowest_current) + (lowest_current + 100.0));
  return count < 0 ? 0 : count;
}

double egm_slope_factor(double slope_degrees) {
  return slope_degrees < 10.0 ? 1.0 / 6.0 : 1.0 / 3.0;
}

double egm_angle_weight(double theta) {
  return 0.75 * rt_powd_snf(std::cos(1.5707963267948966 - theta), 3.0);
}

double egm_current_weight(double current, double median_current, double current_exponent) {
  const double q = rt_powd_snf(current / median_current, current_exponent) + 1.0;
  return rt_powd_snf(current / median_current, current_exponent - 1.0) * current_exponent /
         (q * q * median_current);
}

void EGM_double_x(double rate_multiplier_1, double slope_degrees, double lowest_current,
                  double rate_multiplier_2, const conductor_xy &xy, double median_current,
                  double current_exponent, double &group1_rate, double &group2_rate,
                  double &group3_rate, double &total_rate) {
  egm_integrate(get_EGM_expose_arc_section, 0, rate_multiplier_1, slope_degrees, lowest_current,
                rate_multiplier_2, xy, median_current, current_exponent, group1_rate,
                group2_rate, group3_rate, total_rate);
}

void egm_integrate(section_routine section, int threads, double rate_multiplier_1,
                   double slope_degrees, double lowest_current, double rate_multiplier_2,
                   const conductor_xy &xy, double median_current, double current_exponent,
                   double &group1_rate, double &group2_rate, double &group3_rate,
                   double &total_rate) {
  const weighted_shares w = egm_weighted_shares(section, threads, slope_degrees, lowest_current,
                                                xy, median_current, current_exponent);
  const shielding_rates r = egm_rates(w, rate_multiplier_1, rate_multiplier_2, slope_degrees, xy);
  group1_rate = r.group1;
  group2_rate = r.group2;
  group3_rate = r.group3;
  total_rate = r.total;
}

weighted_shares egm_weighted_shares(section_routine section, int threads, double slope_degrees,
                                    double lowest_current, const conductor_xy &xy,
                                    double median_current, double current_exponent,
                                    current_shares *shares) {
  const int n = egm_current_count(lowest_current);

  emxArray_real_T *bounds_table = nullptr;
  emxArray_real_T *width_table = nullptr;
  emxInit_real_T(&bounds_table, 4);
  emxInit_real_T1(&width_table, 3);
  const std::int32_t bounds_extents[4] = {n, angle_count, conductor_count, 2};
  const std::int32_t width_extents[3] = {n, angle_count, conductor_count};
  size_table(bounds_table, bounds_extents);
  size_table(width_table, width_extents);

  // Element [i, l, k, r] (0-based here) of an n x 179 x 14 x 2 table; the
  // first three indices address the width table the same way.
  const auto at = [n](int i, int l, int k, int r) {
    return static_cast<std::size_t>(i) +
           static_cast<std::size_t>(n) *
               (static_cast<std::size_t>(l) +
                static_cast<std::size_t>(angle_count) *
                    (static_cast<std::size_t>(k) +
                     static_cast<std::size_t>(conductor_count) * static_cast<std::size_t>(r)));
  };

  // The angle weight depends on the angle alone: the same double for every
  // current.
  double angle_weight[angle_count];
  for (int l = 0; l < angle_count; ++l) {
    angle_weight[l] = egm_angle_weight(stroke_angle(l));
  }

  // Per cell: the width exposed by all fourteen conductors, then the share
  // terms of all phase conductors and of each group, in that order.
  constexpr int term_count = 5;
  emxArray_real_T *term_table = nullptr;
  emxInit_real_T2(&term_table, 2);
  const std::int32_t term_extents[2] = {term_count, n * angle_count};
  size_table(term_table, term_extents);

  // Tabulation, widths and share terms. Each current-angle cell is
  // independent of every other and writes only its own elements, so the
  // cells may run on any thread in any order; what a cell computes depends
  // on its own widths alone. Cells are numbered current fastest, so that a
  // chunk of neighbouring cells writes neighbouring elements.
  const int cells = n * angle_count;
  const int team = threads > 0 ? threads : omp_get_max_threads();
  double *const bounds_data = bounds_table->data;
  double *const width_data = width_table->data;
  double *const term_data = term_table->data;
#pragma omp parallel for schedule(dynamic, 8) num_threads(team)
  for (int cell = 0; cell < cells; ++cell) {
    const int i = cell % n;
    const int l = cell / n;
    const double current = static_cast<double>(i) + lowest_current;
    exposure_bounds buffer{};
    section(current, stroke_angle(l), slope_degrees, xy, buffer);
    double W[conductor_count];
    for (int k = 0; k < conductor_count; ++k) {
      const double start = buffer[static_cast<std::size_t>(k)];
      const double end = buffer[static_cast<std::size_t>(conductor_count + k)];
      bounds_data[at(i, l, k, 0)] = start;
      bounds_data[at(i, l, k, 1)] = end;
      W[k] = end - start;
      width_data[at(i, l, k, 0)] = W[k];
    }
    // All sums run left to right in conductor order.
    double w = W[0];
    for (int k = 1; k < conductor_count; ++k) {
      w += W[k];
    }
    double phase = W[2];
    for (int k = 3; k < conductor_count; ++k) {
      phase += W[k];
    }
    const double g1 = W[2] + W[5] + W[8] + W[11];
    const double g2 = W[3] + W[6] + W[9] + W[12];
    const double g3 = W[4] + W[7] + W[10] + W[13];
    const double aw = angle_weight[l];
    double *const t = term_data + static_cast<std::size_t>(term_count) *
                                      (static_cast<std::size_t>(i) * angle_count +
                                       static_cast<std::size_t>(l));
    // Sum times angle weight, times pi, divided by 180, divided by w.
    t[0] = w;
    t[1] = phase * aw * pi / 180.0 / w;
    t[2] = g1 * aw * pi / 180.0 / w;
    t[3] = g2 * aw * pi / 180.0 / w;
    t[4] = g3 * aw * pi / 180.0 / w;
  }
  emxFree_real_T(&bounds_table);

  emxArray_real_T *share_total = nullptr;
  emxArray_real_T *share_group1 = nullptr;
  emxArray_real_T *share_group2 = nullptr;
  emxArray_real_T *share_group3 = nullptr;
  const std::int32_t share_extents[2] = {n, 1};
  emxInit_real_T2(&share_total, 2);
  emxInit_real_T2(&share_group1, 2);
  emxInit_real_T2(&share_group2, 2);
  emxInit_real_T2(&share_group3, 2);
  size_table(share_total, share_extents);
  size_table(share_group1, share_extents);
  size_table(share_group2, share_extents);
  size_table(share_group3, share_extents);
  double weighted_total = 0.0;
  double weighted_group1 = 0.0;
  double weighted_group2 = 0.0;
  double weighted_group3 = 0.0;

  // Weighting, in the fixed order: currents outer, angles inner. An angle
  // step where no conductor is exposed (w == 0) adds nothing; a NaN w is
  // not 0 and is added.
  for (int i = 0; i < n; ++i) {
    const double current = static_cast<double>(i) + lowest_current;
    const double weight = egm_current_weight(current, median_current, current_exponent);
    for (int l = 0; l < angle_count; ++l) {
      const double *const t = term_data + static_cast<std::size_t>(term_count) *
                                              (static_cast<std::size_t>(i) * angle_count +
                                               static_cast<std::size_t>(l));
      if (t[0] == 0.0) {
        continue;
      }
      share_total->data[i] += t[1];
      share_group1->data[i] += t[2];
      share_group2->data[i] += t[3];
      share_group3->data[i] += t[4];
    }
    weighted_total += share_total->data[i] * weight;
    weighted_group1 += share_group1->data[i] * weight;
    weighted_group2 += share_group2->data[i] * weight;
    weighted_group3 += share_group3->data[i] * weight;
    if (shares != nullptr) {
      shares->current.push_back(current);
      shares->weight.push_back(weight);
      shares->total.push_back(share_total->data[i]);
      shares->group1.push_back(share_group1->data[i]);
      shares->group2.push_back(share_group2->data[i]);
      shares->group3.push_back(share_group3->data[i]);
    }
  }

  emxFree_real_T(&share_total);
  emxFree_real_T(&share_group1);
  emxFree_real_T(&share_group2);
  emxFree_real_T(&share_group3);
  emxFree_real_T(&width_table);
  emxFree_real_T(&term_table);

  return {weighted_total, weighted_group1, weighted_group2, weighted_group3};
}

}  // namespace egm
