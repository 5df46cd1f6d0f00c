/*
 * Derives the figures that the rest of the engine reads from a study: the size of the current
 * grid, heights above the foot, insulation records and the defaults for values not given. NaN
 * means not given throughout, so each fallback is an isnan test and a missing input carries
 * through to a NaN result. Nothing is cached: each call works from the study as it then stands.
 */
#include "study/study.h"

#include <algorithm>
#include <cmath>

#include "numeric/guarded_trunc.h"

namespace egm {

int whole_kA_current_count(double lowest_kA) {
  // For 5 kA this is -4 + 105 = 101; cancelling lowest_kA out of the sum would lose the rounding
  // that decides the count for fractional values.
  const std::int32_t count = guarded_trunc((1.0 - lowest_kA) + (lowest_kA + 100.0));
  return count < 0 ? 0 : count;
}

double share_rate_slope_factor(double slope_degrees) {
  return slope_degrees < 10.0 ? 1.0 / 6.0 : 1.0 / 3.0;
}

int first_shield(const study &s) {
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (s.conductors[k].role == conductor_role::shield) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

int group_number(const study &s, std::size_t k) {
  const study_conductor &c = s.conductors[k];
  if (c.role != conductor_role::phase) {
    return 0;
  }
  return static_cast<int>(std::find(s.groups.begin(), s.groups.end(), c.group) - s.groups.begin()) +
         1;
}

phase_insulation phase_insulation_of(const study &s, std::size_t k) {
  const study_conductor &c = s.conductors[k];
  phase_insulation p;
  p.shielding_failure_critical_kA = c.shielding_failure_critical_kA;
  if (c.role != conductor_role::phase) {
    return p;
  }
  // The conductor's own CFO comes first; the result is still NaN when the study has none either.
  p.cfo_kV = std::isnan(c.cfo_kV) ? s.cfo_kV : c.cfo_kV;
  p.radius_m = c.radius_m;
  if (!std::isnan(c.radius_m)) {
    p.surge_impedance_ohm = surge_impedance(c.y - foot_height(s), c.radius_m);
  }
  // A critical current given as the conductor's own is kept; otherwise a CFO of 1500 kV and a Z of
  // 400 ohm give 7.5 kA.
  if (std::isnan(p.shielding_failure_critical_kA) && !std::isnan(p.cfo_kV) && !std::isnan(p.radius_m)) {
    p.shielding_failure_critical_kA = 2.0 * p.cfo_kV / p.surge_impedance_ohm;
  }
  return p;
}

std::vector<phase_insulation> phase_insulations(const study &s) {
  std::vector<phase_insulation> records;
  records.reserve(s.conductors.size());
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    records.push_back(phase_insulation_of(s, k));
  }
  return records;
}

int phase_without_radius(const study &s) {
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const study_conductor &c = s.conductors[k];
    if (c.role != conductor_role::phase || !std::isnan(c.shielding_failure_critical_kA)) {
      continue;
    }
    const phase_insulation p = phase_insulation_of(s, k);
    // A phase without any CFO is passed over, since a radius alone would not give it a critical
    // current.
    if (!std::isnan(p.cfo_kV) && std::isnan(p.radius_m)) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

double foot_height(const study &s) {
  return s.profile.x.empty() ? 0.0 : profile_height(s.profile, 0.0);
}

double span_of(const study &s) { return std::isnan(s.span_m) ? default_span_m : s.span_m; }

double section_shield_radius(const study &s) {
  return std::isnan(s.backflash.shield_radius_m) ? default_shield_radius_m : s.backflash.shield_radius_m;
}

}  // namespace egm
