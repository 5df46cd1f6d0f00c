/*
 * Turns the tower and its parameters into a study, has the engine analyse it, and passes back the
 * rates by phase group and in total. The two entry points share one path: the plain one calls the
 * general one with all threads and the stroke lines decided by runs. The other helpers give the
 * engine's rate formula, current count and slope factor for this tower, and estimate how large a
 * run will be.
 */
#include "fourteen_conductor/EGM_double_x.h"

#include <cmath>

#include "fourteen_conductor/fourteen_conductor_study.h"
#include "fourteen_conductor/sweep_plan.h"
#include "numeric/constants.h"

namespace egm {

namespace {

constexpr int angle_count = 179;

// Steps count from 0 but angles from 1 degree: step 0 is 1 degree, step 89 is pi/2 and step 178 is
// 179 degrees, so the horizontal directions at 0 and pi are left out.
double angle_of_step(int l) { return static_cast<double>(l + 1) / 180.0 * pi; }

}  // namespace

void EGM_double_x(double rate_multiplier_1, double slope_degrees, double lowest_current,
                  double rate_multiplier_2, const conductor_xy &xy, double median_current,
                  double current_exponent, double &group1_rate, double &group2_rate,
                  double &group3_rate, double &total_rate) {
  const shielding_rates r =
      fourteen_conductor_rates(rate_multiplier_1, slope_degrees, lowest_current, rate_multiplier_2,
                               xy, median_current, current_exponent, 0, line_decision::runs);
  group1_rate = r[1];
  group2_rate = r[2];
  group3_rate = r[3];
  total_rate = r[all_phases];
}

shielding_rates fourteen_conductor_rates(double rate_multiplier_1, double slope_degrees,
                                         double lowest_current, double rate_multiplier_2,
                                         const conductor_xy &xy, double median_current,
                                         double current_exponent, int threads,
                                         line_decision decision) {
  const study s = fourteen_conductor_study(xy, rate_multiplier_1, slope_degrees, lowest_current,
                                           rate_multiplier_2, median_current, current_exponent);
  // Only the rates are read: no I_m, so no search beyond the grid.
  const study_result r = analyse_study(s, threads, nullptr, decision, nullptr, beyond_grid_search::skip);
  shielding_rates rates{};
  // Copied index for index, so all_phases and the group numbers rely on the engine's order: the
  // total first, then the groups as the study lists them.
  for (std::size_t v = 0; v < share_count; ++v) {
    rates[v] = r.rate[v];
  }
  return rates;
}

double egm_rate(double weighted, double rate_multiplier_1, double rate_multiplier_2,
                double slope_degrees, const conductor_xy &xy) {
  return share_rate(weighted, height_of(xy, 1), std::fabs(position_of(xy, 1) - position_of(xy, 2)),
                    rate_multiplier_1, rate_multiplier_2, slope_degrees);
}

double egm_stroke_line_estimate(double slope_degrees, double lowest_current,
                                const conductor_xy &xy, int step) {
  const int n = egm_current_count(lowest_current);
  // Without currents there is no highest step to fall back on: n - 1 would be -1.
  if (n == 0) {
    return 0.0;
  }
  // A step outside 0 to n - 1 selects the highest current: with lowest_current 5 there are 101
  // currents, and the default -1 gives 100 + 5 = 105 kA.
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

}  // namespace egm
