// Shielding-failure rates of a tower over the grid of currents and angles.
//
// Currents I_i = (i - 1) + lowest_current (kA), i = 1..n, with
// n = trunc((1 - lowest_current) + (lowest_current + 100)) (101 for whole
// numbers, 100 for e.g. 31.7; 0 when that sum is NaN or infinite); stroke
// angles theta_l = (l / 180) * pi, l = 1..179. For every pair the exposed
// width of each conductor is end - start of its run; the share of a group in
// the width of all fourteen conductors is weighted by
//   angle_weight(theta)  = 0.75 * cos(pi/2 - theta)^3, applied as
//                          ((S * angle_weight) * pi) / 180 / w
//   current_weight(I)    = ((I/e)^(p-1) * p) / (q * q * e), q = (I/e)^p + 1
// (e = median_current kA, p = current_exponent) and summed. Then
//   width_term = y1^0.6 * 28 + |x1 - x2|        (conductor 1 and 2, input frame, m)
//   rate       = width_term * (((m2 * m1 * W) / 1000) * 100) * slope_factor
// with slope_factor 1/6 for slope_degrees < 10, else 1/3 (NaN too).
// Groups: 1 = conductors 3, 6, 9, 12; 2 = 4, 7, 10, 13; 3 = 5, 8, 11, 14;
// total = 3..14. A width that is NaN makes the rates NaN; an angle step with
// no exposed width at all adds nothing.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "fourteen_conductor/records.h"
#include "fourteen_conductor/tower.h"
#include "models/stroke_distributions.h"

namespace egm {

void EGM_double_x(double rate_multiplier_1, double slope_degrees, double lowest_current,
                  double rate_multiplier_2, const conductor_xy &xy, double median_current,
                  double current_exponent, double &group1_rate, double &group2_rate,
                  double &group3_rate, double &total_rate);

// The exposure construction for one current (kA) and stroke angle (radians)
// on a slope (degrees): get_EGM_expose_arc_section, or a reference form of it.
using section_routine = void (*)(double current, double theta, double slope_degrees,
                                 const conductor_xy &xy, exposure_bounds &bounds);

// The shares and rates come in this order: all phase conductors first
// (index all_phases), then phase group g at index g (geometry/tower.h).
inline constexpr std::size_t all_phases = 0;
inline constexpr std::size_t share_count = 1 + phase_group_count;
using share_values = std::array<double, share_count>;

// What the integration forms per current step i, before the rates: the
// current (kA), its weight (per kA), and the angle-weighted share in the
// width exposed by all fourteen conductors of all phase conductors and of
// each phase group (share[all_phases][i], share[g][i]).
struct current_shares {
  std::vector<double> current, weight;
  std::array<std::vector<double>, share_count> share;
};

// The current-weighted sums of the shares, the sums the rates are made from.
using weighted_shares = share_values;

// The first stages of EGM_double_x: tabulation over the current-angle grid
// with the given construction, widths, shares per current and their
// current-weighted sums. threads <= 0 takes OpenMP's default (all hardware
// threads, or OMP_NUM_THREADS). Every current-angle cell is computed on its
// own and the weighting runs in one fixed order, so the sums are the same to
// the bit for every thread count. When shares is given, it receives the
// per-current shares.
weighted_shares egm_weighted_shares(section_routine section, int threads, double slope_degrees,
                                    double lowest_current, const conductor_xy &xy,
                                    double median_current, double current_exponent,
                                    current_shares *shares = nullptr);

// EGM_double_x with the construction and the number of threads chosen: the
// weighted shares, then the four rates.
void egm_integrate(section_routine section, int threads, double rate_multiplier_1,
                   double slope_degrees, double lowest_current, double rate_multiplier_2,
                   const conductor_xy &xy, double median_current, double current_exponent,
                   double &group1_rate, double &group2_rate, double &group3_rate,
                   double &total_rate);

// The rate of a current-weighted share sum W (the last step of EGM_double_x):
//   width_term * (((rate_multiplier_2 * rate_multiplier_1 * W) / 1000) * 100) * slope_factor
// with width_term = y1^0.6 * 28 + |x1 - x2| of conductors 1 and 2 (m).
double egm_rate(double weighted, double rate_multiplier_1, double rate_multiplier_2,
                double slope_degrees, const conductor_xy &xy);

// The rates of the weighted sums, in the same order.
using shielding_rates = share_values;
shielding_rates egm_rates(const weighted_shares &w, double rate_multiplier_1,
                          double rate_multiplier_2, double slope_degrees, const conductor_xy &xy);

// About how many stroke lines a run examines: the current count times the
// lines within reach of a capturing circle over the 179 angles at one
// current, by default the highest, whose circles are the largest (step is
// the current's place in the grid, from 0). Cheap (179 sweep set-ups).
double egm_stroke_line_estimate(double slope_degrees, double lowest_current,
                                const conductor_xy &xy, int step = -1);

// The number of currents evaluated for a lowest current (kA).
int egm_current_count(double lowest_current);

// 1/6 below 10 degrees, 1/3 from 10 degrees on and for NaN.
double egm_slope_factor(double slope_degrees);

}  // namespace egm
