#include "fourteen_conductor/EGM_double_x.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fourteen_conductor/fourteen_conductor_study.h"
#include "fourteen_conductor/get_EGM_expose_arc_section.h"
#include "study/analyse_study.h"
#include "fourteen_conductor/run_checks.h"
#include "fourteen_conductor/sweep_plan.h"
#include "diagnostics/fatal_error.h"
#include "geometry/constants.h"
#include "fourteen_conductor/Dqtrans_emxutil.h"
#include "study/study.h"
#include "fourteen_conductor/rt_powd_snf.h"

namespace egm {

namespace {

constexpr int angle_count = 179;

// Give a freshly created array its final extents. Growth from no storage
// hands out zero-filled storage, so every element is 0 afterwards.
void size_table(emxArray_real_T *a, const std::int32_t *extents) {
  const auto old_count = static_cast<std::int32_t>(emx_element_count(a->size, a->dimCount));
  for (std::int32_t d = 0; d < a->dimCount; ++d) {
    a->size[d] = extents[d];
  }
  emxEnsureCapacity(a, old_count, static_cast<std::int32_t>(sizeof(double)));
}

// The same for a table whose every element is written before any is read:
// its storage is not cleared. Once the allocator has served a table of this
// size from its heap, clearing one would take a millisecond on one thread
// before the tabulation could start.
void size_unfilled_table(emxArray_real_T *a, const std::int32_t *extents) {
  for (std::int32_t d = 0; d < a->dimCount; ++d) {
    a->size[d] = extents[d];
  }
  const auto count = static_cast<std::size_t>(emx_element_count(a->size, a->dimCount));
  void *storage = std::malloc((count == 0 ? 1 : count) * sizeof(double));
  if (storage == nullptr) {
    fatal_error("out of memory while allocating a working table");
  }
  a->data = static_cast<double *>(storage);
  a->capacity = static_cast<std::int32_t>(count);
  a->ownsData = true;
}

double angle_of_step(int l) { return static_cast<double>(l + 1) / 180.0 * pi; }

// The terms of one cell from its widths W (m) and angle weight aw: t[0] the
// width exposed by all fourteen conductors, then for all phase conductors
// and each group (the order of share_values) the sum of its widths times
// aw, times pi, divided by 180, divided by w. All sums run left to right in
// conductor order.
void share_terms(const double *W, double aw, double *t) {
  double w = W[0];
  for (int k = 1; k < conductor_count; ++k) {
    w += W[k];
  }
  share_values sum{};
  sum[all_phases] = W[shield_wire_count];
  for (int k = shield_wire_count + 1; k < conductor_count; ++k) {
    sum[all_phases] += W[k];
  }
  for (const phase_group &g : phase_groups) {
    double &v = sum[static_cast<std::size_t>(g.number)];
    v = W[g.conductors[0] - 1];
    for (std::size_t j = 1; j < g.conductors.size(); ++j) {
      v += W[g.conductors[j] - 1];
    }
  }
  t[0] = w;
  for (std::size_t s = 0; s < share_count; ++s) {
    t[1 + s] = sum[s] * aw * pi / 180.0 / w;
  }
}

constexpr int term_count = 1 + static_cast<int>(share_count);

// The terms of cell (i, l) in a table of term_count per cell, cells current
// outer, angle inner.
double *terms_at(double *terms, int i, int l) {
  return terms + static_cast<std::size_t>(term_count) *
                     (static_cast<std::size_t>(i) * angle_count + static_cast<std::size_t>(l));
}

// The weighting of the terms, in a fixed order: each current's shares summed over its
// angles, then times its weight into the sums. An angle step where no
// conductor is exposed (w == 0) adds nothing; a NaN w is not 0 and is added.
weighted_shares weigh_terms(double *terms, int n, double lowest_current,
                            double median_current, double current_exponent,
                            current_shares *shares) {
  emxArray_real_T *share_table[share_count] = {};
  const std::int32_t share_extents[2] = {n, 1};
  for (emxArray_real_T *&table : share_table) {
    emxInit_real_T2(&table, 2);
    size_table(table, share_extents);
  }
  weighted_shares weighted{};
  for (int i = 0; i < n; ++i) {
    const double current = static_cast<double>(i) + lowest_current;
    const double weight = egm_current_weight(current, median_current, current_exponent);
    for (int l = 0; l < angle_count; ++l) {
      const double *const t = terms_at(terms, i, l);
      if (t[0] == 0.0) {
        continue;
      }
      for (std::size_t s = 0; s < share_count; ++s) {
        share_table[s]->data[i] += t[1 + s];
      }
    }
    for (std::size_t s = 0; s < share_count; ++s) {
      weighted[s] += share_table[s]->data[i] * weight;
    }
    if (shares != nullptr) {
      shares->current.push_back(current);
      shares->weight.push_back(weight);
      for (std::size_t s = 0; s < share_count; ++s) {
        shares->share[s].push_back(share_table[s]->data[i]);
      }
    }
  }
  for (emxArray_real_T *&table : share_table) {
    emxFree_real_T(&table);
  }
  return weighted;
}

}  // namespace

double egm_rate(double weighted, double rate_multiplier_1, double rate_multiplier_2,
                double slope_degrees, const conductor_xy &xy) {
  const double width_term =
      rt_powd_snf(height_of(xy, 1), 0.6) * 28.0 + std::fabs(position_of(xy, 1) - position_of(xy, 2));
  // (m2 * m1 * W) / 1000 * 100, then times width_term, then times slope_factor.
  return width_term * (rate_multiplier_2 * rate_multiplier_1 * weighted / 1000.0 * 100.0) *
         egm_slope_factor(slope_degrees);
}

shielding_rates egm_rates(const weighted_shares &w, double rate_multiplier_1,
                          double rate_multiplier_2, double slope_degrees, const conductor_xy &xy) {
  shielding_rates r{};
  for (std::size_t s = 0; s < share_count; ++s) {
    r[s] = egm_rate(w[s], rate_multiplier_1, rate_multiplier_2, slope_degrees, xy);
  }
  return r;
}

double egm_stroke_line_estimate(double slope_degrees, double lowest_current,
                                const conductor_xy &xy, int step) {
  const int n = egm_current_count(lowest_current);
  if (n == 0) {
    return 0.0;
  }
  const double current = static_cast<double>(step < 0 || step >= n ? n - 1 : step) + lowest_current;
  double lines = 0.0;
  for (int l = 0; l < angle_count; ++l) {
    const sweep_plan plan(current, angle_of_step(l), slope_degrees, xy);
    lines += static_cast<double>(plan.lines_in_reach());
  }
  return lines * n;
}

int egm_current_count(double lowest_current) { return whole_kA_current_count(lowest_current); }

double egm_slope_factor(double slope_degrees) { return share_rate_slope_factor(slope_degrees); }

void EGM_double_x(double rate_multiplier_1, double slope_degrees, double lowest_current,
                  double rate_multiplier_2, const conductor_xy &xy, double median_current,
                  double current_exponent, double &group1_rate, double &group2_rate,
                  double &group3_rate, double &total_rate) {
  const study s = fourteen_conductor_study(xy, rate_multiplier_1, slope_degrees, lowest_current,
                                           rate_multiplier_2, median_current, current_exponent);
  const study_result r = analyse_study(s, 0);
  group1_rate = r.rate[1];
  group2_rate = r.rate[2];
  group3_rate = r.rate[3];
  total_rate = r.rate[all_phases];
}

void egm_integrate(section_routine section, int threads, double rate_multiplier_1,
                   double slope_degrees, double lowest_current, double rate_multiplier_2,
                   const conductor_xy &xy, double median_current, double current_exponent,
                   double &group1_rate, double &group2_rate, double &group3_rate,
                   double &total_rate) {
  const weighted_shares w = egm_weighted_shares(section, threads, slope_degrees, lowest_current,
                                                xy, median_current, current_exponent);
  const shielding_rates r = egm_rates(w, rate_multiplier_1, rate_multiplier_2, slope_degrees, xy);
  group1_rate = r[1];
  group2_rate = r[2];
  group3_rate = r[3];
  total_rate = r[all_phases];
}

weighted_shares egm_weighted_shares(section_routine section, int threads, double slope_degrees,
                                    double lowest_current, const conductor_xy &xy,
                                    double median_current, double current_exponent,
                                    current_shares *shares) {
  const int n = egm_current_count(lowest_current);

  // bounds_table and width_table keep every cell's bounds and widths for the
  // length of the tabulation, the memory profile the method is defined with;
  // nothing reads them back.
  emxArray_real_T *bounds_table = nullptr;
  emxArray_real_T *width_table = nullptr;
  emxInit_real_T(&bounds_table, 4);
  emxInit_real_T1(&width_table, 3);
  const std::int32_t bounds_extents[4] = {n, angle_count, conductor_count, 2};
  const std::int32_t width_extents[3] = {n, angle_count, conductor_count};
  size_unfilled_table(bounds_table, bounds_extents);
  size_unfilled_table(width_table, width_extents);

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
    angle_weight[l] = egm_angle_weight(angle_of_step(l));
  }

