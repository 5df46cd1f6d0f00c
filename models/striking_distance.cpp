/*
 * Turns a lightning current and a height into phase, shield and ground distances by the laws of
 * the model chosen. The model's kind picks one entry of a constant table, and that entry's
 * function pointers do the work: the distances, the text of the laws with the study's numbers in
 * it, and the reach of a sweep's window. Nothing is kept between calls. Ask
 * ground_depends_on_phase before model_distances, since its answer decides which height to pass.
 */
#include "models/striking_distance.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "numeric/guarded_pow.h"

namespace egm {

namespace {

double law(const power_law &p, double current) { return p.A * guarded_pow(current, p.b); }

// Phase and shield share one conductor distance, and the ground factor is worked back as ground
// over conductor. With coefficients 7.1 and 6.4 on the same power of the current, the power
// cancels and the factor is 6.4 / 7.1, about 0.90.
striking_distances same_for_all(double conductor, double ground) {
  return {conductor, ground / conductor, conductor, ground};
}

// Gives egm_striking_distances the signature that the registry's at pointer needs; the model is
// ignored because these laws take no number from it.
striking_distances egmshield_laws(const striking_model &, double current, double h) {
  return egm_striking_distances(current, h);
}

striking_distances love(const striking_model &, double current, double) {
  const double r = 10.0 * guarded_pow(current, 0.65);
  return {r, 1.0, r, r};
}

striking_distances ieee_1243(const striking_model &m, double current, double h) {
  const double r = 10.0 * guarded_pow(current, 0.65);
  // The 40 m limit keeps the logarithm's argument above 3. With the fallback coefficient 0.168, a
  // height of 30 m gives 0.36 + 0.168 ln 13, about 0.79; just below 40 m beta comes down to about
  // 0.545, close to the fixed 0.55 that takes over.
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
  // NaN means that the study gave no factor, so the ground has its own law and the factor is
  // derived from it: ground 45 m over shield 50 m gives 0.9. Otherwise the factor is the input and
  // the ground follows from it. Both branches read s.shield, so it has to be set first.
  if (std::isnan(m.ground_factor)) {
    s.ground = law(m.ground, current);
    s.ground_factor = s.ground / s.shield;
  } else {
    s.ground_factor = m.ground_factor;
    s.ground = m.ground_factor * s.shield;
  }
  return s;
}

// The shortest text that reads back to the same double.
std::string shortest(double v) {
  char text[32];
  // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
  // The shortest form of a double takes at most 24 characters and fits the buffer; 10.0 comes out
  // as 10.
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

std::string power_text(const power_law &p) { return shortest(p.A) + " I^" + shortest(p.b); }

// The laws of a model that takes no numbers from the study: as written.
std::string laws_as_written(const striking_model &m) { return distance_model(m.kind).laws; }

std::string ieee_1243_laws(const striking_model &m) {
  return std::string(distance_model(m.kind).laws) + "; here c = " + shortest(m.beta_coefficient) +
         " and y the " + (m.beta_from_shield ? "first shield wire's" : "phase's") + " height";
}

// Makes the same NaN test as table, so the text names the ground rule that is really applied, for
// example "ground 0.9 shield" for a factor of 0.9.
std::string table_laws(const striking_model &m) {
  return "shield " + power_text(m.shield) + ", phase " + power_text(m.phase) + ", ground " +
         (std::isnan(m.ground_factor) ? power_text(m.ground) : shortest(m.ground_factor) + " shield");
}

bool at_shield_height(const striking_model &) { return false; }

// True by default, as beta_from_shield starts false: the height passed to ieee_1243 must then be
// that of the phase assessed.
bool ieee_1243_at_phase(const striking_model &m) { return !m.beta_from_shield; }

// The fourteen-conductor program's window: its phase distance across, its
// shield distance up.
window_pads egmshield_pads(const striking_distances &d) { return {d.phase, d.shield}; }

// Every other model's: the wider of the two conductor distances both ways.
window_pads widest_pads(const striking_distances &d) {
  // The window is padded alike in both directions, so the larger radius must win: shield 60 m and
  // phase 50 m give 60 m across and up.
  const double widest = std::fmax(d.shield, d.phase);
  return {widest, widest};
}

// ieee-1243's keys beside striking_distance: c in (0, 1], and y the phase's
// height or the first shield wire's.
constexpr std::array<model_key<striking_model>, 2> ieee_1243_keys{{
    number_key("beta_coefficient", ieee_1243_beta_coefficient, {0.0, 1.0, true},
               &striking_model::beta_coefficient),
    choice_key("beta_height", "phase", "shield", &striking_model::beta_from_shield),
}};

// The study's own laws: r = A I^b with A in (0, 1e6] m and b in (0, 5];
// the ground's a law or a factor in (0, 2] of the shield distance.
constexpr key_range law_factor{0.0, 1e6, true};
constexpr key_range law_exponent{0.0, 5.0, true};
// Neither ground key is marked as required, because either may stand in for the other; one_ground
// enforces the choice. The fallback not_given is what table and table_laws later detect as NaN.
// The array must outlive the registry, since key_list holds only a pointer into it.
constexpr std::array<model_key<striking_model>, 4> table_keys{{
    law_key("shield", true, law_factor, law_exponent, &striking_model::shield),
    law_key("phase", true, law_factor, law_exponent, &striking_model::phase),
    law_key("ground", false, law_factor, law_exponent, &striking_model::ground),
    number_key("ground_factor", not_given, {0.0, 2.0, true},
               &striking_model::ground_factor),
}};

// One of ground and ground_factor, not both.
key_fault one_ground(const std::vector<std::string> &given) {
  const auto has = [&](const char *k) { return std::find(given.begin(), given.end(), k) != given.end(); };
  // The two answers are equal when both keys are given or neither is, so one comparison catches
  // both faults. Giving shield and phase alone compares false with false and is refused; adding
  // ground makes them differ and passes.
  if (has("ground") == has("ground_factor")) {
    return {"", "needs one of ground = [A, b] or ground_factor"};
  }
  return {};
}

}  // namespace

// Entries are filled by position, so a field added to distance_model_entry must be added at the
// same place in each entry here. A new model also needs its enum value at the matching position
// and a larger array size.
constexpr std::array<distance_model_entry, 7> distance_models = {{
    {distance_kind::egmshield, "egmshield", false, "specified", {}, nullptr, "egmshield",
     "the egmshield program's laws",
     "phase 10 I^0.65, shield 1.63 (5.015 I^0.578)^1.125, ground beta shield with "
     "beta = 0.36 + 0.17 ln(43 - h) below 40 m (h the first shield wire's height), else 0.55",
     laws_as_written, egmshield_laws, at_shield_height, egmshield_pads},
    {distance_kind::love, "love", false, nullptr, {}, nullptr, "love",
     "Love 1973, as used in IEEE Std 1243", "conductor 10 I^0.65, ground the same",
     laws_as_written, love, at_shield_height, widest_pads},
    {distance_kind::ieee_1243, "ieee-1243", false, nullptr, keys_of(ieee_1243_keys), nullptr,
     "ieee-1243", "IEEE Std 1243-1997",
     "conductor 10 I^0.65, ground beta conductor with beta = 0.36 + c ln(43 - y) below 40 m, "
     "else 0.55 (c 0.168 or 0.17; y the phase's or the shield wire's height)",
     ieee_1243_laws, ieee_1243, ieee_1243_at_phase, widest_pads},
    {distance_kind::ieee_1410, "ieee-1410", false, nullptr, {}, nullptr, "ieee-1410",
     "IEEE Std 1410-2010", "conductor 10 I^0.65, ground 0.9 conductor",
     laws_as_written, ieee_1410, at_shield_height, widest_pads},
    {distance_kind::brown_whitehead, "brown-whitehead", false, nullptr, {}, nullptr,
     "brown-whitehead", "Brown and Whitehead 1969", "conductor 7.1 I^0.75, ground 6.4 I^0.75",
     laws_as_written, brown_whitehead, at_shield_height, widest_pads},
    {distance_kind::armstrong_whitehead, "armstrong-whitehead", false, nullptr, {}, nullptr,
     "armstrong-whitehead", "Armstrong and Whitehead 1968", "conductor 6.7 I^0.8, ground 6.0 I^0.8",
     laws_as_written, armstrong_whitehead, at_shield_height, widest_pads},
    {distance_kind::table, "table", true, nullptr, keys_of(table_keys), one_ground, "table",
     "laws given in the study",
     "shield A_s I^b_s, phase A_p I^b_p, ground A_g I^b_g or ground_factor shield",
     table_laws, table, at_shield_height, widest_pads},
}};
// distance_model uses the kind as an index without searching, so a swapped entry would quietly
// apply another model's laws; this stops the build instead.
static_assert(in_kind_order(distance_models, distance_kind::table),
              "distance_models holds one entry per distance_kind, in its order");

// There is no range check: kind must be one of the enum's own values.
const distance_model_entry &distance_model(distance_kind kind) {
  return distance_models[static_cast<std::size_t>(kind)];
}

const char *distance_kind_name(distance_kind kind) { return distance_model(kind).name; }

striking_distances egm_striking_distances(double current, double h) {
  striking_distances s{};
  s.phase = 10.0 * guarded_pow(current, 0.65);
  s.ground_factor = h < 40.0 ? 0.36 + 0.17 * std::log(43.0 - h) : 0.55;
  // Multiplied out, this is about 10.00 I^0.650 (0.578 times 1.125 is 0.65025), almost the phase
  // distance but not the same double. Simplifying it would shift results slightly.
  s.shield = 1.63 * guarded_pow(5.015 * guarded_pow(current, 0.578), 1.125);
  s.ground = s.ground_factor * s.shield;
  return s;
}

striking_distances model_distances(const striking_model &m, double current, double h) {
  return distance_model(m.kind).at(m, current, h);
}

bool ground_depends_on_phase(const striking_model &m) {
  return distance_model(m.kind).ground_at_phase(m);
}

}  // namespace egm
