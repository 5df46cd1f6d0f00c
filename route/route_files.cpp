#include "route/route_files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "io/number_text.h"
#include "report/json_text.h"
#include "pictures/chart_frame.h"
#include "pictures/draw_map.h"
#include "pictures/picture.h"
#include "report/study_report.h"
#include "diagnostics/display_name.h"
#include "io/csv.h"
#include "numeric/fnv1a.h"
#include "diagnostics/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace egm {

namespace {

// A CSV cell of a figure: empty when it is not a number.
std::string number(double v) { return std::isnan(v) ? std::string() : number_text(v); }

// text with spaces more indentation after each line break (a JSON text
// holds line breaks only between its elements).
std::string indented(const std::string &text, std::size_t spaces) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') {
      out.append(spaces, ' ');
    }
  }
  return out;
}

// Whether some tower of the route has coordinates.
bool located(const std::vector<route_tower> &towers) {
  return std::any_of(towers.begin(), towers.end(),
                     [](const route_tower &t) { return !std::isnan(t.longitude); });
}

// The columns of the results: those of any tower's cells.
std::string results_header(const std::vector<std::string> &groups, bool placed) {
  tower_figures none;
  none.status.clear();
  std::string text;
  for (const result_cell &c : result_cells(route_tower{}, none, groups, placed)) {
    text += (text.empty() ? "" : ",") + csv_text_cell(c.name);
  }
  return text + "\n";
}

// The case of the line's highest I_m as the JSON gives it: its word
// (exposure_case_words), null when no tower was computed.
nlohmann::ordered_json line_case(const line_summary &s) {
  return s.computed > 0 ? nlohmann::ordered_json(exposure_case_word(line_max_current_end(s)))
                        : nlohmann::ordered_json(nullptr);
}

}  // namespace

void write_results_csv(std::FILE *out, const std::vector<route_tower> &towers,
                       const std::vector<tower_figures> &figures) {
  const std::vector<std::string> groups = route_groups(figures);
  const bool placed = located(towers);
  std::string text = results_header(groups, placed);
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const std::vector<result_cell> cells = result_cells(towers[i], figures[i], groups, placed);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      text += k == 0 ? "" : ",";
      text += cells[k].is_text ? csv_text_cell(cells[k].text) : number(cells[k].number);
    }
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), out);
    text.clear();
  }
}

void write_results_json(std::FILE *out, const std::vector<route_tower> &towers,
                        const std::vector<tower_figures> &figures, const line_summary &s,
                        double target, double tfr_target) {
  // The layout of one JSON text indented by two spaces, written a tower at
  // a time.
  const auto put = [&](const std::string &text) { std::fwrite(text.data(), 1, text.size(), out); };
  nlohmann::ordered_json summary = {
      {"line_length_m", s.length_m}, {"towers_computed", s.computed}, {"towers_failed", s.failed}};
  for (const summary_figure &g : summary_figures) {
    if (g.per_year_key != nullptr) {
      summary[g.per_year_key] = number_or_null((s.*g.in).per_year);
    }
  }
  for (const summary_figure &g : summary_figures) {
    summary[g.key] = number_or_null((s.*g.in).value);
    if (g.in == &line_summary::max_current) {
      summary[max_current_case_key] = line_case(s);
    }
  }
  summary["sffor_target_per_100km_year"] = target;
  summary["tfr_target_per_100km_year"] = tfr_target;
  const std::string head = json_text(summary);
  // A list of tower ids indented under the summary, written id by id.
  const auto put_ids = [&](const std::vector<std::size_t> &at, std::size_t spaces) {
    const std::string inner = ",\n" + std::string(spaces + 2, ' ');
    for (std::size_t k = 0; k < at.size(); ++k) {
      put((k == 0 ? "[" + inner.substr(1) : inner) +
          json_text(nlohmann::ordered_json(byte_text(towers[at[k]].id))));
    }
    put(at.empty() ? "[]" : "\n" + std::string(spaces, ' ') + "]");
  };
  put("{\n  \"summary\": " + indented(head.substr(0, head.size() - 2), 2) +
      ",\n    \"towers_above_target\": ");
  put_ids(s.above_target, 4);
  // Per figure of the summary, the towers it is formed over and those
  // that lack it.
  put(",\n    \"coverage\": {");
  for (std::size_t k = 0; k < sizeof summary_figures / sizeof summary_figures[0]; ++k) {
    const summary_figure &g = summary_figures[k];
    const line_figure &l = s.*g.in;
    nlohmann::ordered_json c = {{"towers", l.towers}, {"length_m", l.length_m}};
    if (*g.lacking != '\0') {
      c["reason"] = g.lacking;
    }
    const std::string text = json_text(c);
    put((k == 0 ? "\n      " : ",\n      ") + json_text(nlohmann::ordered_json(g.key)) + ": " +
        indented(text.substr(0, text.size() - 2), 6) + ",\n        \"lacking\": ");
    put_ids(l.lacking, 8);
    if (g.in == &line_summary::max_current) {
      // The towers lacking it by their case.
      put(",\n        \"shielded\": ");
      put_ids(s.max_current_shielded, 8);
      put(",\n        \"above_grid\": ");
      put_ids(s.max_current_above_grid, 8);
    }
    put("\n      }");
  }
  put("\n    }");
  put(",\n    \"towers_above_tfr_target\": ");
  put_ids(s.above_tfr_target, 4);
  put("\n  },\n  \"towers\": ");
  const bool placed = located(towers);
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const tower_figures &f = figures[i];
    nlohmann::ordered_json row = {{"tower", byte_text(towers[i].id)},
                                  {"line", towers[i].line},
                                  {"status", f.status},
                                  {"study", byte_text(towers[i].study)}};
    if (!towers[i].profile.empty()) {
      row[profile_column] = byte_text(towers[i].profile);
    }
    if (!f.warning.empty()) {
      row["warning"] = f.warning;
    }
    // The coordinates and the overrides, as RESULTS.csv's cells.
    const std::size_t inputs = (placed ? 2 : 0) + override_count;
    const std::vector<result_cell> cells = result_cells(towers[i], f, {}, placed);
    for (std::size_t k = 4; k < 4 + inputs; ++k) {
      row[cells[k].name] = number_or_null(cells[k].number);
    }
    if (f.status == "ok") {
      for (const figure_column &c : figure_columns) {
        if (c.group_before == nullptr) {
          row[c.json_key] = number_or_null(f.*c.number);
          continue;
        }
        if (c.form == figure_form::exposure_case) {
          // As the tower study's JSON: where an I_m is null, and why.
          for (const auto &[key, which] :
               {std::pair{shielded_on_grid_key, exposure_end::shielded_on_grid},
                std::pair{exposed_at_highest_key, exposure_end::beyond_grid}}) {
            nlohmann::ordered_json groups = nlohmann::ordered_json::object();
            for (std::size_t g = 0; g < f.groups.size(); ++g) {
              groups[f.groups[g]] = f.max_current_end[1 + g] == which;
            }
            row[key] = {{"total", f.max_current_end[0] == which}, {"groups", groups}};
          }
          continue;
        }
        const std::vector<double> &v = f.*c.numbers;
        nlohmann::ordered_json groups = nlohmann::ordered_json::object();
        for (std::size_t g = 0; g < f.groups.size(); ++g) {
          groups[f.groups[g]] = number_or_null(v[1 + g]);
        }
        row[c.json_key] = {{"total", number_or_null(v[0])}, {"groups", groups}};
      }
    }
    put((i == 0 ? "[\n    " : ",\n    ") + indented(json_text(row), 4));
  }
  put(towers.empty() ? "[]" : "\n  ]");
  put("\n}\n");
}

