// How lightning strokes are spread over stroke angles and currents: the
// weights the exposure of each angle and current is multiplied by.
//
// Stroke angles theta (radians, from the ground line; psi = pi/2 - theta
// from the vertical):
//   egmshield   theta = (l / 180) pi, l = 1..179, weight 0.75 cos^3(psi)
//               and step pi/180 (the weight applied as (x * w * pi) / 180)
//   cos_power   K_m cos^m(psi) over theta = (l s / 180) pi for l s < 180,
//               K_m = Gamma(m/2 + 1) / (sqrt(pi) Gamma((m + 1)/2)) (0.75
//               for m = 3; exact for odd whole m), step s degrees; the
//               density of Brown and Whitehead's angle distribution, which
//               integrates to 1 over -pi/2..pi/2
//   vertical    one angle, theta = pi/2, weight 1
// Currents I (kA), per kA, times the grid step:
//   log-logistic  P(>= I) = 1 / (1 + (I/median)^p), density
//                 ((I/e)^(p-1) p) / (q q e), q = (I/e)^p + 1 (e the median)
//   log-normal    density exp(-(ln I - ln median)^2 / (2 sigma^2))
//                 / (I sigma sqrt(2 pi)) (Anderson and Eriksson 1980:
//                 median 31.1 kA, sigma 0.484 for first strokes)
//
// Each distribution is one entry of its registry (angle_distributions,
// current_distributions), owning its keys, its text and its weights.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "models/model_keys.h"

namespace egm {

// Weight of stroke angle theta (radians) in egmshield's distribution:
// 0.75 * cos(pi/2 - theta)^3.
double egm_angle_weight(double theta);

// Log-logistic density at I (kA) for median e (kA) and exponent p.
double egm_current_weight(double current, double median_current, double current_exponent);

enum class angle_kind { egmshield, cos_power, vertical };

// The cos^m distribution's m and step s (degrees) when the study gives none.
inline constexpr double cos_power_exponent = 3.0;
inline constexpr double cos_power_step_degrees = 1.0;

struct angle_model {
  angle_kind kind = angle_kind::egmshield;
  double cos_power = cos_power_exponent;        // m
  double step_degrees = cos_power_step_degrees;  // s
};

// One stroke angle of a grid: a cell's exposure x counts as
// ((x * weight) * factor) / 180.
struct stroke_angle {
  double theta;   // radians, from the ground line of level ground
  double weight;  // K_m cos^m(psi), or 1 for vertical strokes
  double factor;  // pi * step in degrees, or 180 for vertical strokes
};

std::vector<stroke_angle> angle_grid(const angle_model &model);

// The number of angles angle_grid gives, without making them.
double angle_grid_count(const angle_model &model);

// K_m of the cos^m distribution.
double cos_power_constant(double m);

enum class current_kind { log_logistic, log_normal };

// The distributions' parameters when the study gives none: egmshield's
// log-logistic, and the log-normal of first strokes (Anderson and
// Eriksson 1980).
inline constexpr double log_logistic_median_kA = 31.0;
inline constexpr double log_logistic_exponent = 2.8;
inline constexpr double log_normal_median_kA = 31.1;
inline constexpr double log_normal_sigma = 0.484;

struct current_model {
  current_kind kind = current_kind::log_logistic;
  double median_kA = log_logistic_median_kA;
  double exponent = log_logistic_exponent;  // log-logistic
  double sigma = log_normal_sigma;          // log-normal, of ln I
};

// The weight of grid current I (kA) with grid step step_kA: the density
// times the step.
double current_weight(const current_model &model, double current, double step_kA);

// The probability that a stroke's current is at least I (kA), from the
// continuous distribution: 1 / (1 + (I/median)^p) for the log-logistic,
// erfc(ln(I/median) / (sigma sqrt 2)) / 2 for the log-normal. 1 for I <= 0.
double current_exceedance(const current_model &model, double current);

// One stroke-angle distribution (the fields of the study file are those of
// models/model_keys.h): its source, its text for a report, its grid.
struct angle_distribution_entry {
  angle_kind kind;
  const char *name;  // "egmshield"; "cos_power" for the table of its keys
  bool written_as_table;
  const char *former;
  key_list<angle_model> keys;  // in its table, or beside angles in [model]
  key_check check;
  const char *json;  // "egmshield (0.75 cos^3, 1 to 179 degrees)"
  const char *source;
  std::string (*text)(const angle_model &m, number_writer number);
  std::vector<stroke_angle> (*grid)(const angle_model &m);
  double (*count)(const angle_model &m);
};

// Every distribution, in the order of angle_kind.
extern const std::array<angle_distribution_entry, 3> angle_distributions;

const angle_distribution_entry &angle_distribution(angle_kind kind);

// One current distribution (the fields of the study file are those of
// models/model_keys.h): its source, its text for a report, its density
// and its probability of exceedance.
struct current_distribution_entry {
  current_kind kind;
  const char *name;  // kind = "log-normal"
  bool written_as_table;
  const char *former;
  key_list<current_model> keys;  // beside kind in currents.distribution
  key_check check;
  const char *json;
  const char *source;
  std::string (*text)(const current_model &m, number_writer number);
  // The density at current (kA), per kA, times the grid step (kA).
  double (*weight)(const current_model &m, double current, double step_kA);
  // P(>= current) for a current above 0 kA.
  double (*exceedance)(const current_model &m, double current);
};

// Every distribution, in the order of current_kind.
extern const std::array<current_distribution_entry, 2> current_distributions;

const current_distribution_entry &current_distribution(current_kind kind);

}  // namespace egm
