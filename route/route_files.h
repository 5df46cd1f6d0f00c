// What egmshield-line writes: the results table, the JSON, the GeoJSON, the
// journal of finished towers, the route plot and the map.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pictures/chart_frame.h"
#include "pictures/draw_map.h"
#include "route/route_study.h"

namespace egm {

// RESULTS.csv: one row per tower in route order, the inputs as used and the
// figures, numbers with all their digits (empty for none), text cells made
// harmless for a spreadsheet. Written row by row to out.
void write_results_csv(std::FILE *out, const std::vector<route_tower> &towers,
                       const std::vector<tower_figures> &figures);

// The JSON: the summary, then one object per tower in route order, written
// tower by tower to out; the texts of the route file (tower, line, study)
// as byte_text.
void write_results_json(std::FILE *out, const std::vector<route_tower> &towers,
                        const std::vector<tower_figures> &figures, const line_summary &s,
                        double target, double tfr_target = default_tfr_target);

// A position of the route, WGS84 degrees.
struct route_position {
  double longitude, latitude;
};

// The longitudes of the placed towers (those with coordinates), in route
// order, made continuous across the antimeridian: each its own plus the
// whole turns that make its step from the one before lie in (-180, 180],
// so that a step from 179.9 to -179.9 is 0.2 east and the second one
// 180.1; a route that does not cross keeps its longitudes to the bit. The
// latitudes as they are.
std::vector<route_position> unwrapped_route(const std::vector<route_tower> &towers);

// The route through the placed towers as the lines of RFC 7946 section
// 3.1.9: cut where it crosses the antimeridian (found on unwrapped_route),
// the crossing's latitude interpolated linearly in longitude, each part
// ending at 180 (or -180) and the next starting at -180 (or 180), every
// longitude in [-180, 180]. A part of fewer than two positions (a tower on
// the antimeridian at the route's end) is left out; no parts for fewer
// than two placed towers.
std::vector<std::vector<route_position>> route_lines(const std::vector<route_tower> &towers);

// The route as an RFC 7946 GeoJSON FeatureCollection, written tower by
// tower to out: first the route ("feature": "route"), the line's figures
// (SFR, SFFOR, I_m, BFR and TFR of the summary, null for none) and both
// targets as properties, its geometry route_lines (a LineString, a
// MultiLineString when it crosses the antimeridian, null with fewer than
// two placed towers); then one Point per tower ("feature": "tower"; its
// id the tower's when that is not empty and the first of its name; its
// route line, whether it is above the SFFOR target and the TFR target, as
// the summary lists them, and RESULTS.csv's cells: numbers as numbers,
// none as null), its geometry null when the row gives no coordinates.
// Positions are [longitude, latitude], WGS84 degrees.
void write_results_geojson(std::FILE *out, const std::vector<route_tower> &towers,
                           const std::vector<tower_figures> &figures, const line_summary &s,
                           double target, double tfr_target = default_tfr_target);

// What the map colours its towers by: the SFFOR against its target, or the
// TFR against the TFR target.
enum class map_figure { sffor, tfr };

// The towers over their longitude and latitude (unwrapped_route's, so that
// a route across the antimeridian is drawn as it runs), coloured by the
// figure against its target, the route through them.
int draw_route_map(const std::string &path, const std::vector<route_tower> &towers,
                   const std::vector<tower_figures> &figures, double target,
                   double tfr_target = default_tfr_target, map_figure by = map_figure::sffor,
                   int width = map_width, int height = map_height);

// The summary for standard output, the backflashover's lines when some
// tower has a BFR; ids shown as name_text. The highest I_m says its case:
// "33.5 kA", "33.5 kA or more (above the grid at T07)" (a lower bound),
// "above the grid at T07" (no tower has a current), "shielded at every
// current of the grid"; the note under it names the shielded towers and
// those above the grid apart.
void write_summary(std::FILE *out, const std::vector<route_tower> &towers, const line_summary &s,
                   double target, double tfr_target = default_tfr_target);

// The warning of the towers at that stand for default_span_m for want of a
// span (towers_without_span), naming them as the summary names towers; ""
// when there are none.
std::string span_warning(const std::vector<route_tower> &towers,
                         const std::vector<std::size_t> &at);

// One journal line per finished tower: its key, its numbers exactly (as
// number_text; journals written before it hold %a, read as well: the
// inputs as used and the figures of the whole tower, record_numbers), its
// group names, then the figures of all phases and of each group
// (figure_columns, the I_m's case as its word of exposure_case_words),
// then its study's warnings when it had any (texts with a backslash, tab,
// line feed and carriage return as \\, \t, \n and \r), and a checksum of the
// line before it (FNV-1a, 16 hexadecimal digits), ending in a newline.
std::string journal_line(std::uint64_t key, const tower_figures &f);

// The key and figures of a journal line of that version (3 or 4; its
// newline left out; a carriage return before it, of a journal copied
// through another system, is left out too). False, f and key untouched,
// when the line fails its checksum (cut short, edited), is not of
// journal_line's form (a name or warning with a backslash that starts no
// escape, a case that is no word of exposure_case_words), or holds a
// figure no computation gives (a negative rate, a rate that is no finite
// number, an SFFOR above its SFR, a group's SFR above the total, a case
// that disagrees with its I_m). A line of version 3 holds the span before
// the slope and the flash density and no case: its cases are at_current
// when every I_m is a number, and left empty (unknown: shielded or above
// the grid) when one is not.
bool parse_journal_line(const std::string &line, std::uint64_t &key, tower_figures &f,
                        int version);

// The version this program writes, in journal_header, and the version N of
// a journal's first line "egmshield-line journal N" (its newline left out),
// read as well after a UTF-8 byte order mark and with a carriage return
// before the newline (a journal copied through another system); 0 when the
// line is no journal header.
inline constexpr int journal_version_written = 4;
int journal_version(const std::string &first_line);

// Journals of version 1 (before checksums) and 2 (before the
// backflashover's figures) are recognised, and not reused; one of version
// 3 (before the I_m's case) is reused for the computations whose I_m are
// all currents.
inline constexpr const char *journal_header = "egmshield-line journal 4";

// Before any work: a file already at the journal's path may be replaced
// only when it is empty or a journal of egmshield-line of this version or
// an earlier one (journal_version); anything else, a link's target among
// them, is never replaced. Returns 0, or 1 after "<path> is no journal of
// egmshield-line ... move it away", "journal <path> is of a later version
// ..." (kept for the program that wrote it), or why it could not be read.
int check_journal_target(const std::string &path);

// The route plot's size by default, pixels.
inline constexpr int route_plot_width = 1200, route_plot_height = 600;

// Where the route plot draws (draw_route): tower i at i + 0.5 of an x axis
// from 0 to the number of towers. The shielding panel holds SFR and SFFOR
// with the SFFOR target, its scale up to 1.1 times the highest of them or
// 1.5 times the target; where some tower has a BFR, a second panel below it
// (flashovers) holds the SFFOR with the BFR stacked on it, its top the TFR,
// with the TFR target, on a scale of its own (1.1 times the highest TFR or
// 1.5 times the TFR target), so that a BFR ten times the SFFOR leaves the
// SFFOR's scale alone. Over 64 px from the top to 110 px from the bottom,
// 80 px from the left to 40 px from the right; two panels 28 px apart.
// Every label_step-th tower from the first is named under the lowest
// panel (1, 2, 5, 10, 20, 50, ...: the least that sets the names a widest
// name and 6 px apart), its ticks those names.
struct route_plot_layout {
  bool backflash = false;       // some computed tower has a BFR: two panels
  chart_frame shielding{};      // SFR and SFFOR
  chart_frame flashovers{};     // SFFOR + BFR (with backflash)
  std::size_t label_step = 1;
  double bar = 1.0;             // px, a bar's width: 0.4 of a tower's, at least 1
  // The panel whose x axis names the towers.
  const chart_frame &lowest() const { return backflash ? flashovers : shielding; }
};
route_plot_layout route_plot_layout_of(const std::vector<route_tower> &towers,
                                       const std::vector<tower_figures> &figures, double target,
                                       double tfr_target, int width, int height);

// SFFOR and SFR along the route, tower by tower, with the target; where
// towers have a BFR, below them a panel of SFFOR and BFR stacked, with the
// TFR target, a tower above it marked by a triangle over its bar whatever
// its BFR, one without a TFR hatched over the panel's lower quarter
// (route_plot_layout_of). width x height pixels.
int draw_route(const std::string &path, const std::vector<route_tower> &towers,
               const std::vector<tower_figures> &figures, double target,
               double tfr_target = default_tfr_target, int width = route_plot_width,
               int height = route_plot_height);

}  // namespace egm
