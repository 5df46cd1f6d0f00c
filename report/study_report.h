// The report of a tower study: the tower and the model as read, the
// shielding-failure rate (SFR), the flashover rate (SFFOR) and the maximum
// shielding-failure current (I_m) per conductor, per phase group and for all
// phases, the share rates, and per current the exposure and the
// shares; as aligned text, as JSON and as CSV.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "study/analyse_study.h"
#include "study/problem.h"

namespace egm {

// The one data model of every report: what was analysed and the
// analysis. A study file's report and the fourteen-conductor program's
// (report/fourteen_conductor_report.h) are two layouts of it, and the
// plots are drawn from it.
struct study_report {
  std::string source;  // for the reader: "study file \"...\"", or the input files
  study input;
  study_result result;
};

// The text report of a study for standard output; names of conductors and
// groups shown as name_text. It records every input a figure depends on;
// I_m reads "shielded" where no current of the grid exposes the phases and
// "above" the highest current where that still does, with
// figure_warnings' lines after it. A study with [backflash] has a section
// of its backflashover figures, or why they are not available.
void write_study_text(std::FILE *out, const study_report &r);

// A double for the JSON: null when it is not a number (JSON has no NaN).
nlohmann::ordered_json number_or_null(double v);

// The figures of all phases by stroke lines spacing_m apart and by the
// exact construction, side by side.
void write_construction_comparison(std::FILE *out, double spacing_m, const study_result &sweep,
                                   const study_result &exact);

// The keys of a tower's figures in a study's JSON, which a route's outputs
// (RESULTS.csv's columns, the route JSON, the GeoJSON, route/route_study.h
// figure_columns) share: SFR, SFFOR (per 100 km and year), I_m (kA), its
// two objects of flags, the share rate of all phases, the backflashover's
// lowest I_c (kA), BFR and TFR (per 100 km and year).
inline constexpr const char *sfr_key = "sfr_per_100km_year";
inline constexpr const char *sffor_key = "sffor_per_100km_year";
inline constexpr const char *max_current_key = "max_shielding_current_kA";
inline constexpr const char *shielded_on_grid_key = "shielded_on_grid";
inline constexpr const char *exposed_at_highest_key = "exposed_at_highest_current";
inline constexpr const char *total_rate_key = "total_rate";
inline constexpr const char *backflash_critical_key = "backflash_critical_current_kA";
inline constexpr const char *bfr_key = "bfr_per_100km_year";
inline constexpr const char *tfr_key = "tfr_per_100km_year";

// JSON: "source", "model" (the construction, its spacing_m, null for the
// exact one, the distance laws as applied, the slope treatment in effect,
// the current distribution with its parameters, the current grid, the rate
// multipliers), "tower" (each conductor's CFO and I_c among its values),
// "rates" ("total_rate", "<group>_rate"), "sfr_per_100km_year",
// "sffor_per_100km_year" and "max_shielding_current_kA", each { "total",
// "groups": {name: x}, "conductors": {name: x} }, and in the same shape
// "shielded_on_grid" and "exposed_at_highest_current", true where I_m is
// null for that reason; the backflashover's "backflash" (the
// [backflash] values as used, with "shield_wire_radius_m" ({ "conductors" }:
// each shield wire's radius as used), null without),
// "strokes_to_line_per_100km_year",
// "shield_surge_impedance_ohm" and "coupling_factor" ({ "conductors" }),
// "backflash_critical_current_kA" (as the figures above: a group's and the
// total the lowest), "backflash_first_phase", "bfr_per_100km_year" and
// "tfr_per_100km_year", null where not available; and "currents": [{ "current_kA",
// "current_weight", "exposure_m": { "total", "groups" }, "share_all_phases",
// "share_<group>" }]; "warnings", the problem_text of each of figure_warnings'. A value that is not a
// number is null; every other double reads back exactly.
std::string study_json_text(const study_report &r);

// CSV: one row per current (the backflashover, one figure per tower, is in
// the text and the JSON): current_kA, current_weight, exposure_m of all
// phases and of each group, share_all_phases and share of each group.
std::string study_csv_text(const study_report &r);

// The warnings about a study's figures, one line each: every phase still
// exposed at the grid's highest current (study_result::beyond_grid), named,
// with that current, how far beyond the grid it was found exposed, and a
// grid of the study's lowest current and step reaching the first current
// found clear ([currents] count; when that needs more currents than a
// study may have, the most with a step rounded up to three figures).
// Phases followed equally far share one line. Each is a problem of kind
// beyond_grid with no source, line or key: its words are its reason, so
// problem_text of it is the line itself.
std::vector<study_problem> figure_warnings(const study &s, const study_result &r);

// "3, 6, 9, 12": the names of the conductors of phase group g (0-based) of
// a study, in the tower's order.
std::string group_members(const study &s, std::size_t g);

}  // namespace egm
