// Backflashover of a tower by the simplified CIGRE method (Hileman,
// Insulation Coordination for Power Systems, 1999, ch. 10): a stroke to the
// shield wires drives its current through the tower's footing resistance,
// the tower top rises, and the insulation of the phase with the lowest
// critical current flashes over from the earthed side.
//
// Units: heights and positions m, voltages kV, currents kA, resistances
// ohm, times microseconds, resistivity ohm*m, gradients kV/m.
//
//   strokes to the line  N_L = Ng (28 h^0.6 + b) / 10 per 100 km and year
//                        (Eriksson), h the shield wires' mean height, b the
//                        distance between the outermost shield wires
//   corona radius        R_c ln(2h / R_c) = 1.8 CFO / E_c, R_c >= r
//   self impedance       Z_ii = 60 sqrt(ln(2h/r) ln(2h/R_c)), h, r and R_c
//                        each wire's own (60 ohm: surge_impedance_factor_ohm)
//   mutual impedance     Z_ij = 60 ln(D_ij / d_ij), D_ij to the image of j
//   shield wires         every wire held at the tower top's voltage: with Z
//                        the wires' matrix of Z_ii and Z_ij and z_p the
//                        Z_ip of phase p, Z_g = 1 / (1^T Z^-1 1) and
//                        C_p = z_p^T Z^-1 1; for one wire Z_g = Z_11,
//                        C_p = Z_1p / Z_11, for two alike (Z_11 = Z_22)
//                        Z_g = (Z_11 + Z_12) / 2,
//                        C_p = (Z_1p + Z_2p) / (Z_11 + Z_12), both
//                        evaluated so; any other set by the Cholesky solve
//                        of Z u = 1 with the wires in the order of (x, y, r),
//                        so that their order in the input changes no bit
//   power frequency      V_PF = K_PF U_n sqrt(2) / sqrt(3)
//   critical current     iterated on the impulse footing resistance R_i
//                        from R_0: T_s = span / 300, tau = (Z_g / R_i) T_s,
//                        CFO_NS = (0.977 + 2.82 / tau)(1 - 0.2 V_PF / CFO) CFO,
//                        R_e = R_i Z_g / (Z_g + 2 R_i),
//                        I_c = (CFO_NS - V_PF) / ((1 - C_p) R_e),
//                        I_g = rho E_0 / (2 pi R_0^2), I_R = (R_e / R_i) I_c,
//                        R_i = R_0 / sqrt(1 + I_R / I_g)
//   rate                 BFR = 0.6 N_L P(I >= min_p I_c)
// The corona radius of each phase's calculation uses that phase's CFO, so
// Z_g and C_p belong to the phase. Inputs are checked by the readers; here
// a value that gives no answer (a corona radius with no solution, an
// iteration that does not settle in 1000 steps, a critical current that is
// no number (a span or footing so small that the doubles overflow), one of
// 0 or less: the power-frequency voltage above what the insulation
// withstands)
// is a backflash_error; a phase coupled to the wires by 1 or more (within
// their corona) a backflash_coupling_error; shield wires so close together
// that Z has no solution (a Cholesky pivot not above
// wire_matrix_min_pivot of its diagonal: two wires at one place, or nearer
// than their self impedances allow) a backflash_wires_error.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "models/stroke_distributions.h"
#include "models/surge_impedance.h"

namespace egm {

// The usual line of the simplified CIGRE method (Hileman 1999, ch. 10):
// the values a study takes for what its [backflash] and its [site] leave
// out. The footing resistance has none, being each tower's own measurement.
inline constexpr double default_soil_resistivity_ohm_m = 100.0;     // rho, ohm*m
inline constexpr double default_nominal_kV = 0.0;                   // U_n, kV; 0 leaves V_PF out
inline constexpr double default_power_frequency_factor = 0.7;       // K_PF
inline constexpr double default_soil_ionisation_kV_per_m = 400.0;   // E_0, kV/m
inline constexpr double default_corona_gradient_kV_per_m = 1500.0;  // E_c, kV/m
// The span a tower stands for when neither its route row nor its study
// gives one, m: the usual line's span.
inline constexpr double default_span_m = 300.0;
// Ng, flashes per km^2 and year: egmshield's ground flash density.
inline constexpr double default_ground_flash_density = 2.8;

// How nearly singular the shield wires' impedance matrix may be: each
// Cholesky pivot above this part of its diagonal term. The solve's error
// grows about as the inverse of the smallest such part, so up to six of
// its sixteen digits go at this bound; a pair of wires reaches it when
// Z_12^2 >= (1 - 1e-6) Z_11 Z_22, their mutual impedance all but their
// self impedances' geometric mean.
inline constexpr double wire_matrix_min_pivot = 1e-6;

struct backflash_wire {
  double x_m;  // horizontal position
  double y_m;  // height above the ground
  double radius_m = default_shield_radius_m;
};

struct backflash_phase_input {
  double x_m;
  double y_m;
  double cfo_kV;  // critical flashover voltage of its insulation
};

struct backflash_input {
  std::vector<backflash_wire> shields;  // at least one
  std::vector<backflash_phase_input> phases;
  double footing_ohm = 0.0;  // R_0, low-current footing resistance
  double soil_resistivity_ohm_m = default_soil_resistivity_ohm_m;          // rho
  double span_m = default_span_m;
  double nominal_kV = default_nominal_kV;                                  // U_n, line to line
  double power_frequency_factor = default_power_frequency_factor;          // K_PF
  double soil_ionisation_kV_per_m = default_soil_ionisation_kV_per_m;      // E_0
  double corona_gradient_kV_per_m = default_corona_gradient_kV_per_m;      // E_c
  double ground_flash_density = default_ground_flash_density;              // Ng, per km^2 and year
};

struct backflash_phase {
  std::vector<double> corona_radius_m;  // of each shield wire, in the input's order
  double shield_impedance_ohm;  // Z_g
  double coupling;            // C_p
  double impulse_footing_ohm;   // R_i as settled
  double backflash_critical_kA;  // I_c of a backflashover
  int iterations;
};

struct backflash_figures {
  double strokes_to_line;  // N_L, per 100 km and year
  std::vector<backflash_phase> phases;
  std::size_t first_phase;  // the one with the lowest I_c, the first of equals
  double bfr;               // per 100 km and year
};

struct backflash_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct backflash_coupling_error : backflash_error {
  using backflash_error::backflash_error;
};
// wire and other: the two shield wires (indices into the input's shields)
// with the greatest mutual impedance for their self impedances, wire the
// one whose pivot failed.
struct backflash_wires_error : backflash_error {
  backflash_wires_error(const std::string &what, std::size_t wire_, std::size_t other_)
      : backflash_error(what), wire(wire_), other(other_) {}
  std::size_t wire, other;
};

// N_L of shield wires at the given positions (m) for Ng.
double strokes_to_line(const std::vector<backflash_wire> &shields, double ground_flash_density);

// The corona radius R_c (m) of a wire of radius r at height h for a voltage
// of 1.8 cfo (kV) and gradient E_c: the root of R ln(2h/R) = 1.8 cfo / E_c
// below 2h/e, at least r. Throws when there is none (the voltage too high
// for the height).
double corona_radius(double height_m, double radius_m, double cfo_kV, double gradient_kV_per_m);

// Every phase's critical current and the rate.
backflash_figures backflash(const backflash_input &in, const current_model &currents);

}  // namespace egm
