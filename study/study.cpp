#include "study/study.h"

#include <algorithm>
#include <cmath>

#include "numeric/guarded_trunc.h"

namespace egm {

int whole_kA_current_count(double lowest_kA) {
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

int phase_without_radius(const study &s) {
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const study_conductor &c = s.conductors[k];
    const bool has_cfo = !std::isnan(c.cfo_kV) || !std::isnan(s.cfo_kV);
    if (c.role == conductor_role::phase && std::isnan(c.critical_current_kA) && has_cfo &&
        std::isnan(c.radius_m)) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

double foot_height(const study &s) {
  return s.profile.x.empty() ? 0.0 : profile_height(s.profile, 0.0);
}

double phase_cfo(const study &s, std::size_t k) {
  const study_conductor &c = s.conductors[k];
  if (c.role != conductor_role::phase) {
    return not_given;
  }
  return std::isnan(c.cfo_kV) ? s.cfo_kV : c.cfo_kV;
}

double span_of(const study &s) { return std::isnan(s.span_m) ? default_span_m : s.span_m; }

double critical_current(const study &s, std::size_t k) {
  const study_conductor &c = s.conductors[k];
  if (!std::isnan(c.critical_current_kA)) {
    return c.critical_current_kA;
  }
  const double cfo = phase_cfo(s, k);
  if (std::isnan(cfo) || std::isnan(c.radius_m)) {
    return not_given;
  }
  const double z = 60.0 * std::log(2.0 * (c.y - foot_height(s)) / c.radius_m);
  return 2.0 * cfo / z;
}

}  // namespace egm
