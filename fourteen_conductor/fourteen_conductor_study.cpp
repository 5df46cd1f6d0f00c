#include "fourteen_conductor/fourteen_conductor_study.h"

#include <string>

#include "fourteen_conductor/tower.h"

namespace egm {

study fourteen_conductor_study(const conductor_xy &xy, double rate_multiplier_1, double slope_degrees,
                               double lowest_current, double rate_multiplier_2,
                               double median_current, double current_exponent) {
  study s;
  for (int k = 1; k <= conductor_count; ++k) {
    study_conductor c;
    c.name = std::to_string(k);
    const int g = conductor_group(k);
    c.role = g == 0 ? conductor_role::shield : conductor_role::phase;
    c.group = g == 0 ? "" : phase_groups[static_cast<std::size_t>(g - 1)].key;
    c.x = position_of(xy, k);
    c.y = height_of(xy, k);
    s.conductors.push_back(c);
  }
  for (const phase_group &g : phase_groups) {
    s.groups.emplace_back(g.key);
  }
  s.rate_multiplier_1 = rate_multiplier_1;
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
