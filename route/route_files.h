// What egmshield-line writes: the results table, the JSON, the GeoJSON, the
// journal of finished towers, the route plot and the map.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// The route as an RFC 7946 GeoJSON FeatureCollection, written tower by
// tower to out: first the route, a LineString through the placed towers
// in route order (when two or more are placed) with the line's figures as
// properties ("feature": "route"), then one Point per tower
// ("feature": "tower", its route line, whether it is above the target,
// and RESULTS.csv's cells: numbers as numbers, none as null), its geometry
// null when the row gives no coordinates. Positions are [longitude,
// latitude], WGS84 degrees.
void write_results_geojson(std::FILE *out, const std::vector<route_tower> &towers,
                           const std::vector<tower_figures> &figures, const line_summary &s,
                           double target);

// The towers over their longitude and latitude, coloured by their SFFOR
// against the target, the route through them.
int draw_route_map(const std::string &path, const std::vector<route_tower> &towers,
                   const std::vector<tower_figures> &figures, double target);

// The summary for standard output, the backflashover's lines when some
// tower has a BFR; ids shown as name_text.
void write_summary(std::FILE *out, const std::vector<route_tower> &towers, const line_summary &s,
                   double target, double tfr_target = default_tfr_target);

// One journal line per finished tower: its key, its figures exactly (as
// number_text; journals written before it hold %a, read as well), its
// group names, then its study's warnings when it had any (texts
// with a backslash, tab, line feed and carriage return as \\, \t, \n and
// \r), and a checksum of the line before it (FNV-1a, 16 hexadecimal
// digits), ending in a newline.
std::string journal_line(std::uint64_t key, const tower_figures &f);

// The key and figures of a journal line (its newline left out; a carriage
// return before it, of a journal copied through another system, is left
// out too). False, f and key untouched, when the line fails its checksum
// (cut short, edited), is not of journal_line's form (a name or warning
// with a backslash that starts no escape), or holds a figure no
// computation gives (a negative rate, a rate that is no finite number, an
// SFFOR above its SFR, a group's SFR above the total).
bool parse_journal_line(const std::string &line, std::uint64_t &key, tower_figures &f);

// The version this program writes, in journal_header, and the version N of
// a journal's first line "egmshield-line journal N" (its newline left out),
// read as well after a UTF-8 byte order mark and with a carriage return
// before the newline (a journal copied through another system); 0 when the
// line is no journal header.
inline constexpr int journal_version_written = 3;
int journal_version(const std::string &first_line);

// Journals of version 1 (before checksums) and 2 (before the
// backflashover's figures) are recognised, and not reused.
inline constexpr const char *journal_header = "egmshield-line journal 3";

// Before any work: a file already at the journal's path may be replaced
// only when it is empty or a journal of egmshield-line of this version or
// an earlier one (journal_version); anything else, a link's target among
// them, is never replaced. Returns 0, or 1 after "<path> is no journal of
// egmshield-line ... move it away", "journal <path> is of a later version
// ..." (kept for the program that wrote it), or why it could not be read.
int check_journal_target(const std::string &path);

// SFFOR and SFR along the route, tower by tower, with the target; where
// towers have a BFR, SFFOR and BFR stacked beside the SFR, with the TFR
// target too.
int draw_route(const std::string &path, const std::vector<route_tower> &towers,
               const std::vector<tower_figures> &figures, double target,
               double tfr_target = default_tfr_target);

}  // namespace egm
