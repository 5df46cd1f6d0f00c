// Striking distances of a lightning current I (kA) to a conductor and to
// the ground (m), by the electrogeometric model chosen. The models, one row
// each with its key, source and laws, are the table distance_models
// (striking_distance.cpp); a current that is 0, negative or NaN gives what
// the power gives.
#pragma once

#include <array>
#include <limits>
#include <string>

namespace egm {

// The distances of one current (kA). The egmshield model's at current I
// over a tower whose first shield wire stands h m high is
// egm_striking_distances.
struct striking_distances {
  double phase;          // m, capture radius of the phase conductors
  double ground_factor;  // no unit
  double shield;         // m, capture radius of the shield wires
  double ground;         // m, lowest capture height that counts
};
striking_distances egm_striking_distances(double current, double h);

enum class distance_kind { egmshield, love, ieee_1243, ieee_1410, brown_whitehead,
                           armstrong_whitehead, table };

// r = A I^b, m for I in kA.
struct power_law {
  double A;
  double b;
};

struct striking_model {
  distance_kind kind = distance_kind::egmshield;
  // ieee-1243: the coefficient of ln(43 - y), and whether y is the height of
  // the first shield wire (else of the phase assessed).
  double beta_coefficient = 0.168;
  bool beta_from_shield = false;
  // table: the three laws; ground_factor (when not NaN) replaces the ground
  // law by ground_factor * shield.
  power_law shield{10.0, 0.65}, phase{10.0, 0.65}, ground{10.0, 0.65};
  double ground_factor = std::numeric_limits<double>::quiet_NaN();
};

// The distances at current (kA); h is the height (m) the ground factor is
// taken at: the first shield wire's for egmshield and for ieee-1243 with
// beta_from_shield, else the assessed phase's (ignored by the other kinds).
striking_distances model_distances(const striking_model &model, double current, double h);

// Whether the ground distance depends on the height of the phase assessed
// (ieee-1243 without beta_from_shield): one construction per phase height.
bool ground_depends_on_phase(const striking_model &model);

// One striking-distance model: its key in a study file, where its laws
// come from, the laws for people, and how they are computed.
struct distance_model_entry {
  distance_kind kind;
  const char *key;     // "ieee-1243"
  const char *source;  // "IEEE Std 1243-1997"
  const char *laws;    // one line, as --help and the report show it
  striking_distances (*at)(const striking_model &m, double current, double h);
};

// Every model, in the order of distance_kind.
extern const std::array<distance_model_entry, 7> distance_models;

const distance_model_entry &distance_model(distance_kind kind);

// The model of a key, nullptr for none.
const distance_model_entry *distance_model_named(const std::string &key);

// Name of a kind as in a study file ("ieee-1243").
const char *distance_kind_name(distance_kind kind);

// The laws of a model as applied, for a report: the registry's laws, with
// ieee-1243's coefficient c and which height y is, and for a table its
// laws with their numbers (r = A I^b, m for I in kA) in place of the
// registry's symbols.
std::string distance_laws_text(const striking_model &model);

}  // namespace egm