namespace {

// A figure of the summary, right-aligned in 14 places: "none" when no
// tower has it.
std::string summary_value(double v) {
  char text[40];
  if (std::isnan(v)) {
    std::snprintf(text, sizeof text, "%14s", "none");
  } else {
    std::snprintf(text, sizeof text, "%14.6g", v);
  }
  return text;
}

// At most this many ids in a list of the summary; the JSON holds them all.
constexpr std::size_t ids_shown = 20;

// ", "-separated ids of the towers at, as name_text, the first ids_shown
// and "and N more".
std::string id_list(const std::vector<route_tower> &towers, const std::vector<std::size_t> &at) {
  std::string text;
  for (std::size_t k = 0; k < at.size() && k < ids_shown; ++k) {
    text += (k == 0 ? "" : ", ") + name_text(towers[at[k]].id);
  }
  if (at.size() > ids_shown) {
    text += " and " + std::to_string(at.size() - ids_shown) + " more";
  }
  return text;
}

// " (over 8 of 12 towers)" when some computed towers lack the figure.
std::string over_towers(const line_figure &l, const line_summary &s) {
  return l.lacking.empty() ? std::string()
                           : " (over " + std::to_string(l.towers) + " of " +
                                 counted(s.computed, "tower", "towers") + ")";
}

// The note under a figure some towers lack: "SFFOR over 8 of 12 towers
// (2.5 of 3.62 km); no insulation given for T01, T03".
// The I_m's by case: "I_m over 9 of 12 towers (2.7 of 3.62 km); shielded at
// every current of the grid for T01, T03; above the grid for T07 (...)".
void put_lacking(std::FILE *out, const std::vector<route_tower> &towers, const line_summary &s,
                 const summary_figure &g) {
  const line_figure &l = s.*g.in;
  if (l.lacking.empty()) {
    return;
  }
  std::string why = std::string(g.lacking) + " for " + id_list(towers, l.lacking);
  if (g.in == &line_summary::max_current &&
      s.max_current_shielded.size() + s.max_current_above_grid.size() == l.lacking.size()) {
    why = s.max_current_shielded.empty()
              ? ""
              : "shielded at every current of the grid for " + id_list(towers, s.max_current_shielded);
    if (!s.max_current_above_grid.empty()) {
      why += (why.empty() ? "" : "; ") + std::string("above the grid for ") +
             id_list(towers, s.max_current_above_grid) +
             " (still exposed at its highest current: the highest I_m is a lower bound)";
    }
  }
  std::fprintf(out, "    %s over %d of %s (%g of %g km); %s\n", g.name, l.towers,
               counted(s.computed, "tower", "towers").c_str(), l.length_m / 1000.0,
               s.length_m / 1000.0, why.c_str());
}

// The line of the highest I_m after its title: the current (kA), with "or
// more (above the grid at T07)" when some tower's I_m lies above its grid;
// "above the grid at T07" when no tower has a current; "shielded at every
// current of the grid" when every computed tower is; "none kA" when no
// tower was computed.
std::string max_current_value(const std::vector<route_tower> &towers, const line_summary &s) {
  const line_figure &l = s.max_current;
  const std::string above = id_list(towers, s.max_current_above_grid);
  if (s.computed == 0 || (l.towers > 0 && s.max_current_above_grid.empty())) {
    return summary_value(l.value) + " kA";
  }
  if (l.towers > 0) {
    return summary_value(l.value) + " kA or more (above the grid at " + above + ")";
  }
  char text[40];
  if (!s.max_current_above_grid.empty()) {
    std::snprintf(text, sizeof text, "%14s", "above the grid");
    return text + (" at " + above);
  }
  std::snprintf(text, sizeof text, "%14s", "shielded");
  return text + std::string(" at every current of the grid");
}

}  // namespace