  // Per cell: the terms of share_terms.
  emxArray_real_T *term_table = nullptr;
  emxInit_real_T2(&term_table, 2);
  const std::int32_t term_extents[2] = {term_count, n * angle_count};
  size_unfilled_table(term_table, term_extents);

  // Tabulation, widths and share terms. Each current-angle cell is
  // independent of every other and writes only its own elements, so the
  // cells may run on any thread in any order; what a cell computes depends
  // on its own widths alone. Cells are numbered current fastest, so that a
  // chunk of neighbouring cells writes neighbouring elements.
  const int cells = n * angle_count;
  const int team = team_size(threads, cells);
  double *const bounds_data = bounds_table->data;
  double *const width_data = width_table->data;
#pragma omp parallel for schedule(dynamic, 8) num_threads(team)
  for (int cell = 0; cell < cells; ++cell) {
    const int i = cell % n;
    const int l = cell / n;
    const double current = static_cast<double>(i) + lowest_current;
    exposure_bounds buffer{};
    section(current, angle_of_step(l), slope_degrees, xy, buffer);
    double W[conductor_count];
    for (int k = 0; k < conductor_count; ++k) {
      const double start = buffer[static_cast<std::size_t>(k)];
      const double end = buffer[static_cast<std::size_t>(conductor_count + k)];
      bounds_data[at(i, l, k, 0)] = start;
      bounds_data[at(i, l, k, 1)] = end;
      W[k] = end - start;
      width_data[at(i, l, k, 0)] = W[k];
    }
    share_terms(W, angle_weight[l], terms_at(term_table->data, i, l));
  }
  emxFree_real_T(&bounds_table);

  const weighted_shares weighted = weigh_terms(term_table->data, n, lowest_current, median_current,
                                              current_exponent, shares);
  emxFree_real_T(&width_table);
  emxFree_real_T(&term_table);
  return weighted;
}

}  // namespace egm
