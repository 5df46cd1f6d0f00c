// A tower study: a tower of any conductors, the electrogeometric model to
// apply to it, the current grid, the site and the insulation. What a study
// file describes; every value has the default of egmshield's model.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "geometry/ground_profile.h"
#include "models/backflash.h"
#include "models/striking_distance.h"
#include "models/stroke_distributions.h"
#include "study/problem.h"

namespace egm {

// The least radius (m) a conductor (its own radius) or the shield wires
// ([backflash] shield_radius_m) may be given: below a micrometre 2 y / r is
// no longer a surge impedance (at 5e-324 it is infinite and the critical
// current 0).
inline constexpr double least_radius_m = 1e-6;

// An object is an earthed thing beside the line (a mast, another line's
// earthed wires): it takes strokes with a shield wire's striking distance
// but is neither a shield wire nor a phase.
enum class conductor_role { shield, phase, object };

struct study_conductor {
  std::string name;
  conductor_role role = conductor_role::phase;
  std::string group;                  // phase group (phases only)
  double x = not_given;               // m, horizontal position on level ground
  double y = not_given;               // m, height
  double radius_m = not_given;        // conductor radius, for the surge impedance
  double shielding_failure_critical_kA = not_given;  // kA, its own (key critical_current_kA), in place of 2 CFO / Z
  double cfo_kV = not_given;               // kV, in place of the study's [flashover] cfo_kV
};

enum class slope_treatment { rotate, vertical };

// [backflash]: what the backflashover rate needs beyond the tower, its
// insulation and its span (models/backflash.h). The defaults are those of
// the simplified CIGRE method's usual line (models/backflash.h); the
// footing resistance has none, being each tower's own measurement.
struct backflash_settings {
  bool given = false;                                                    // the study has a [backflash]
  double footing_ohm = not_given;                                        // R_0, ohm
  double soil_resistivity_ohm_m = default_soil_resistivity_ohm_m;        // rho, ohm*m
  double nominal_kV = default_nominal_kV;                                // U_n line to line, kV
  double power_frequency_factor = default_power_frequency_factor;        // K_PF
  double shield_radius_m = not_given;  // m, of shield wires without their own; NaN: default_shield_radius_m
  double soil_ionisation_kV_per_m = default_soil_ionisation_kV_per_m;    // E_0, kV/m
  double corona_gradient_kV_per_m = default_corona_gradient_kV_per_m;    // E_c, kV/m
};

// The keys of [backflash]: each one's field, unit and range (the value in
// [low, high], above low when open). The defaults are backflash_settings'.
// The lower ends lie below any tower's values (a footing of 0.01 ohm, soil
// of 0.1 ohm*m where sea water has 0.2, a span of 1 m, gradients of 10 and
// 100 kV/m where 400 and 1500 are usual): nearer 0 the method's numbers
// leave the doubles (a critical current beyond 1e300 kA, then none) and a
// later check would blame another input.
struct backflash_key {
  const char *name;
  double backflash_settings::*value;
  const char *unit;
  double low, high;
  bool open;
};
inline constexpr backflash_key backflash_keys[] = {
    {"footing_ohm", &backflash_settings::footing_ohm, "ohm", 0.01, 1e5, false},
    {"soil_resistivity_ohm_m", &backflash_settings::soil_resistivity_ohm_m, "ohm*m", 0.1, 1e6, false},
    {"nominal_kV", &backflash_settings::nominal_kV, "kV", 0.0, 2000.0, false},
    {"power_frequency_factor", &backflash_settings::power_frequency_factor, "", 0.0, 1.5, false},
    {"shield_radius_m", &backflash_settings::shield_radius_m, "m", least_radius_m, 1.0, false},
    {"soil_ionisation_kV_per_m", &backflash_settings::soil_ionisation_kV_per_m, "kV/m", 10.0, 1e5, false},
    {"corona_gradient_kV_per_m", &backflash_settings::corona_gradient_kV_per_m, "kV/m", 100.0, 1e5, false},
};

// (default_span_m, the span a tower stands for when neither its route row
// nor its study gives one, is the usual line's of models/backflash.h.)
// The range of a span, m: above 0, at most 1e7 ([site] span_m, a route's
// span_m column).
inline constexpr double span_low_m = 0.0, span_high_m = 1e7;
// The least span the backflashover takes, m: below it the travel time's
// terms of the method overflow; it lies below any line's span.
inline constexpr double backflash_span_low_m = 1.0;

// How a current and angle are worked out: stroke lines spacing_m apart, or
// the exact capture intervals.
enum class construction_kind { sweep, exact };

// The current grid's limits: the highest lowest current (kA) and the most
// currents a study may have.
inline constexpr double max_lowest_kA = 1e4;
inline constexpr int max_current_count = 100000;

struct study {
  std::vector<study_conductor> conductors;  // 1 to max_conductors
  std::vector<std::string> groups;          // phase groups, in order of first appearance