std::string span_warning(const std::vector<route_tower> &towers,
                         const std::vector<std::size_t> &at) {
  if (at.empty()) {
    return "";
  }
  char span[32];
  std::snprintf(span, sizeof span, "%g m", default_span_m);
  const bool one = at.size() == 1;
  return std::string(one ? "tower " : "towers ") + id_list(towers, at) +
         (one ? " gives no span_m and its study" : " give no span_m and their studies") +
         " no [site] span_m: " + (one ? "it stands" : "each stands") + " for " + span +
         " of the line (the results' span_m)";
}

std::vector<route_position> unwrapped_route(const std::vector<route_tower> &towers) {
  std::vector<route_position> path;
  for (const route_tower &t : towers) {
    if (std::isnan(t.longitude)) {
      continue;
    }
    if (path.empty()) {
      path.push_back({t.longitude, t.latitude});
      continue;
    }
    // The tower's longitude and whole turns, the fewest that bring it
    // within half a turn of the one before (the longitude itself, to the
    // bit, where the route does not cross), a step of half a turn east.
    const double before = path.back().longitude;
    double longitude = t.longitude + 360.0 * std::round((before - t.longitude) / 360.0);
    longitude += longitude - before > 180.0 ? -360.0 : longitude - before <= -180.0 ? 360.0 : 0.0;
    path.push_back({longitude, t.latitude});
  }
  return path;
}

std::vector<std::vector<route_position>> route_lines(const std::vector<route_tower> &towers) {
  const std::vector<route_position> path = unwrapped_route(towers);
  std::vector<std::vector<route_position>> lines;
  if (path.size() < 2) {
    return lines;
  }
  std::vector<route_position> part;
  double turns = 0.0;  // the part's longitudes are the unwrapped ones less 360 turns
  const auto add = [&](double longitude, double latitude) {
    const route_position p{longitude - 360.0 * turns, latitude};
    if (part.empty() || part.back().longitude != p.longitude || part.back().latitude != p.latitude) {
      part.push_back(p);
    }
  };
  add(path[0].longitude, path[0].latitude);
  for (std::size_t k = 1; k < path.size(); ++k) {
    route_position from = path[k - 1];
    const route_position &to = path[k];
    // Each meridian of 180 (east) or -180 (west) of the part's turn that
    // the step passes: the part ends there and the next begins.
    for (;;) {
      const double east = 180.0 + 360.0 * turns, west = -180.0 + 360.0 * turns;
      const double edge = to.longitude > east ? east : to.longitude < west ? west : HUGE_VAL;
      if (edge == HUGE_VAL) {
        break;
      }
      const double latitude =
          from.latitude + (edge - from.longitude) / (to.longitude - from.longitude) *
                              (to.latitude - from.latitude);
      add(edge, latitude);
      if (part.size() >= 2) {
        lines.push_back(part);
      }
      part.clear();
      turns += edge == east ? 1.0 : -1.0;
      add(edge, latitude);
      from = {edge, latitude};
    }
    add(to.longitude, to.latitude);
  }
  if (part.size() >= 2) {
    lines.push_back(part);
  }
  return lines;
}

void write_results_geojson(std::FILE *out, const std::vector<route_tower> &towers,
                           const std::vector<tower_figures> &figures, const line_summary &s,
                           double target, double tfr_target) {
  const auto put = [&](const std::string &text) { std::fwrite(text.data(), 1, text.size(), out); };
  const auto position = [&](double longitude, double latitude) {
    return "[" + json_number_text(longitude) + ", " + json_number_text(latitude) + "]";
  };
  put("{\n  \"type\": \"FeatureCollection\",\n  \"features\": [");
  nlohmann::ordered_json line = {{"feature", "route"},
                                 {"towers", towers.size()},
                                 {"towers_computed", s.computed},
                                 {"line_length_m", s.length_m}};
  for (const summary_figure &g : summary_figures) {
    line[g.key] = number_or_null((s.*g.in).value);
    if (g.in == &line_summary::max_current) {
      line[max_current_case_key] = line_case(s);
    }
  }
  line["sffor_target_per_100km_year"] = target;
  line["tfr_target_per_100km_year"] = tfr_target;
  const std::vector<std::vector<route_position>> lines = route_lines(towers);
  std::string geometry = "null";
  if (!lines.empty()) {
    // One part: a LineString; more: a MultiLineString of them.
    const bool multi = lines.size() > 1;
    const std::string in(multi ? 10 : 8, ' ');
    geometry = std::string("{\n        \"type\": \"") + (multi ? "MultiLineString" : "LineString") +
               "\",\n        \"coordinates\": [";
    for (std::size_t p = 0; p < lines.size(); ++p) {
      if (multi) {
        geometry += (p == 0 ? "\n          [" : ",\n          [");
      }
      for (std::size_t k = 0; k < lines[p].size(); ++k) {
        geometry += (k == 0 ? "\n  " : ",\n  ") + in +
                    position(lines[p][k].longitude, lines[p][k].latitude);
      }
      geometry += multi ? "\n          ]" : "";
    }
    geometry += "\n        ]\n      }";
  }
  put("\n    {\n      \"type\": \"Feature\",\n      \"geometry\": " + geometry +
      ",\n      \"properties\": " + indented(json_text(line), 6) + "\n    }");
  std::vector<bool> above(towers.size(), false), above_tfr(towers.size(), false);
  for (std::size_t i : s.above_target) {
    above[i] = true;
  }
  for (std::size_t i : s.above_tfr_target) {
    above_tfr[i] = true;
  }
  const std::vector<std::string> groups = route_groups(figures);
  const bool with_columns = located(towers);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const route_tower &t = towers[i];
    nlohmann::ordered_json properties = {{"feature", "tower"}, {"line", t.line}};
    for (const result_cell &c : result_cells(t, figures[i], groups, with_columns)) {
      if (c.name == "tower" || c.name == "study") {
        properties[c.name] = byte_text(c.text);
      } else {
        properties[c.name] = !c.is_text                         ? number_or_null(c.number)
                             : c.empty_is_none && c.text.empty() ? nlohmann::ordered_json(nullptr)
                                                                 : nlohmann::ordered_json(c.text);
      }
    }
    properties["above_target"] = above[i];
    properties["above_tfr_target"] = above_tfr[i];
    const std::string point =
        std::isnan(t.longitude)
            ? "null"
            : "{\n        \"type\": \"Point\",\n        \"coordinates\": " +
                  position(t.longitude, t.latitude) + "\n      }";
    const std::string id = !t.id.empty() && ids.insert(t.id).second
                               ? "\n      \"id\": " +
                                     json_text(nlohmann::ordered_json(byte_text(t.id))) + ","
                               : "";
    put(",\n    {\n      \"type\": \"Feature\"," + id + "\n      \"geometry\": " + point +
        ",\n      \"properties\": " + indented(json_text(properties), 6) + "\n    }");
  }
  put("\n  ]\n}\n");
}

