#include "analysis/EGM_double_x.h"

#include <cmath>
#include <cstdint>

#include "analysis/get_EGM_expose_arc_section.h"
#include "numeric/Dqtrans_emxutil.h"
#include "numeric/rt_powd_snf.h"

namespace egm {

namespace {

constexpr double pi = 3.141592653589793;
constexpr int angle_count = 179;

// Resize a freshly created array to the given extents and zero it.
void make_zero_table(emxArray_real_T *a, const std::int32_t *extents) {
  const auto old_count = static_cast<std::int32_t>(emx_element_count(a->size, a->dimCount));
  for (std::int32_t d = 0; d < a->dimCount; ++d) {
    a->size[d] = extents[d];
  }
  emxEnsureCapacity(a, old_count, static_cast<std::int32_t>(sizeof(double)));
  const std::int64_t count = emx_element_count(a->size, a->dimCount);
  for (std::int64_t e = 0; e < count; ++e) {
    a->data[e] = 0.0;
  }
}

}  // namespace

int egm_current_count(double lowest_current) {
  const double n = (1.0 - lowest_current) + (lowest_current + 100.0);
  if (!(n > -2147483649.0 && n < 2147483648.0)) {
    return 0;
  }
  const auto count = static_cast<std::int32_t>(n);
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
  const double slope_factor = egm_slope_factor(slope_degrees);
  const double shield_separation = std::fabs(xy[0] - xy[1]);
  const int n = egm_current_count(lowest_current);

  emxArray_real_T *bounds_table = nullptr;
  emxArray_real_T *width_table = nullptr;
  emxInit_real_T(&bounds_table, 4);
  emxInit_real_T1(&width_table, 3);
  const std::int32_t bounds_extents[4] = {n, angle_count, conductor_count, 2};
  const std::int32_t width_extents[3] = {n, angle_count, conductor_count};
  make_zero_table(bounds_table, bounds_extents);
  make_zero_table(width_table, width_extents);

  // Element [i, l, k, r] (0-based here) of an n x 179 x 14 x 2 table.
  const auto at = [n](int i, int l, int k, int r) {
    return static_cast<std::size_t>(i) +
           static_cast<std::size_t>(n) *
               (static_cast<std::size_t>(l) +
                static_cast<std::size_t>(angle_count) *
                    (static_cast<std::size_t>(k) +
                     static_cast<std::size_t>(conductor_count) * static_cast<std::size_t>(r)));
  };

  // Tabulation: currents outer, angles inner.
  exposure_bounds buffer{};
  for (int i = 0; i < n; ++i) {
    const double current = static_cast<double>(i) + lowest_current;
    for (int l = 0; l < angle_count; ++l) {
      const double theta = static_cast<double>(l + 1) / 180.0 * pi;
      get_EGM_expose_arc_section(current, theta, slope_degrees, xy, buffer);
      for (int k = 0; k < conductor_count; ++k) {
        bounds_table->data[at(i, l, k, 0)] = buffer[static_cast<std::size_t>(k)];
        bounds_table->data[at(i, l, k, 1)] =
            buffer[static_cast<std::size_t>(conductor_count + k)];
      }
    }
  }

  // Widths, then the bounds are no longer needed.
  for (int i = 0; i < n; ++i) {
    for (int l = 0; l < angle_count; ++l) {
      for (int k = 0; k < conductor_count; ++k) {
        width_table->data[at(i, l, k, 0)] =
            bounds_table->data[at(i, l, k, 1)] - bounds_table->data[at(i, l, k, 0)];
      }
    }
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
  make_zero_table(share_total, share_extents);
  make_zero_table(share_group1, share_extents);
  make_zero_table(share_group2, share_extents);
  make_zero_table(share_group3, share_extents);
  double weighted_total = 0.0;
  double weighted_group1 = 0.0;
  double weighted_group2 = 0.0;
  double weighted_group3 = 0.0;

  for (int i = 0; i < n; ++i) {
    const double current = static_cast<double>(i) + lowest_current;
    const double weight = egm_current_weight(current, median_current, current_exponent);
    for (int l = 0; l < angle_count; ++l) {
      double W[conductor_count];
      for (int k = 0; k < conductor_count; ++k) {
        W[k] = width_table->data[at(i, l, k, 0)];
      }
      // All sums run left to right in conductor order.
      double w = W[0];
      for (int k = 1; k < conductor_count; ++k) {
        w += W[k];
      }
      if (w == 0.0) {
        continue;
      }
      double phase = W[2];
      for (int k = 3; k < conductor_count; ++k) {
        phase += W[k];
      }
      const double g1 = W[2] + W[5] + W[8] + W[11];
      const double g2 = W[3] + W[6] + W[9] + W[12];
      const double g3 = W[4] + W[7] + W[10] + W[13];
      const double theta = static_cast<double>(l + 1) / 180.0 * pi;
      const double aw = egm_angle_weight(theta);
      // Sum times angle weight, times pi, divided by 180, divided by w.
      share_total->data[i] += phase * aw * pi / 180.0 / w;
      share_group1->data[i] += g1 * aw * pi / 180.0 / w;
      share_group2->data[i] += g2 * aw * pi / 180.0 / w;
      share_group3->data[i] += g3 * aw * pi / 180.0 / w;
    }
    weighted_total += share_total->data[i] * weight;
    weighted_group1 += share_group1->data[i] * weight;
    weighted_group2 += share_group2->data[i] * weight;
    weighted_group3 += share_group3->data[i] * weight;
  }

  emxFree_real_T(&share_total);
  emxFree_real_T(&share_group1);
  emxFree_real_T(&share_group2);
  emxFree_real_T(&share_group3);
  emxFree_real_T(&width_table);

  const double width_term = rt_powd_snf(xy[14], 0.6) * 28.0 + shield_separation;
  const double scale = rate_multiplier_2 * rate_multiplier_1;
  group1_rate = width_term * (scale * weighted_group1 / 1000.0 * 100.0) * slope_factor;
  group2_rate = width_term * (scale * weighted_group2 / 1000.0 * 100.0) * slope_factor;
  group3_rate = width_term * (scale * weighted_group3 / 1000.0 * 100.0) * slope_factor;
  total_rate = width_term * (scale * weighted_total / 1000.0 * 100.0) * slope_factor;
}

}  // namespace egm
