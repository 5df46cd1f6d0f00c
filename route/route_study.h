// A line study: every tower of a route, each a study file with its own
// overrides, computed once per distinct study and overrides, and the
// figures of the whole line.
//
// Overrides (a column left empty, or missing, keeps the study's value):
//   slope_degrees, ground_flash_density (per km^2 and year), cfo_kV (every
//   phase's insulation, in place of the study's and each phase's own CFO or
//   critical current), height_offset_m (body extension: every conductor
//   raised), shield_sag_m and phase_sag_m (the heights lowered by two thirds
//   of the sag, the usual midspan average), span_m (the span the tower
//   stands for: its length of the line and, with [backflash], the
//   backflashover's span; a row without it takes its study's [site]
//   span_m, and where neither gives one, default_span_m), footing_ohm and soil_resistivity_ohm_m (the tower's footing
//   resistance and the soil's resistivity, of its study's [backflash]). An
//   object (conductor_role::object) beside the line is neither raised nor
//   sagged: it is not on the tower.
// The ground_profile column names a ground profile file (io/profile_file.h,
// relative to the route file's folder) for the tower: it replaces the
// study's ground (its slope or its own profile). A slope_degrees override
// where a profile is in force (the row's or the study's) is the row's
// error: a profile gives the ground's slope itself.
// Coordinates: longitude and latitude (WGS84 degrees) place a tower on the
// map; they are no input of its figures and no part of its key.
// Line figures: length L = sum of spans (m); expected shielding failures,
// shielding-failure flashovers, backflashovers and flashovers of all kinds
// per year, sum of rate * span / 100 km; span-weighted SFR, SFFOR, BFR and
// TFR per 100 km and year, sum of rate * span / L; the highest I_m; each
// over the towers that have the figure (line_figure).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "report/study_report.h"
#include "study/analyse_study.h"