  striking_model distance_model;  // the striking-distance model chosen, with its keys
  angle_model angles;
  slope_treatment slope_mode = slope_treatment::rotate;
  construction_kind construction = construction_kind::sweep;
  double spacing_m = 1.0;  // stroke lines, at right angles to them

  double lowest_kA = 5.0;
  double step_kA = 1.0;
  int count = 101;
  current_model currents;

  double slope_degrees = 0.0;
  // The ground's cross-section in the conductors' frame (x across the line,
  // z height, m); no points for level ground (or ground sloping by
  // slope_degrees). With a profile the slope stays 0.
  ground_profile profile;
  double ground_flash_density = default_ground_flash_density;  // flashes per km^2 and year
  // [site] span_m: the span the tower stands for, m (the line length a
  // route counts for it and the backflashover's span); NaN: not given.
  double span_m = not_given;
  double rate_multiplier_1 = 2.8;
  double rate_multiplier_2 = 1.0;

  double cfo_kV = not_given;  // [flashover], for every phase without its own

  backflash_settings backflash;

  // What reading the study found worth a word (values a geometry file did
  // not supply, a long run), for every way a study is run: records, each
  // view formatting them (problem_text).
  std::vector<study_problem> warnings;

  // Every file the study file names that was read for it (geometry_file),
  // as opened: what no output may replace, and what a journal keys on.
  std::vector<std::string> files_read;
};

// The number of currents of a grid in 1 kA steps from lowest (kA): trunc((1
// - lowest) + (lowest + 100)) in this order, 101 for whole numbers and 100
// for values such as 31.7 whose sum rounds below 101; 0 when the sum is NaN,
// infinite or beyond the 32-bit range.
int whole_kA_current_count(double lowest_kA);

// The slope factor of the share rates: 1/6 below 10 degrees, 1/3 from 10
// degrees on and for NaN.
double share_rate_slope_factor(double slope_degrees);

// Index (0-based) of the first shield wire, -1 when the tower has none.
int first_shield(const study &s);

// The phase group of conductor k (0-based) as a number: 1 + its group's
// index in s.groups, 0 for a shield wire or an object.
int group_number(const study &s, std::size_t k);

// A conductor's insulation and surge figures, resolved once from the study
// (phase_insulation_of) and read by every part of the engine that needs
// them: the shielding failure's flashovers, the backflashover, the reports.
// All NaN for a shield wire and an object (no insulation of theirs flashes
// over), but for a critical current given them as their own.
struct phase_insulation {
  double cfo_kV = not_given;               // a phase's own cfo_kV, else [flashover]'s; NaN: neither
  double radius_m = not_given;             // a phase's own radius (m); NaN: none given
  double surge_impedance_ohm = not_given;  // Z = 60 ln(2h / r), h its height above the foot (m)
  // I_c of a shielding failure (kA): the conductor's own
  // critical_current_kA, else 2 CFO / Z; NaN when neither can be had.
  double shielding_failure_critical_kA = not_given;
  // I_c of a backflashover (kA): the stroke current to the tower that
  // flashes this phase over from the earthed side (models/backflash.h);
  // NaN without [backflash] figures. Set by the analysis
  // (backflash_of_study), NaN in phase_insulation_of's record.
  double backflash_critical_kA = not_given;
  // (A line surge arrester across the phase's insulation would be held
  // here: none is modelled.)
};

// The record of conductor k (0-based) of s: for a phase its CFO, its own
// else the study's (kV); its radius (m); Z = surge_impedance(y - foot, r)
// (models/surge_impedance.h, ohm; NaN without a radius); and I_c = its own
// critical_current_kA, else 2 CFO / Z evaluated as 2.0 * cfo / z (NaN when
// the CFO or the radius is missing). For a shield wire or an object every
// figure is NaN but its own critical_current_kA when given.
phase_insulation phase_insulation_of(const study &s, std::size_t k);

// phase_insulation_of of every conductor, in the tower's order.
std::vector<phase_insulation> phase_insulations(const study &s);

// Index (0-based) of the first phase that is given a CFO (its own or the
// study's) without a critical current or a radius, -1 when there is none:
// its critical current cannot be worked out.
int phase_without_radius(const study &s);

// What the message about that phase says.
inline constexpr const char *radius_needed =
    "the critical current 2 CFO / Z needs the conductor radius (m)";

// The height (m) of the tower's foot: the profile's height at x = 0, 0
// without a profile. Heights above the ground (the ground factor's, the
// surge impedance's, the share rate's) are taken above it.
double foot_height(const study &s);

// The span the study's tower stands for, m: its span_m, default_span_m
// when it gives none.
double span_of(const study &s);

// The radius (m) of the study's shield wires that give none of their own:
// [backflash] shield_radius_m, else default_shield_radius_m.
double section_shield_radius(const study &s);

}  // namespace egm
