/*
 * Converts between the tower's inputs and the engine's study record in both directions. One
 * function unpacks the loaded parameters for the builder, which fills a fresh study, and another
 * reads the six values back, so the two mappings must be changed together.
 */
#include "fourteen_conductor/fourteen_conductor_study.h"

#include "io/tower_file.h"

namespace egm {

study study_of_inputs(const run_inputs &in) {
  const parameter_set &p = in.parameters;
  return fourteen_conductor_study(in.xy, p[parameter::rate_multiplier_1], p[parameter::slope_degrees],
                                  p[parameter::lowest_current], p[parameter::rate_multiplier_2],
                                  p[parameter::median_current], p[parameter::current_exponent]);
}

parameter_set parameters_of_study(const study &s) {
  parameter_set p{};
  p[parameter::rate_multiplier_1] = s.rate_multiplier_1;
  p[parameter::slope_degrees] = s.slope_degrees;
  p[parameter::lowest_current] = s.lowest_kA;
  p[parameter::rate_multiplier_2] = s.rate_multiplier_2;
  p[parameter::median_current] = s.currents.median_kA;
  p[parameter::current_exponent] = s.currents.exponent;
  return p;
}

study fourteen_conductor_study(const conductor_xy &xy, double rate_multiplier_1, double slope_degrees,
                               double lowest_current, double rate_multiplier_2,
                               double median_current, double current_exponent) {
  // Whatever is not assigned below keeps the study's own defaults.
  study s;
  s.conductors = tower_conductors(xy);
  // The order of phase_groups is kept, because rates are later picked by group number.
  for (const phase_group &g : phase_groups) {
    s.groups.emplace_back(g.key);
  }
  s.rate_multiplier_1 = rate_multiplier_1;
  // The same value is stored twice; parameters_of_study reads back rate_multiplier_1, not this
  // copy.
  s.ground_flash_density = rate_multiplier_1;
  s.rate_multiplier_2 = rate_multiplier_2;
  s.slope_degrees = slope_degrees;
  s.lowest_kA = lowest_current;
  s.count = whole_kA_current_count(lowest_current);
  s.currents.median_kA = median_current;
  s.currents.exponent = current_exponent;
  return s;
}

}  // namespace egm