namespace egm {

// What a route row may change of its study; NaN where the row leaves the
// study's value.
struct route_overrides {
  double slope_degrees = not_given;         // degrees, the ground slope at the tower
  double ground_flash_density = not_given;  // flashes per km^2 and year, Ng
  double span_m = not_given;                // m, the span the tower stands for
  double cfo_kV = not_given;                // kV, every phase's insulation
  double height_offset_m = not_given;       // m, every conductor raised (body extension)
  double shield_sag_m = not_given;          // m, shield wires lowered by two thirds of it
  double phase_sag_m = not_given;           // m, phases lowered by two thirds of it
  double footing_ohm = not_given;           // ohm, R_0 of [backflash]
  double soil_resistivity_ohm_m = not_given;  // ohm*m, rho of [backflash]
};

struct route_tower {
  long line = 0;             // of the route file
  std::string id;            // the tower column
  std::string study;         // as written in the route
  std::string study_path;    // relative to the route file's folder
  route_overrides overrides;
  std::string profile;       // the ground_profile column as written ("" keeps the study's ground)
  std::string profile_path;  // relative to the route file's folder ("" for none)
  // Where the tower stands, WGS84 degrees (east and north positive); NaN
  // when the route gives none. Not an input of its figures.
  double longitude = not_given, latitude = not_given;
  std::string error;         // why the row cannot be computed ("" when it can)
};

// The columns of a route file that place its towers on a map.
inline constexpr const char *longitude_column = "longitude";
inline constexpr const char *latitude_column = "latitude";

// Read a route file (by read_input_file: a regular file of bounded size).
// Returns false, with error, when the file cannot be read, is no CSV, or
// its header lacks tower or study, names a column twice, names one that
// is not one of them, ground_profile, the overrides, longitude or
// latitude, or names one of longitude and latitude without the other, or
// when it holds no tower row. A bad value, an empty tower id or one an
// earlier row has is the row's error, and so are coordinates out of range
// (|latitude| > 90, |longitude| > 180) or one of them given without the
// other. A value is a number of the one grammar of io/decimal_number.h
// (spaces and tabs around it passed over), refused in its words. located, when given, tells whether the
// header has the coordinates' columns.
bool read_route(const std::string &path, std::vector<route_tower> &towers, std::string &error,
                bool *located = nullptr);

// The same for route text, a header alone no error; study files are taken
// relative to path's folder.
bool read_route_text(const std::string &text, const std::string &path,
                     std::vector<route_tower> &towers, std::string &error,
                     bool *located = nullptr);

// The study with a tower's overrides applied.
study apply_overrides(study s, const route_overrides &o);

struct tower_figures {
  std::string status = "ok";  // "ok", or why the tower could not be computed
  std::string warning;        // the study's warnings, "; " between them ("" for none)
  std::vector<std::string> groups;
  // The overrides as used (the study's value where the row gave none).
  double span_m = default_span_m;      // m, the span the tower stands for
  double slope_degrees = 0.0;          // degrees
  double ground_flash_density = 0.0;   // flashes per km^2 and year
  double cfo_kV = 0.0;                 // kV, NaN without
  double height_offset_m = 0.0;        // m
  double shield_sag_m = 0.0;           // m
  double phase_sag_m = 0.0;            // m
  double footing_ohm = not_given;             // ohm, NaN without [backflash]
  double soil_resistivity_ohm_m = not_given;  // ohm*m, NaN without [backflash]
  // The backflashover (per 100 km and year; the lowest I_c, kA), NaN
  // where not available.
  double bfr = not_given, tfr = not_given, backflash_critical_kA = not_given;
  // All phases, then one per group: SFR and SFFOR (per 100 km and year),
  // I_m (kA), share rate (per 100 km and year).
  std::vector<double> sfr, sffor, max_current, rate;
  // The same places as max_current: where each I_m's exposure ends on the
  // grid (at_current where it is a number; shielded_on_grid or beyond_grid
  // where it is NaN), kept by the journal.
  std::vector<exposure_end> max_current_end;
};

// The words of an exposure_end in RESULTS.csv, the GeoJSON and the
// journal: "current" (I_m a current of the grid), "shielded" (no current of
// the grid exposes the phases), "above_grid" (still exposed at the grid's
// highest current: I_m lies above it).
inline constexpr const char *exposure_case_words[] = {"current", "shielded", "above_grid"};
static_assert(static_cast<int>(exposure_end::at_current) == 0 &&
                  static_cast<int>(exposure_end::shielded_on_grid) == 1 &&
                  static_cast<int>(exposure_end::beyond_grid) == 2,
              "exposure_case_words follows exposure_end");
inline const char *exposure_case_word(exposure_end e) {
  return exposure_case_words[static_cast<int>(e)];
}

// The override columns of a route file, in their order: the column's name,
// its field in a row's overrides and in the figures as used, and its range
// (the value in [low, high], above low when open).
struct override_column {
  const char *name;
  double route_overrides::*given;
  double tower_figures::*used;
  double low, high;
  bool open;
};
inline constexpr override_column override_columns[] = {
    {"slope_degrees", &route_overrides::slope_degrees, &tower_figures::slope_degrees, -89.0, 89.0, false},
    {"ground_flash_density", &route_overrides::ground_flash_density,
     &tower_figures::ground_flash_density, 0.0, 1000.0, false},
    {"span_m", &route_overrides::span_m, &tower_figures::span_m, span_low_m, span_high_m, true},
    {"cfo_kV", &route_overrides::cfo_kV, &tower_figures::cfo_kV, 0.0, 1e5, true},
    {"height_offset_m", &route_overrides::height_offset_m, &tower_figures::height_offset_m, -100.0,
     100.0, false},
    {"shield_sag_m", &route_overrides::shield_sag_m, &tower_figures::shield_sag_m, 0.0, 100.0, false},
    {"phase_sag_m", &route_overrides::phase_sag_m, &tower_figures::phase_sag_m, 0.0, 100.0, false},
    {"footing_ohm", &route_overrides::footing_ohm, &tower_figures::footing_ohm,
     backflash_keys[0].low, backflash_keys[0].high, backflash_keys[0].open},
    {"soil_resistivity_ohm_m", &route_overrides::soil_resistivity_ohm_m,
     &tower_figures::soil_resistivity_ohm_m, backflash_keys[1].low, backflash_keys[1].high,
     backflash_keys[1].open},
};
static_assert(backflash_keys[0].value == &backflash_settings::footing_ohm &&
                  backflash_keys[1].value == &backflash_settings::soil_resistivity_ohm_m,
              "footing_ohm and soil_resistivity_ohm_m take the ranges of their [backflash] keys");
inline constexpr std::size_t override_count = sizeof override_columns / sizeof override_columns[0];

// How a figure of figure_columns is written: a number (none: an empty
// cell, a JSON null), or the case of an I_m (exposure_case_words; in the
// route JSON the tower study's two objects of flags, "shielded_on_grid"
// and "exposed_at_highest_current", true where the I_m is null for that
// reason).
enum class figure_form { number, exposure_case };

// The figures of a computed tower, in the order every output lays them
// out: RESULTS.csv (the figures of all phases and of the whole tower, then
// each group's), the route JSON's tower (each in turn), the GeoJSON's
// tower properties (RESULTS.csv's cells), the journal and the bytes a rank
// sends (after the inputs as used, override_columns: the whole tower's,
// then the group names, then each group figure's values). A row's key is
// RESULTS.csv's column of all phases (or of the whole tower) and the
// GeoJSON's property; a group's column is group_before, the group's name,
// group_after; json_key is the route JSON's key (of { "total", "groups" }
// for a figure of the groups), nullptr for the case's two objects of
// flags. The value is f.*number for a figure of the whole tower (nullptr
// group_before), else f.*numbers, all phases then each group, or for the
// case f.max_current_end.
struct figure_column {
  const char *key;
  const char *group_before;  // nullptr: a figure of the whole tower
  const char *group_after;
  const char *json_key;
  const char *unit;
  figure_form form;
  double tower_figures::*number;
  std::vector<double> tower_figures::*numbers;
};
// The column of the case of the I_m of all phases, and the key of the
// line's in the summary's JSON.
inline constexpr const char *max_current_case_key = "max_shielding_current_case";
inline constexpr figure_column figure_columns[] = {
    {sfr_key, "sfr_per_100km_year.", "", sfr_key, "per 100 km and year", figure_form::number,
     nullptr, &tower_figures::sfr},
    {sffor_key, "sffor_per_100km_year.", "", sffor_key, "per 100 km and year", figure_form::number,
     nullptr, &tower_figures::sffor},
    {max_current_key, "max_shielding_current_kA.", "", max_current_key, "kA", figure_form::number,
     nullptr, &tower_figures::max_current},
    {max_current_case_key, "max_shielding_current_case.", "", nullptr, "",
     figure_form::exposure_case, nullptr, nullptr},
    {total_rate_key, "", "_rate", "rates", "per 100 km and year", figure_form::number, nullptr,
     &tower_figures::rate},
    {bfr_key, nullptr, nullptr, bfr_key, "per 100 km and year", figure_form::number,
     &tower_figures::bfr, nullptr},
    {tfr_key, nullptr, nullptr, tfr_key, "per 100 km and year", figure_form::number,
     &tower_figures::tfr, nullptr},
    {backflash_critical_key, nullptr, nullptr, backflash_critical_key, "kA", figure_form::number,
     &tower_figures::backflash_critical_kA, nullptr},
};

// A group's column of a figure of the groups: "sfr_per_100km_year.upper",
// "upper_rate".
std::string group_column(const figure_column &c, const std::string &group);

// The numbers of a tower's records (the journal, the bytes a rank sends)
// before its groups, in order: its inputs as used (override_columns), then
// the figures of the whole tower (figure_columns).
std::vector<double *> record_numbers(tower_figures &f);

// The name of the route column of a tower's ground profile file.
inline constexpr const char *profile_column = "ground_profile";

// The figures of one tower: its study read, its profile file read (when
// the row names one), its overrides applied, the analysis run on threads
// threads. A profile file that cannot be read or is malformed, a slope
// override with a profile, overrides or a profile that leave a conductor
// at or below the ground (the profile under it) or below its radius, or a
// CFO for phases without a radius, are the tower's status; the study's
// warnings are its warning.
// When cancel is given and becomes true, the analysis stops and the status
// is cancelled_status.
// The study of a tower as compute_tower analyses it (a row error aside):
// its study read, its profile and overrides applied, checked. False, with
// status the tower's status and used to be discarded, when it cannot be;
// warnings the study's warnings either way, in their order: the row's
// profile over a study of vertical strokes, the study file's (its estimate
// and its word on the backflashover left out), the estimate of the study
// as used, then the backflashover's of the study as used (or the row's
// footing_ohm or soil_resistivity_ohm_m on a study without [backflash]).
// seconds, when given, is set to the estimated time on one thread (s) of
// the study as used, once it is estimated.
bool tower_study(const route_tower &t, study &used, std::string &status,
                 std::vector<study_problem> &warnings, double *seconds = nullptr);

// A row's warning cell (RESULTS.csv, the JSON, the GeoJSON, the journal):
// every warning's problem_text, "; " between them ("" for none).
std::string warning_cell(const std::vector<study_problem> &warnings);

tower_figures compute_tower(const route_tower &t, int threads,
                            const std::atomic<bool> *cancel = nullptr);

// The estimated time (s, on one thread) of computing the towers towers[i]
// for every i of which: estimate_study of each one's study as used (a tower
// whose study cannot be made counts 0).
double route_seconds(const std::vector<route_tower> &towers, const std::vector<std::size_t> &which);
inline constexpr const char *cancelled_status = "cancelled";

// The computed towers (status ok) of figures that stand for default_span_m
// for want of a span: their row gives no span_m and their study no [site]
// span_m (each study read once, quietly; one that cannot be read gives
// none), in route order.
std::vector<std::size_t> towers_without_span(const std::vector<route_tower> &towers,
                                             const std::vector<tower_figures> &figures);

// The files a tower's figures are read from: its study file, then every
// file the study names, as the study reads them (the study file alone when
// it cannot be read).
std::vector<std::string> study_files(const std::string &study_path);

// The files a tower's figures are read from: study_files of its study
// (study, when given, is that list, not read again), then its row's
// profile file when it names one.
std::vector<std::string> tower_files(const route_tower &t);
std::vector<std::string> tower_files(const route_tower &t, const std::vector<std::string> &study);

// A fingerprint of files by their names and bytes (FNV-1a, 64 bits); a file
// that cannot be read is told from an empty one.
std::uint64_t files_key(const std::vector<std::string> &files);

// A fingerprint of everything a tower's figures depend on: the row's study
// path and overrides, for a row without span_m that its span is the
// study's, and files, the files_key of tower_files (the bytes of its
// profile file among them).
std::uint64_t tower_key(const route_tower &t, std::uint64_t files);

// The files each study of a route reads (study_files), by its path.
using study_file_lists = std::map<std::string, std::vector<std::string>>;
study_file_lists files_of_route(const std::vector<route_tower> &towers);

// The distinct computations of a route: towers with the same study file,
// the same files it names (the same bytes, files holds them), the same
// profile file (the same bytes) and the same overrides are one.
struct route_computations {
  std::vector<std::uint64_t> key;  // per computation, its tower_key
  std::vector<std::size_t> first;  // per computation, a tower of it
  std::vector<int> of_tower;       // per tower, its computation, -1 for a row error
};
route_computations distinct_computations(const std::vector<route_tower> &towers,
                                         const study_file_lists &files);

// The figures of every tower of a route, each distinct computation once, in
// order, on threads threads (a row error has its error as status). When
// cancel is given and becomes true, no computation starts and the one under
// way stops: the status of those not computed is cancelled_status.
std::vector<tower_figures> compute_route(const std::vector<route_tower> &towers, int threads,
                                         const std::atomic<bool> *cancel = nullptr);

// One cell of a tower's results as RESULTS.csv holds it: a text, or a
// number (NaN for none).
struct result_cell {
  std::string name;  // the column
  bool is_text;
  std::string text;
  double number;
  bool empty_is_none = false;  // a text that is none when empty (an I_m's case): JSON null
};

// Every phase group of the route's figures, in order of first appearance.
std::vector<std::string> route_groups(const std::vector<tower_figures> &figures);

// The results of tower t, its figures f, in RESULTS.csv's columns: tower,
// status, warning, study, longitude and latitude (when located), the
// overrides (as used when computed, as given otherwise), ground_profile,
// then figure_columns: the figures of all phases and of the whole tower
// (sfr_per_100km_year, ..., max_shielding_current_kA,
// max_shielding_current_case, total_rate, bfr_per_100km_year, ...), then
// per group of groups its figures (sfr_per_100km_year.<g>, ...,
// max_shielding_current_case.<g>, <g>_rate): NaN (a case "") where the
// tower was not computed or has no such group.
// The first four cells are the texts, the next (located ? 2 : 0) +
// override_count the inputs.
std::vector<result_cell> result_cells(const route_tower &t, const tower_figures &f,
                                      const std::vector<std::string> &groups, bool located);

// A figure of the whole line over the computed towers that have it (a
// tower lacks SFFOR without insulation, I_m while its phases are still
// exposed at the highest current), and the towers it leaves out.
//   span-weighted (a rate per 100 km and year): per_year = sum of rate *
//   span / 100 km, value = per_year * 100 km / length_m, over those towers;
//   highest (a current): value = the largest, per_year NaN.
// value is NaN when no tower has the figure.
enum class line_measure { span_weighted, highest };
struct line_figure {
  double value = not_given;
  double per_year = not_given;
  double length_m = 0.0;                   // m, the spans of the towers that have it
  int towers = 0;                          // computed towers that have it
  std::vector<std::size_t> lacking;        // computed towers without it, in route order
};

// The line figure of figure (the tower's figure, NaN for none) over the
// computed towers (status ok) of figures.
line_figure line_figure_of(const std::vector<tower_figures> &figures,
                           double (*figure)(const tower_figures &), line_measure how);

struct line_summary {
  double length_m = 0.0;  // m, the spans of the computed towers added up
  // SFR, SFFOR, BFR and TFR span-weighted (their per_year: the shielding
  // failures, the flashovers, the backflashovers and the flashovers of all
  // kinds of the line per year), the highest I_m (kA).
  line_figure sfr, sffor, max_current, bfr, tfr;
  // The computed towers whose I_m of all phases is no current, in route
  // order: shielded at every current of the grid, and still exposed at its
  // highest (their I_m lies above their grid, so that the highest I_m is
  // a lower bound).
  std::vector<std::size_t> max_current_shielded, max_current_above_grid;
  int computed = 0, failed = 0;
  std::vector<std::size_t> above_target;      // towers whose SFFOR exceeds the target
  std::vector<std::size_t> above_tfr_target;  // towers whose TFR exceeds the TFR target
};

// The TFR a line is designed to by default, per 100 km and year.
inline constexpr double default_tfr_target = 1.0;

// The figures of the summary, in the order the summary shows them (a
// figure of the towers added here reaches the summary's text, its JSON and
// Python's): a short name, the key of the results (column and JSON), its
// title and unit in the summary's text, for a span-weighted rate the key
// and title of its count per year, why a tower may lack it ("" when every
// computed tower has it), how it is formed, the tower's figure and where
// the summary holds it.
struct summary_figure {
  const char *name;
  const char *key;
  const char *title;
  const char *unit;
  const char *per_year_key;    // nullptr for a figure that is not span-weighted
  const char *per_year_title;
  const char *lacking;
  line_measure how;
  double (*of)(const tower_figures &);
  line_figure line_summary::*in;
};
inline constexpr summary_figure summary_figures[] = {
    {"SFR", sfr_key, "SFR, span-weighted", "per 100 km and year",
     "shielding_failures_per_year", "shielding failures per year", "",
     line_measure::span_weighted, [](const tower_figures &f) { return f.sfr[0]; },
     &line_summary::sfr},
    {"SFFOR", sffor_key, "SFFOR, span-weighted", "per 100 km and year",
     "flashovers_per_year", "flashovers per year", "no insulation given",
     line_measure::span_weighted, [](const tower_figures &f) { return f.sffor[0]; },
     &line_summary::sffor},
    {"I_m", max_current_key, "I_m, highest", "kA", nullptr, nullptr,
     "shielded at every current of the grid, or still exposed at its highest", line_measure::highest,
     [](const tower_figures &f) { return f.max_current[0]; }, &line_summary::max_current},
    {"BFR", bfr_key, "BFR, span-weighted", "per 100 km and year",
     "backflashovers_per_year", "backflashovers per year", "no backflashover figures",
     line_measure::span_weighted, [](const tower_figures &f) { return f.bfr; },
     &line_summary::bfr},
    {"TFR", tfr_key, "TFR, span-weighted", "per 100 km and year",
     "total_flashovers_per_year", "total flashovers per year", "no backflashover figures",
     line_measure::span_weighted, [](const tower_figures &f) { return f.tfr; },
     &line_summary::tfr},
};

// The case of the line's highest I_m: beyond_grid when some computed
// tower's is still exposed at its grid's highest current (the highest a
// lower bound, or none), else at_current when some tower has an I_m, else
// shielded_on_grid (no tower computed too).
exposure_end line_max_current_end(const line_summary &s);

line_summary summarise(const std::vector<route_tower> &towers,
                       const std::vector<tower_figures> &figures, double target,
                       double tfr_target = default_tfr_target);

}  // namespace egm
