// Striking distances of a lightning current I (kA) to a conductor and to
// the ground (m), by the electrogeometric model chosen. The models, one
// entry each owning its keys, checks, source, laws and their text, are the
// registry distance_models (striking_distance.cpp); a current that is 0,
// negative or NaN gives what the power gives.
#pragma once

#include <array>
#include <limits>
#include <string>

#include "models/model_keys.h"
#include "numeric/constants.h"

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

// ieee-1243's coefficient c of ln(43 - y) when the study gives none.
inline constexpr double ieee_1243_beta_coefficient = 0.168;

struct striking_model {
  distance_kind kind = distance_kind::egmshield;
  // ieee-1243: the coefficient of ln(43 - y), and whether y is the height of
  // the first shield wire (else of the phase assessed).
  double beta_coefficient = ieee_1243_beta_coefficient;
  bool beta_from_shield = false;
  // table: the three laws; ground_factor (when not NaN) replaces the ground
  // law by ground_factor * shield.
  power_law shield{10.0, 0.65}, phase{10.0, 0.65}, ground{10.0, 0.65};
  double ground_factor = not_given;
};

// How far a sweep's window reaches beyond the outermost conductors (m,
// before its 1 m margin): across and up the turned frame.
struct window_pads {
  double horizontal, vertical;
};

// One striking-distance model (the fields of the study file are those of
// models/model_keys.h): where its laws come from, the laws for people and
// as applied, how they are computed, where its ground factor is taken and
// how far a sweep's window reaches.
struct distance_model_entry {
  distance_kind kind;
  const char *name;  // "ieee-1243"; "table" for laws of the study's own
  bool written_as_table;
  const char *former;
  key_list<striking_model> keys;  // beside striking_distance in [model], or in its table
  key_check check;
  const char *json;
  const char *source;  // "IEEE Std 1243-1997"
  const char *laws;    // one line with the model's symbols
  // The laws as applied, for a report: its numbers in place of its symbols
  // (shortest decimals that read back to the same doubles).
  std::string (*applied)(const striking_model &m);
  // The distances at current (kA), h the height (m) the ground factor is
  // taken at.
  striking_distances (*at)(const striking_model &m, double current, double h);
  // Whether the ground factor is taken at each phase's own height (one
  // construction per phase height), else at the first shield wire's.
  bool (*ground_at_phase)(const striking_model &m);
  window_pads (*pads)(const striking_distances &d);
};

// Every model, in the order of distance_kind.
extern const std::array<distance_model_entry, 7> distance_models;

const distance_model_entry &distance_model(distance_kind kind);

// The distances at current (kA); h is the height (m) the ground factor is
// taken at: the first shield wire's, or the assessed phase's where
// ground_depends_on_phase (ignored by the models of a fixed factor).
striking_distances model_distances(const striking_model &model, double current, double h);

// Whether the ground distance depends on the height of the phase assessed
// (ieee-1243 at the phase's height): one circle set per phase height.
bool ground_depends_on_phase(const striking_model &model);

// Name of a kind as in a study file ("ieee-1243").
const char *distance_kind_name(distance_kind kind);

}  // namespace egm
