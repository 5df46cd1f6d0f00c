#include "models/striking_distance.h"

#include <cmath>

#include "numeric/rt_powd_snf.h"

namespace egm {

namespace {

double law(const power_law &p, double current) { return p.A * rt_powd_snf(current, p.b); }

striking_distances same_for_all(double conductor, double ground) {
  return {conductor, ground / conductor, conductor, ground};
}

}  // namespace

striking_distances egm_striking_distances(double current, double h) {
  striking_distances s{};
  s.phase = 10.0 * rt_powd_snf(current, 0.65);
  s.ground_factor = h < 40.0 ? 0.36 + 0.17 * std::log(43.0 - h) : 0.55;
  s.shield = 1.63 * rt_powd_snf(5.015 * rt_powd_snf(current, 0.578), 1.125);
  s.ground = s.ground_factor * s.shield;
  return s;
}

striking_distances model_distances(const striking_model &m, double current, double h) {
  switch (m.kind) {
    case distance_kind::specified:
      return egm_striking_distances(current, h);
    case distance_kind::love: {
      const double r = 10.0 * rt_powd_snf(current, 0.65);
      return {r, 1.0, r, r};
    }
    case distance_kind::ieee_1243: {
      const double r = 10.0 * rt_powd_snf(current, 0.65);
      const double beta = h < 40.0 ? 0.36 + m.beta_coefficient * std::log(43.0 - h) : 0.55;
      return {r, beta, r, beta * r};
    }
    case distance_kind::ieee_1410: {
      const double r = 10.0 * rt_powd_snf(current, 0.65);
      return {r, 0.9, r, 0.9 * r};
    }
    case distance_kind::brown_whitehead:
      return same_for_all(7.1 * rt_powd_snf(current, 0.75), 6.4 * rt_powd_snf(current, 0.75));
    case distance_kind::armstrong_whitehead:
      return same_for_all(6.7 * rt_powd_snf(current, 0.8), 6.0 * rt_powd_snf(current, 0.8));
    case distance_kind::table: {
      striking_distances s{};
      s.shield = law(m.shield, current);
      s.phase = law(m.phase, current);
      if (std::isnan(m.ground_factor)) {
        s.ground = law(m.ground, current);
        s.ground_factor = s.ground / s.shield;
      } else {
        s.ground_factor = m.ground_factor;
        s.ground = m.ground_factor * s.shield;
      }
      return s;
    }
  }
  return {};
}

bool ground_depends_on_phase(const striking_model &m) {
  return m.kind == distance_kind::ieee_1243 && !m.beta_from_shield;
}

const char *distance_kind_name(distance_kind kind) {
  switch (kind) {
    case distance_kind::specified:
      return "specified";
    case distance_kind::love:
      return "love";
    case distance_kind::ieee_1243:
      return "ieee-1243";
    case distance_kind::ieee_1410:
      return "ieee-1410";
    case distance_kind::brown_whitehead:
      return "brown-whitehead";
    case distance_kind::armstrong_whitehead:
      return "armstrong-whitehead";
    case distance_kind::table:
      return "table";
  }
  return "";
}

}  // namespace egm
