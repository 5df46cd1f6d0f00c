// Shielding-failure rates of the fourteen-conductor tower over the grid of
// currents and angles.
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
//
// The analysis is the study engine's (study/analyse_study.h) over the tower
// and parameters made a study (fourteen_conductor_study.h), the same bits.
#pragma once

#include <array>
#include <cstddef>

#include "fourteen_conductor/records.h"
#include "io/tower_file.h"
#include "study/analyse_study.h"

namespace egm {

void EGM_double_x(double rate_multiplier_1, double slope_degrees, double lowest_current,
                  double rate_multiplier_2, const conductor_xy &xy, double median_current,
                  double current_exponent, double &group1_rate, double &group2_rate,
                  double &group3_rate, double &total_rate);

// The shares and rates come in this order: all phase conductors first
// (index all_phases), then phase group g at index g (fourteen_conductor/tower.h).
inline constexpr std::size_t all_phases = 0;
inline constexpr std::size_t share_count = 1 + phase_group_count;
using share_values = std::array<double, share_count>;
using shielding_rates = share_values;

// EGM_double_x with the number of threads (0: all) and the decision of the
// stroke lines chosen, for the benchmark and the tests: the four rates in
// the order above, the same bits for every thread count and decision.
shielding_rates fourteen_conductor_rates(double rate_multiplier_1, double slope_degrees,
                                         double lowest_current, double rate_multiplier_2,
                                         const conductor_xy &xy, double median_current,
                                         double current_exponent, int threads,
                                         line_decision decision);

// The rate of a current-weighted share sum W (the last step of EGM_double_x):
//   width_term * (((rate_multiplier_2 * rate_multiplier_1 * W) / 1000) * 100) * slope_factor
// with width_term = y1^0.6 * 28 + |x1 - x2| of conductors 1 and 2 (m).
double egm_rate(double weighted, double rate_multiplier_1, double rate_multiplier_2,
                double slope_degrees, const conductor_xy &xy);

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