void write_summary(std::FILE *out, const std::vector<route_tower> &towers, const line_summary &s,
                   double target, double tfr_target) {
  // The backflashover's lines only when some tower has a BFR.
  const bool backflash = s.bfr.towers > 0;
  const auto shown = [&](const summary_figure &g) {
    return backflash || (g.in != &line_summary::bfr && g.in != &line_summary::tfr);
  };
  std::fprintf(out, "egmshield-line: %s computed, %d failed\n",
               counted(s.computed, "tower", "towers").c_str(), s.failed);
  std::fprintf(out, "  line length                     %14.6g km\n", s.length_m / 1000.0);
  for (const summary_figure &g : summary_figures) {
    if (g.per_year_key != nullptr && shown(g)) {
      std::fprintf(out, "  %-31s %s%s\n", g.per_year_title,
                   summary_value((s.*g.in).per_year).c_str(), over_towers(s.*g.in, s).c_str());
    }
  }
  for (const summary_figure &g : summary_figures) {
    if (!shown(g)) {
      continue;
    }
    if (g.in == &line_summary::max_current) {
      std::fprintf(out, "  %-31s %s", g.title, max_current_value(towers, s).c_str());
    } else {
      std::fprintf(out, "  %-31s %s %s", g.title, summary_value((s.*g.in).value).c_str(), g.unit);
    }
    if (g.in == &line_summary::sffor) {
      std::fprintf(out, " (target %g)", target);
    } else if (g.in == &line_summary::tfr) {
      std::fprintf(out, " (target %g)", tfr_target);
    }
    std::fprintf(out, "\n");
    put_lacking(out, towers, s, g);
  }
  const auto above = [&](const char *title, const std::vector<std::size_t> &at) {
    std::fprintf(out, "  %-31s %14zu%s%s\n", title, at.size(), at.empty() ? "" : ": ",
                 id_list(towers, at).c_str());
  };
  above("towers above the target", s.above_target);
  if (backflash) {
    above("towers above the TFR target", s.above_tfr_target);
  }
}

namespace {

// A text as one journal field: a backslash, tab, line feed and carriage
// return written as \\, \t, \n and \r, so that the field holds none of the
// bytes that end a field or a line.
std::string journal_field(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// The text of a journal field as journal_field wrote it. False when the
// field holds a backslash that starts none of its four escapes.
bool journal_text(const std::string &field, std::string &text) {
  text.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    const char next = i + 1 < field.size() ? field[++i] : '\0';
    const char *const from = "\\tnr";
    const char *const to = "\\\t\n\r";
    const char *at = next == '\0' ? nullptr : std::strchr(from, next);
    if (at == nullptr) {
      return false;
    }
    text += to[at - from];
  }
  return true;
}

}  // namespace

std::string journal_line(std::uint64_t key, const tower_figures &f) {
  std::ostringstream out;
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, key);
  out << hex;
  // Every bit kept: a negative zero too, which number_text shows as 0.
  const auto put = [&](double v) {
    out << "\t" << (v == 0.0 && std::signbit(v) ? std::string("-0") : number_text(v));
  };
  tower_figures numbers = f;
  for (const double *v : record_numbers(numbers)) {
    put(*v);
  }
  out << "\t" << f.groups.size();
  for (const std::string &g : f.groups) {
    out << "\t" << journal_field(g);
  }
  for (const figure_column &c : figure_columns) {
    if (c.group_before == nullptr) {
      continue;
    }
    if (c.form == figure_form::exposure_case) {
      for (const exposure_end e : f.max_current_end) {
        out << "\t" << exposure_case_word(e);
      }
    } else {
      for (const double x : f.*c.numbers) {
        put(x);
      }
    }
  }
  if (!f.warning.empty()) {
    out << "\t" << journal_field(f.warning);
  }
  const std::string body = out.str();
  std::snprintf(hex, sizeof hex, "\t%016" PRIx64 "\n", fnv1a(body.data(), body.size()));
  return body + hex;
}

