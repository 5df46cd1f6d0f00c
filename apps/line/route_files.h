// What egmshield-line writes: the results table, the JSON, the journal of
// finished towers, and the route plot.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "line/line_study.h"

namespace egm {

// RESULTS.csv: one row per tower in route order, the inputs as used and the
// figures, numbers with all their digits (empty for none), text cells made
// harmless for a spreadsheet. Written row by row to out.
void write_results_csv(std::FILE *out, const std::vector<route_tower> &towers,
                       const std::vector<tower_figures> &figures);

// The JSON: the summary, then one object per tower in route order, written
// tower by tower to out.
void write_results_json(std::FILE *out, const std::vector<route_tower> &towers,
                        const std::vector<tower_figures> &figures, const line_summary &s,
                        double target);

// The summary for standard output; ids shown as terminal_text.
void write_summary(std::FILE *out, const std::vector<route_tower> &towers, const line_summary &s,
                   double target);

// One journal line per finished tower: its key and its figures, exactly,
// then its study's warnings when it had any.
std::string journal_line(std::uint64_t key, const tower_figures &f);
bool parse_journal_line(const std::string &line, std::uint64_t &key, tower_figures &f);
inline constexpr const char *journal_header = "egmshield-line journal 1";

// SFFOR and SFR along the route, tower by tower, with the target.
int draw_route(const std::string &path, const std::vector<route_tower> &towers,
               const std::vector<tower_figures> &figures, double target);

}  // namespace egm
