// Striking distances of a lightning current I (kA) to a conductor and to
// the ground (m), by the electrogeometric model chosen. Every power goes
// through rt_powd_snf.
//
//   specified            phase  10 I^0.65
//                        shield 1.63 (5.015 I^0.578)^1.125
//                        ground beta * shield, beta = 0.36 + 0.17 ln(43 - h)
//                               for h < 40 m, else 0.55 (NaN too); h the
//                               height of the first shield wire
//   love                 conductor 10 I^0.65, ground the same
//                        (Love 1973, as used in IEEE Std 1243)
//   ieee-1243            conductor 10 I^0.65, ground beta * conductor,
//                        beta = 0.36 + c ln(43 - y) for y < 40 m, else 0.55;
//                        c 0.168 (IEEE Std 1243-1997) or 0.17, y the height
//                        of the phase assessed or of the shield wire
//   ieee-1410            conductor 10 I^0.65, ground 0.9 conductor
//                        (IEEE Std 1410-2010)
//   brown-whitehead      conductor 7.1 I^0.75, ground 6.4 I^0.75
//                        (Brown and Whitehead 1969)
//   armstrong-whitehead  conductor 6.7 I^0.8, ground 6.0 I^0.8
//                        (Armstrong and Whitehead 1968)
//   table                shield A_s I^b_s, phase A_p I^b_p, ground A_g I^b_g
//                        or ground_factor * shield
// A current that is 0, negative or NaN gives what rt_powd_snf gives.
#pragma once

#include <limits>

namespace egm {

// The specified model at current I (kA) over a tower whose first shield
// wire stands h m high.
struct striking_distances {
  double phase;          // m, capture radius of the phase conductors
  double ground_factor;  // no unit
  double shield;         // m, capture radius of the shield wires
  double ground;         // m, lowest capture height that counts
};
striking_distances egm_striking_distances(double current, double h);

enum class distance_kind { specified, love, ieee_1243, ieee_1410, brown_whitehead,
                           armstrong_whitehead, table };

// r = A I^b, m for I in kA.
struct power_law {
  double A;
  double b;
};

struct striking_model {
  distance_kind kind = distance_kind::specified;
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
// taken at: the first shield wire's for "specified" and for ieee-1243 with
// beta_from_shield, else the assessed phase's (ignored by the other kinds).
striking_distances model_distances(const striking_model &model, double current, double h);

// Whether the ground distance depends on the height of the phase assessed
// (ieee-1243 without beta_from_shield): one construction per phase height.
bool ground_depends_on_phase(const striking_model &model);

// Name of a kind as in a study file ("ieee-1243").
const char *distance_kind_name(distance_kind kind);

}  // namespace egm