namespace {

// A number of 16 hexadecimal digits, all of text.
bool hex_key(const std::string &text, std::uint64_t &v) {
  if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return false;
  }
  v = std::strtoull(text.c_str(), nullptr, 16);
  return true;
}

// A double that is all of text: a figure as the journal writes it
// (number_text's shortest decimal, nan) or as its earlier versions did (%a,
// hexadecimal), read back by strtod. The journal is this program's own
// record, not a file a person types: the grammar of io/decimal_number.h,
// which refuses hexadecimal and nan, is not its reader.
bool whole_number(const std::string &text, double &v) {
  char *end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && !std::isspace(static_cast<unsigned char>(text[0]));
}

// Whether the figures can be those of a computation: every input as used
// and every rate finite (the CFO, SFFOR, I_m and the backflashover's
// figures may be no number: not given, no critical current, exposed at the
// highest current, no [backflash]), none below zero where it cannot be, no
// SFFOR above its SFR (the flashovers are some of the failures), no group's
// SFR above the total (a sum of the groups' members among the others, in
// the same order: with no term below zero, rounding keeps it at least any
// group's), and BFR
// and TFR both or neither, the TFR the SFFOR of all phases and the BFR
// added; each I_m's case, when known, "current" exactly where the I_m is a
// number.
bool plausible(const tower_figures &f) {
  const auto finite = [](double v, double low) { return std::isfinite(v) && v >= low; };
  const auto none_or = [](double v, double low) { return std::isnan(v) || (std::isfinite(v) && v >= low); };
  if (!(finite(f.span_m, 0.0) && f.span_m > 0.0) || !finite(f.slope_degrees, -90.0) ||
      !(f.slope_degrees <= 90.0) || !finite(f.ground_flash_density, 0.0) ||
      !none_or(f.cfo_kV, 0.0) || !finite(f.height_offset_m, -HUGE_VAL) ||
      !finite(f.shield_sag_m, 0.0) || !finite(f.phase_sag_m, 0.0) ||
      !none_or(f.footing_ohm, 0.0) || !none_or(f.soil_resistivity_ohm_m, 0.0) ||
      !none_or(f.bfr, 0.0) || !none_or(f.tfr, 0.0) || !none_or(f.backflash_critical_kA, 0.0) ||
      std::isnan(f.bfr) != std::isnan(f.tfr)) {
    return false;
  }
  if (!f.sffor.empty() && !std::isnan(f.bfr) && !(f.tfr == f.sffor[0] + f.bfr)) {
    return false;
  }
  for (std::size_t k = 0; k < f.sfr.size(); ++k) {
    if (!finite(f.sfr[k], 0.0) || !finite(f.rate[k], 0.0) || !none_or(f.sffor[k], 0.0) ||
        !none_or(f.max_current[k], 0.0) || f.sffor[k] > f.sfr[k] ||
        (k > 0 && f.sfr[k] > f.sfr[0])) {
      return false;
    }
    if (!f.max_current_end.empty() &&
        (f.max_current_end[k] == exposure_end::at_current) == std::isnan(f.max_current[k])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool parse_journal_line(const std::string &text, std::uint64_t &key, tower_figures &f,
                        int version) {
  // A field writes a carriage return as \r: one ending the line is CRLF's.
  const std::string line =
      !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
  const std::size_t last = line.rfind('\t');
  std::uint64_t sum = 0;
  if (last == std::string::npos || !hex_key(line.substr(last + 1), sum) ||
      fnv1a(line.data(), last) != sum) {
    return false;  // cut short, or changed since it was written
  }
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t tab; (tab = line.find('\t', at)) < last; at = tab + 1) {
    parts.push_back(line.substr(at, tab - at));
  }
  parts.push_back(line.substr(at, last - at));
  std::uint64_t k = 0;
  tower_figures g;
  std::vector<double *> fixed = record_numbers(g);
  if (version == 3) {
    // Version 3 held the span before the slope and the flash density.
    std::rotate(fixed.begin(), fixed.begin() + 2, fixed.begin() + 3);
  }
  // The figures of the groups: every row of figure_columns with groups (in
  // version 3 the numbers alone, without the I_m's case).
  std::size_t of_groups_count = 0;
  for (const figure_column &c : figure_columns) {
    of_groups_count += c.group_before != nullptr && (version > 3 || c.form == figure_form::number);
  }
  const std::size_t count = fixed.size();
  const std::string &of_groups = parts.size() > 1 + count ? parts[1 + count] : parts[0];
  if (parts.size() < 2 + count + of_groups_count || !hex_key(parts[0], k) ||
      of_groups.find_first_not_of("0123456789") != std::string::npos || of_groups.size() > 6) {
    return false;
  }
  // The key, the fixed fields, the number of groups, the group names, and
  // the figures of all phases and each group.
  const std::size_t groups = std::strtoul(of_groups.c_str(), nullptr, 10);
  const std::size_t fields = 2 + count + groups + of_groups_count * (1 + groups);
  // Then the study's warnings, when it had any.
  if (of_groups.empty() || (parts.size() != fields && parts.size() != fields + 1)) {
    return false;
  }
  for (std::size_t n = 0; n < count; ++n) {
    if (!whole_number(parts[1 + n], *fixed[n])) {
      return false;
    }
  }
  g.groups.resize(groups);
  for (std::size_t m = 0; m < groups; ++m) {
    if (!journal_text(parts[2 + count + m], g.groups[m]) || g.groups[m].empty()) {
      return false;
    }
  }
  std::size_t n = 2 + count + groups;
  for (const figure_column &c : figure_columns) {
    if (c.group_before == nullptr || (version <= 3 && c.form != figure_form::number)) {
      continue;
    }
    if (c.form == figure_form::exposure_case) {
      g.max_current_end.assign(1 + groups, exposure_end::at_current);
      for (exposure_end &e : g.max_current_end) {
        const std::string &word = parts[n++];
        const auto *found = std::find_if(std::begin(exposure_case_words), std::end(exposure_case_words),
                                      [&](const char *w) { return word == w; });
        if (found == std::end(exposure_case_words)) {
          return false;
        }
        e = static_cast<exposure_end>(found - std::begin(exposure_case_words));
      }
      continue;
    }
    std::vector<double> &v = g.*c.numbers;
    v.assign(1 + groups, 0.0);
    for (double &x : v) {
      if (!whole_number(parts[n++], x)) {
        return false;
      }
    }
  }
  if (version <= 3 && std::all_of(g.max_current.begin(), g.max_current.end(),
                                  [](double im) { return !std::isnan(im); })) {
    // Every I_m a current: its case is known.
    g.max_current_end.assign(1 + groups, exposure_end::at_current);
  }
  if (n < parts.size() && !journal_text(parts[n], g.warning)) {
    return false;
  }
  if (!plausible(g)) {
    return false;
  }
  key = k;
  f = g;
  return true;
}

namespace {

// A figure a tower lacks, in place of its bar: the box (x, y, w, h) in
// pixels outlined in grey and hatched, so that it reads as no value rather
// than as zero.
void draw_hatched(cairo_t *cr, double x, double y, double w, double h) {
  cairo_save(cr);
  set_colour(cr, {0.45, 0.45, 0.45});
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, x + 0.5, y + 0.5, std::max(w - 1.0, 0.0), std::max(h - 1.0, 0.0));
  cairo_stroke_preserve(cr);
  cairo_clip(cr);
  for (double d = -w; d < h; d += 5.0) {
    cairo_move_to(cr, x, y + d + w);
    cairo_line_to(cr, x + w, y + d);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The mark of a tower above the TFR target: a triangle pointing down onto
// (x, y) pixels, 2 half wide and 1.6 half high (10 px wide at most, so
// that the marks of a long route's narrow bars stay apart).
void draw_tfr_mark(cairo_t *cr, double x, double y, double half = 5.0) {
  set_colour(cr, {0.45, 0.20, 0.60});
  cairo_move_to(cr, x - half, y - 1.0 - 1.6 * half);
  cairo_line_to(cr, x + half, y - 1.0 - 1.6 * half);
  cairo_line_to(cr, x, y - 1.0);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The route plot's legend in one row from (x, y): a swatch per kind of bar
// and the target lines, each with its name; the BFR's bars, the mark of a
// tower above the TFR target and the TFR target too when the plot has them
// (backflash).
void draw_route_legend(cairo_t *cr, double x, double y, double target, bool backflash,
                       double tfr_target) {
  char target_text[48], tfr_text[48];
  std::snprintf(target_text, sizeof target_text, backflash ? "SFFOR target %g" : "target %g",
                target);
  std::snprintf(tfr_text, sizeof tfr_text, "TFR target %g", tfr_target);
  enum class mark { bar, dashed, dotted, triangle };
  struct entry {
    rgb colour;
    mark kind;
    const char *text;
  };
  std::vector<entry> entries = {
      {{0.55, 0.70, 0.90}, mark::bar, "SFR"},
      {{0.10, 0.45, 0.20}, mark::bar, backflash ? "SFFOR within" : "SFFOR at or below the target"},
      {{0.84, 0.13, 0.13}, mark::bar, backflash ? "SFFOR above" : "SFFOR above the target"},
  };
  if (backflash) {
    entries.push_back({{0.95, 0.60, 0.15}, mark::bar, "BFR"});
    entries.push_back({{0.45, 0.20, 0.60}, mark::triangle, "TFR above"});
  }
  entries.push_back({{0.0, 0.0, 0.0}, mark::dashed, target_text});
  if (backflash) {
    entries.push_back({{0.45, 0.20, 0.60}, mark::dotted, tfr_text});
  }
  const double gap = backflash ? 20.0 : 28.0;
  for (const entry &e : entries) {
    set_colour(cr, e.colour);
    if (e.kind == mark::bar) {
      cairo_rectangle(cr, x, y - 9.0, 26.0, 10.0);
      cairo_fill(cr);
    } else if (e.kind == mark::triangle) {
      draw_tfr_mark(cr, x + 13.0, y + 1.0);
    } else {
      const double dashes[2] = {8.0, 5.0}, dots[2] = {2.0, 4.0};
      draw_line(cr, x, y - 4.0, x + 26.0, y - 4.0, e.colour, 1.5,
                e.kind == mark::dashed ? dashes : dots, 2);
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    draw_text(cr, x + 32.0, y, e.text, 12.0);
    double end = x, baseline = y;
    cairo_get_current_point(cr, &end, &baseline);  // after the text just shown
    x = end + gap;
  }
}

// The width of the widest of the towers' names at the size the x axis
// writes them (10 px), pixels.
double widest_name(const std::vector<route_tower> &towers, double size) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t *cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  double widest = 0.0;
  for (const route_tower &t : towers) {
    cairo_text_extents_t e{};
    cairo_text_extents(cr, name_text(t.id).c_str(), &e);
    widest = std::max(widest, e.x_advance);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return widest;
}

}  // namespace

route_plot_layout route_plot_layout_of(const std::vector<route_tower> &towers,
                                       const std::vector<tower_figures> &figures, double target,
                                       double tfr_target, int width, int height) {
  route_plot_layout l;
  for (const tower_figures &f : figures) {
    l.backflash = l.backflash || (f.status == "ok" && std::isfinite(f.bfr));
  }
  double shielding_top = target * 1.5, flashover_top = tfr_target * 1.5;
  for (const tower_figures &f : figures) {
    if (f.status != "ok") {
      continue;
    }
    for (double v : {f.sfr[0], f.sffor[0]}) {
      shielding_top = std::isfinite(v) ? std::max(shielding_top, v * 1.1) : shielding_top;
    }
    flashover_top = std::isfinite(f.tfr) ? std::max(flashover_top, f.tfr * 1.1) : flashover_top;
  }
  const double left = 80.0, top = 64.0, right = width - 40.0, bottom = height - 110.0;
  const double gap = 28.0, middle = (top + bottom - gap) / 2.0;
  const double towers_shown = static_cast<double>(std::max<std::size_t>(towers.size(), 1));
  const auto panel = [&](double from, double to, double high, const char *title) {
    chart_frame f{left, from, right, to, {}, {}, {}, "", {}};
    f.x.high = towers_shown;
    f.x.grid = false;
    f.x.label_size = 10.0;
    f.y.high = high;
    f.y.ticks = round_ticks(0.0, high, l.backflash ? 5 : 6);
    f.y.title = title;
    return f;
  };
  if (l.backflash) {
    l.shielding = panel(top, middle, shielding_top, "SFR, SFFOR per 100 km and year");
    l.flashovers = panel(middle + gap, bottom, flashover_top, "SFFOR + BFR per 100 km and year");
    l.shielding.title = "Flashovers along the route, tower by tower";
  } else {
    l.shielding = panel(top, bottom, shielding_top, "per 100 km and year");
    l.shielding.title = "Shielding failures along the route, tower by tower";
  }
  const double per_tower = (right - left) / towers_shown;
  l.bar = std::max(1.0, per_tower * 0.4);
  // The least step of 1, 2, 5 times a power of ten that parts the names by
  // the widest and 6 px.
  // A picture too narrow for any area names the first tower alone.
  const double needed = per_tower > 0.0 ? (widest_name(towers, 10.0) + 6.0) / per_tower : HUGE_VAL;
  for (double magnitude = 1.0; static_cast<double>(l.label_step) < needed && magnitude < 1e18;
       magnitude *= 10.0) {
    for (double m : {1.0, 2.0, 5.0}) {
      l.label_step = static_cast<std::size_t>(m * magnitude);
      if (static_cast<double>(l.label_step) >= needed) {
        break;
      }
    }
  }
  chart_frame &named = l.backflash ? l.flashovers : l.shielding;
  for (std::size_t i = 0; i < towers.size(); i += l.label_step) {
    named.x.ticks.push_back({static_cast<double>(i) + 0.5, name_text(towers[i].id)});
  }
  named.x.title = l.label_step == 1 ? "tower, in route order"
                                    : "tower, in route order (every " +
                                          std::to_string(l.label_step) +
                                          (l.label_step == 2 ? "nd" : "th") + " named)";
  return l;
}

int draw_route(const std::string &path, const std::vector<route_tower> &towers,
               const std::vector<tower_figures> &figures, double target, double tfr_target,
               int width, int height) {
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  cairo_t *cr = pic.cr;
  route_plot_layout l = route_plot_layout_of(towers, figures, target, tfr_target, width, height);
  const chart_frame &up = l.shielding, &down = l.flashovers;
  draw_chart_axes(pic, up);
  if (l.backflash) {
    draw_chart_axes(pic, down);
  }
  const double bar = l.bar;
  bool lacking = false;  // some computed tower has no SFFOR
  bool failed = false;   // some tower was not computed
  bool no_tfr = false;   // some computed tower has no TFR, beside others' BFRs
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const tower_figures &f = figures[i];
    const double x = up.px(static_cast<double>(i) + 0.5);
    if (f.status != "ok") {
      failed = true;
      set_colour(cr, {0.6, 0.6, 0.6});
      for (const chart_frame *c : {&up, &down}) {
        if (c == &up || l.backflash) {
          draw_text(cr, x, c->bottom - 4.0, "x", 11.0, 0.5);
        }
      }
      continue;
    }
    set_colour(cr, {0.55, 0.70, 0.90});
    cairo_rectangle(cr, x - bar, up.py(f.sfr[0]), bar, up.bottom - up.py(f.sfr[0]));
    cairo_fill(cr);
    const rgb sffor_colour = f.sffor[0] > target ? rgb{0.84, 0.13, 0.13} : rgb{0.10, 0.45, 0.20};
    set_colour(cr, sffor_colour);
    if (std::isfinite(f.sffor[0])) {
      cairo_rectangle(cr, x, up.py(f.sffor[0]), bar, up.bottom - up.py(f.sffor[0]));
      cairo_fill(cr);
    } else {
      draw_hatched(cr, x, up.py(f.sfr[0]), bar, up.bottom - up.py(f.sfr[0]));
      lacking = true;
    }
    if (l.backflash && std::isfinite(f.bfr) && std::isfinite(f.tfr)) {
      // The SFFOR, then the BFR stacked on it: the bar's top is the TFR.
      set_colour(cr, sffor_colour);
      cairo_rectangle(cr, x, down.py(f.sffor[0]), bar, down.bottom - down.py(f.sffor[0]));
      cairo_fill(cr);
      set_colour(cr, {0.95, 0.60, 0.15});
      cairo_rectangle(cr, x, down.py(f.tfr), bar, down.py(f.sffor[0]) - down.py(f.tfr));
      cairo_fill(cr);
    } else if (l.backflash) {
      // No TFR: the lower quarter of the panel hatched, never a bar of 0.
      const double h = (down.bottom - down.top) / 4.0;
      draw_hatched(cr, x, down.bottom - h, bar, h);
      no_tfr = true;
    }
    if (l.backflash && f.tfr > tfr_target) {
      draw_tfr_mark(cr, x + bar / 2.0, down.py(f.tfr), std::clamp(bar / 2.0, 1.5, 5.0));
    }
  }
  const double dashes[2] = {8.0, 5.0}, dots[2] = {2.0, 4.0};
  draw_line(cr, up.left, up.py(target), up.right, up.py(target), {0.0, 0.0, 0.0}, 1.5, dashes, 2);
  if (l.backflash) {
    draw_line(cr, down.left, down.py(tfr_target), down.right, down.py(tfr_target),
              {0.45, 0.20, 0.60}, 1.5, dots, 2);
  }
  const std::string marks = std::string(lacking ? "; hatched: no SFFOR (no insulation given)" : "") +
                            (failed ? "; x: not computed (its status in the results)" : "");
  char sub[300];
  if (l.backflash) {
    std::snprintf(sub, sizeof sub, "Above: SFR (blue) and SFFOR (green, red above its target), "
                  "dashed: SFFOR target %g%s", target, marks.c_str());
    l.shielding.subtitle.push_back(sub);
    std::snprintf(sub, sizeof sub, "Below: SFFOR with the BFR on top (orange), its top the TFR; "
                  "dotted: TFR target %g, a triangle over a tower above it%s", tfr_target,
                  no_tfr ? "; hatched: no TFR" : "; per 100 km and year");
    l.shielding.subtitle.push_back(sub);
  } else {
    std::snprintf(sub, sizeof sub, "SFFOR (green, red above the target) and SFR (blue) per 100 km "
                  "and year; dashed: target %g%s", target, marks.c_str());
    l.shielding.subtitle.push_back(sub);
  }
  draw_chart_outline(pic, l.shielding);
  if (l.backflash) {
    draw_chart_outline(pic, down);
  }
  draw_route_legend(cr, up.left, l.lowest().bottom + 76.0, target, l.backflash, tfr_target);
  return picture_close(pic);
}

int draw_route_map(const std::string &path, const std::vector<route_tower> &towers,
                   const std::vector<tower_figures> &figures, double target, double tfr_target,
                   map_figure by, int width, int height) {
  const summary_figure &g = summary_figures[by == map_figure::tfr ? 4 : 1];
  static_assert(summary_figures[1].in == &line_summary::sffor &&
                    summary_figures[4].in == &line_summary::tfr,
                "the map's figures are the summary's SFFOR and TFR");
  const std::vector<route_position> path_of = unwrapped_route(towers);
  std::vector<map_point> points;
  std::size_t placed = 0;
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const bool ok = figures[i].status == "ok";
    const bool at = !std::isnan(towers[i].longitude);
    points.push_back({at ? path_of[placed].longitude : not_given, towers[i].latitude,
                      name_text(towers[i].id), ok ? g.of(figures[i]) : not_given, !ok});
    placed += at ? 1 : 0;
  }
  return draw_map(path, points, by == map_figure::tfr ? tfr_target : target,
                  by == map_figure::tfr ? "Total flashovers (SFFOR + BFR) along the route"
                                        : "Shielding-failure flashovers along the route",
                  g.name, g.lacking, width, height);
}

int journal_version(const std::string &first_line) {
  std::string line = first_line;
  const std::string bom = "\xEF\xBB\xBF";
  if (line.compare(0, bom.size(), bom) == 0) {
    line.erase(0, bom.size());
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  const std::string mark = "egmshield-line journal ";  // then the version
  const std::string digits = line.substr(std::min(line.size(), mark.size()));
  if (line.compare(0, mark.size(), mark) != 0 || digits.empty() || digits.size() > 6 ||
      digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return std::atoi(digits.c_str());
}

int check_journal_target(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    return 0;
  }
  std::string first;
  int err = fd < 0 ? errno : 0;
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char text[64];
    const ssize_t got = ::read(fd, text, sizeof text);
    err = got < 0 ? errno : 0;
    first.assign(text, got > 0 ? static_cast<std::size_t>(got) : 0U);
  }
  if (fd >= 0) {
    ::close(fd);
  }
  if (err != 0) {
    report_error("cannot read %s to tell whether it is a journal of egmshield-line: %s; it is "
                 "never replaced: move it away; nothing is computed or written",
                 display_name(path).c_str(), std::strerror(err));
    return 1;
  }
  if (first.empty()) {
    return 0;  // empty, or no regular file (which check_outputs refuses)
  }
  const std::size_t end = first.find('\n');
  const int version = end == std::string::npos ? 0 : journal_version(first.substr(0, end));
  if (version > journal_version_written) {
    report_error("journal %s is of a later version (egmshield-line journal %d; this program "
                 "writes %d) and is never replaced: run the egmshield-line that wrote it, or "
                 "move it away; nothing is computed or written",
                 display_name(path).c_str(), version, journal_version_written);
    return 1;
  }
  if (version > 0) {
    return 0;
  }
  report_error("%s is no journal of egmshield-line and is never replaced: move it away (or "
               "choose another --out); nothing is computed or written",
               display_name(path).c_str());
  return 1;
}

}  // namespace egm
