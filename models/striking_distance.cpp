#include "models/striking_distance.h"

#include <charconv>
#include <cmath>

#include "numeric/guarded_pow.h"

namespace egm {

namespace {

double law(const power_law &p, double current) { return p.A * guarded_pow(current, p.b); }

striking_distances same_for_all(double conductor, double ground) {
  return {conductor, ground / conductor, conductor, ground};
}

striking_distances egmshield_laws(const striking_model &, double current, double h) {
  return egm_striking_distances(current, h);
}

striking_distances love(const striking_model &, double current, double) {
  const double r = 10.0 * guarded_pow(current, 0.65);
  return {r, 1.0, r, r};
}

striking_distances ieee_1243(const striking_model &m, double current, double h) {
  const double r = 10.0 * guarded_pow(current, 0.65);
  const double beta = h < 40.0 ? 0.36 + m.beta_coefficient * std::log(43.0 - h) : 0.55;
  return {r, beta, r, beta * r};
}

striking_distances ieee_1410(const striking_model &, double current, double) {
  const double r = 10.0 * guarded_pow(current, 0.65);
  return {r, 0.9, r, 0.9 * r};
}

striking_distances brown_whitehead(const striking_model &, double current, double) {
  return same_for_all(7.1 * guarded_pow(current, 0.75), 6.4 * guarded_pow(current, 0.75));
}

striking_distances armstrong_whitehead(const striking_model &, double current, double) {
  return same_for_all(6.7 * guarded_pow(current, 0.8), 6.0 * guarded_pow(current, 0.8));
}

striking_distances table(const striking_model &m, double current, double) {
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

}  // namespace

const std::array<distance_model_entry, 7> distance_models = {{
    {distance_kind::egmshield, "egmshield", "the egmshield program's laws",
     "phase 10 I^0.65, shield 1.63 (5.015 I^0.578)^1.125, ground beta shield with "
     "beta = 0.36 + 0.17 ln(43 - h) below 40 m (h the first shield wire's height), else 0.55",
     egmshield_laws},
    {distance_kind::love, "love", "Love 1973, as used in IEEE Std 1243",
     "conductor 10 I^0.65, ground the same", love},
    {distance_kind::ieee_1243, "ieee-1243", "IEEE Std 1243-1997",
     "conductor 10 I^0.65, ground beta conductor with beta = 0.36 + c ln(43 - y) below 40 m, "
     "else 0.55 (c 0.168 or 0.17; y the phase's or the shield wire's height)",
     ieee_1243},
    {distance_kind::ieee_1410, "ieee-1410", "IEEE Std 1410-2010",
     "conductor 10 I^0.65, ground 0.9 conductor", ieee_1410},
    {distance_kind::brown_whitehead, "brown-whitehead", "Brown and Whitehead 1969",
     "conductor 7.1 I^0.75, ground 6.4 I^0.75", brown_whitehead},
    {distance_kind::armstrong_whitehead, "armstrong-whitehead", "Armstrong and Whitehead 1968",
     "conductor 6.7 I^0.8, ground 6.0 I^0.8", armstrong_whitehead},
    {distance_kind::table, "table", "laws given in the study",
     "shield A_s I^b_s, phase A_p I^b_p, ground A_g I^b_g or ground_factor shield", table},
}};

const distance_model_entry &distance_model(distance_kind kind) {
  return distance_models[static_cast<std::size_t>(kind)];
}

const distance_model_entry *distance_model_named(const std::string &key) {
  for (const distance_model_entry &e : distance_models) {
    if (key == e.key) {
      return &e;
    }
  }
  return nullptr;
}

const char *distance_kind_name(distance_kind kind) { return distance_model(kind).key; }

std::string distance_laws_text(const striking_model &m) {
  // The shortest text that reads back to the same double.
  const auto number = [](double v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
  };
  const auto power = [&](const power_law &p) { return number(p.A) + " I^" + number(p.b); };
  if (m.kind == distance_kind::table) {
    return "shield " + power(m.shield) + ", phase " + power(m.phase) + ", ground " +
           (std::isnan(m.ground_factor) ? power(m.ground) : number(m.ground_factor) + " shield");
  }
  std::string laws = distance_model(m.kind).laws;
  if (m.kind == distance_kind::ieee_1243) {
    laws += "; here c = " + number(m.beta_coefficient) + " and y the " +
            (m.beta_from_shield ? "first shield wire's" : "phase's") + " height";
  }
  return laws;
}

striking_distances egm_striking_distances(double current, double h) {
  striking_distances s{};
  s.phase = 10.0 * guarded_pow(current, 0.65);
  s.ground_factor = h < 40.0 ? 0.36 + 0.17 * std::log(43.0 - h) : 0.55;
  s.shield = 1.63 * guarded_pow(5.015 * guarded_pow(current, 0.578), 1.125);
  s.ground = s.ground_factor * s.shield;
  return s;
}

striking_distances model_distances(const striking_model &m, double current, double h) {
  return distance_model(m.kind).at(m, current, h);
}

bool ground_depends_on_phase(const striking_model &m) {
  return m.kind == distance_kind::ieee_1243 && !m.beta_from_shield;
}

}  // namespace egm
