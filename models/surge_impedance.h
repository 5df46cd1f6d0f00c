// The surge impedance of a conductor above perfectly conducting ground
// (Hileman, Insulation Coordination for Power Systems, 1999, ch. 6):
//
//   Z = 60 ln(2h / r)   ohm, h the conductor's height above the ground and
//                       r its radius (m)
//
// and the radius a shield wire takes when it is given none.
#pragma once

#include <cmath>

namespace egm {

// The factor of every surge impedance of the line, ohm: sqrt(mu_0 /
// epsilon_0) / (2 pi) = 59.96 ohm, which the method writes 60.
inline constexpr double surge_impedance_factor_ohm = 60.0;

// The radius of a shield wire given none, m: 5.5 mm, the usual line's
// shield wire of the simplified CIGRE method (Hileman 1999, ch. 10).
inline constexpr double default_shield_radius_m = 0.0055;

// Z = 60 ln(2h / r) (ohm) of a conductor of radius r (m) at height h (m)
// above the ground, evaluated as 60 * log(2 * h / r) in that order. NaN
// when h or r is NaN or h is below 0; below r / 2 it is negative, at h = 0
// minus infinity.
inline double surge_impedance(double height_m, double radius_m) {
  return surge_impedance_factor_ohm * std::log(2.0 * height_m / radius_m);
}

}  // namespace egm
