#include "route/route_files.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "report/json_text.h"
#include "pictures/picture.h"
#include "report/study_report.h"
#include "diagnostics/display_name.h"
#include "route/route_csv.h"
#include "numeric/fnv1a.h"
#include "diagnostics/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace egm {

namespace {

std::string number(double v) {
  if (std::isnan(v)) {
    return "";
  }
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Every phase group of the route, in order of first appearance.
std::vector<std::string> route_groups(const std::vector<tower_figures> &figures) {
  std::vector<std::string> groups;
  for (const tower_figures &f : figures) {
    for (const std::string &g : f.groups) {
      if (std::find(groups.begin(), groups.end(), g) == groups.end()) {
        groups.push_back(g);
      }
    }
  }
  return groups;
}

// Figure v (0 SFR, 1 SFFOR, 2 I_m, 3 rate) of group g of a tower, NaN when
// the tower has no such group.
double group_figure(const tower_figures &f, const std::string &g, int v) {
  for (std::size_t k = 0; k < f.groups.size(); ++k) {
    if (f.groups[k] == g) {
      const std::vector<double> *all[] = {&f.sfr, &f.sffor, &f.max_current, &f.rate};
      return (*all[v])[1 + k];
    }
  }
  return std::nan("");
}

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

const char *const figure_names[4] = {"sfr_per_100km_year", "sffor_per_100km_year",
                                     "max_shielding_current_kA", "rate"};

}  // namespace

void write_results_csv(std::FILE *out, const std::vector<route_tower> &towers,
                       const std::vector<tower_figures> &figures) {
  const std::vector<std::string> groups = route_groups(figures);
  std::string text = "tower,status,warning,study";
  for (const override_column &c : override_columns) {
    text += std::string(",") + c.name;
  }
  text += ",sfr_per_100km_year,sffor_per_100km_year,max_shielding_current_kA,total_rate";
  for (const std::string &g : groups) {
    for (int v = 0; v < 4; ++v) {
      text += "," + csv_text_cell(v == 3 ? g + "_rate" : std::string(figure_names[v]) + "." + g);
    }
  }
  text += "\n";
  std::fputs(text.c_str(), out);
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const route_tower &t = towers[i];
    const tower_figures &f = figures[i];
    const bool ok = f.status == "ok";
    text = csv_text_cell(t.id) + "," + csv_text_cell(f.status) + "," + csv_text_cell(f.warning) + "," +
           csv_text_cell(t.study);
    for (const override_column &c : override_columns) {
      text += "," + (ok ? number(f.*c.used) : number(t.overrides.*c.given));
    }
    for (const std::vector<double> *v : {&f.sfr, &f.sffor, &f.max_current, &f.rate}) {
      text += "," + (ok ? number((*v)[0]) : std::string());
    }
    for (const std::string &g : groups) {
      for (int v = 0; v < 4; ++v) {
        text += "," + (ok ? number(group_figure(f, g, v)) : std::string());
      }
    }
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), out);
  }
}

void write_results_json(std::FILE *out, const std::vector<route_tower> &towers,
                        const std::vector<tower_figures> &figures, const line_summary &s,
                        double target) {
  // The layout of one JSON text indented by two spaces, written a tower at
  // a time.
  const auto put = [&](const std::string &text) { std::fwrite(text.data(), 1, text.size(), out); };
  const nlohmann::ordered_json summary = {
      {"line_length_m", s.length_m},
      {"towers_computed", s.computed},
      {"towers_failed", s.failed},
      {"shielding_failures_per_year", s.failures_per_year},
      {"flashovers_per_year", number_or_null(s.flashovers_per_year)},
      {"sfr_per_100km_year", s.sfr},
      {"sffor_per_100km_year", number_or_null(s.sffor)},
      {"sffor_target_per_100km_year", target}};
  const std::string head = json_text(summary);
  put("{\n  \"summary\": " + indented(head.substr(0, head.size() - 2), 2) +
      ",\n    \"towers_above_target\": ");
  for (std::size_t k = 0; k < s.above_target.size(); ++k) {
    put((k == 0 ? "[\n      " : ",\n      ") +
        json_text(nlohmann::ordered_json(byte_text(towers[s.above_target[k]].id))));
  }
  put(s.above_target.empty() ? "[]" : "\n    ]");
  put("\n  },\n  \"towers\": ");
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const tower_figures &f = figures[i];
    nlohmann::ordered_json row = {{"tower", byte_text(towers[i].id)},
                                  {"line", towers[i].line},
                                  {"status", f.status},
                                  {"study", byte_text(towers[i].study)}};
    if (!f.warning.empty()) {
      row["warning"] = f.warning;
    }
    if (f.status == "ok") {
      row["span_m"] = f.span_m;
      const std::vector<double> *all[] = {&f.sfr, &f.sffor, &f.max_current, &f.rate};
      for (int v = 0; v < 4; ++v) {
        nlohmann::ordered_json groups = nlohmann::ordered_json::object();
        for (std::size_t g = 0; g < f.groups.size(); ++g) {
          groups[f.groups[g]] = number_or_null((*all[v])[1 + g]);
        }
        row[v == 3 ? "rates" : figure_names[v]] = {{"total", number_or_null((*all[v])[0])},
                                                   {"groups", groups}};
      }
    }
    put((i == 0 ? "[\n    " : ",\n    ") + indented(json_text(row), 4));
  }
  put(towers.empty() ? "[]" : "\n  ]");
  put("\n}\n");
}

void write_summary(std::FILE *out, const std::vector<route_tower> &towers, const line_summary &s,
                   double target) {
  std::fprintf(out, "egmshield-line: %d towers computed, %d failed\n", s.computed, s.failed);
  std::fprintf(out, "  line length                     %14.6g km\n", s.length_m / 1000.0);
  std::fprintf(out, "  shielding failures per year     %14.6g\n", s.failures_per_year);
  std::fprintf(out, "  flashovers per year             %14.6g\n", s.flashovers_per_year);
  std::fprintf(out, "  SFR, span-weighted              %14.6g per 100 km and year\n", s.sfr);
  std::fprintf(out, "  SFFOR, span-weighted            %14.6g per 100 km and year (target %g)\n",
               s.sffor, target);
  std::fprintf(out, "  towers above the target         %14zu", s.above_target.size());
  for (std::size_t k = 0; k < s.above_target.size(); ++k) {
    std::fprintf(out, "%s%s", k == 0 ? ": " : ", ",
                 name_text(towers[s.above_target[k]].id).c_str());
  }
  std::fprintf(out, "\n");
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
  const auto put = [&](double v) {
    char text[40];
    std::snprintf(text, sizeof text, "\t%a", v);
    out << text;
  };
  for (double v : {f.span_m, f.slope_degrees, f.ground_flash_density, f.cfo_kV, f.height_offset_m,
                   f.shield_sag_m, f.phase_sag_m}) {
    put(v);
  }
  out << "\t" << f.groups.size();
  for (const std::string &g : f.groups) {
    out << "\t" << journal_field(g);
  }
  for (const std::vector<double> *v : {&f.sfr, &f.sffor, &f.max_current, &f.rate}) {
    for (double x : *v) {
      put(x);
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

// A double that is all of text.
bool whole_number(const std::string &text, double &v) {
  char *end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && !std::isspace(static_cast<unsigned char>(text[0]));
}

// Whether the figures can be those of a computation: every input as used
// and every rate finite (the CFO, SFFOR and I_m may be no number: not
// given, no critical current, exposed at the highest current), none below
// zero where it cannot be, and no SFFOR above its SFR (the flashovers are
// some of the failures).
bool plausible(const tower_figures &f) {
  const auto finite = [](double v, double low) { return std::isfinite(v) && v >= low; };
  const auto none_or = [](double v, double low) { return std::isnan(v) || (std::isfinite(v) && v >= low); };
  if (!(finite(f.span_m, 0.0) && f.span_m > 0.0) || !finite(f.slope_degrees, -90.0) ||
      !(f.slope_degrees <= 90.0) || !finite(f.ground_flash_density, 0.0) ||
      !none_or(f.cfo_kV, 0.0) || !finite(f.height_offset_m, -HUGE_VAL) ||
      !finite(f.shield_sag_m, 0.0) || !finite(f.phase_sag_m, 0.0)) {
    return false;
  }
  for (std::size_t k = 0; k < f.sfr.size(); ++k) {
    if (!finite(f.sfr[k], 0.0) || !finite(f.rate[k], 0.0) || !none_or(f.sffor[k], 0.0) ||
        !none_or(f.max_current[k], 0.0) || f.sffor[k] > f.sfr[k]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool parse_journal_line(const std::string &line, std::uint64_t &key, tower_figures &f) {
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
  if (parts.size() < 13 || !hex_key(parts[0], k) ||
      parts[8].find_first_not_of("0123456789") != std::string::npos || parts[8].size() > 6) {
    return false;
  }
  // 9 fields, the group names, and 4 figures for all phases and each group.
  const std::size_t groups = std::strtoul(parts[8].c_str(), nullptr, 10);
  // Then the study's warnings, when it had any.
  if (parts[8].empty() || (parts.size() != 13 + 5 * groups && parts.size() != 14 + 5 * groups)) {
    return false;
  }
  tower_figures g;
  double *fixed[] = {&g.span_m, &g.slope_degrees, &g.ground_flash_density, &g.cfo_kV,
                     &g.height_offset_m, &g.shield_sag_m, &g.phase_sag_m};
  for (std::size_t n = 0; n < 7; ++n) {
    if (!whole_number(parts[1 + n], *fixed[n])) {
      return false;
    }
  }
  g.groups.resize(groups);
  for (std::size_t m = 0; m < groups; ++m) {
    if (!journal_text(parts[9 + m], g.groups[m]) || g.groups[m].empty()) {
      return false;
    }
  }
  std::size_t n = 9 + groups;
  for (std::vector<double> *v : {&g.sfr, &g.sffor, &g.max_current, &g.rate}) {
    v->assign(1 + groups, 0.0);
    for (double &x : *v) {
      if (!whole_number(parts[n++], x)) {
        return false;
      }
    }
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

// The route plot's legend in one row from (x, y): a swatch per kind of bar
// and the dashed target line, each with its name.
void draw_route_legend(cairo_t *cr, double x, double y, double target) {
  char target_text[48];
  std::snprintf(target_text, sizeof target_text, "target %g", target);
  const struct {
    rgb colour;
    bool line;
    const char *text;
  } entries[] = {
      {{0.55, 0.70, 0.90}, false, "SFR"},
      {{0.10, 0.45, 0.20}, false, "SFFOR at or below the target"},
      {{0.84, 0.13, 0.13}, false, "SFFOR above the target"},
      {{0.0, 0.0, 0.0}, true, target_text},
  };
  for (const auto &e : entries) {
    set_colour(cr, e.colour);
    if (e.line) {
      const double dashes[2] = {8.0, 5.0};
      cairo_set_dash(cr, dashes, 2, 0.0);
      cairo_set_line_width(cr, 1.5);
      cairo_move_to(cr, x, y - 4.0);
      cairo_line_to(cr, x + 26.0, y - 4.0);
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0.0);
    } else {
      cairo_rectangle(cr, x, y - 9.0, 26.0, 10.0);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    draw_text(cr, x + 32.0, y, e.text, 12.0);
    double end = x, baseline = y;
    cairo_get_current_point(cr, &end, &baseline);  // after the text just shown
    x = end + 28.0;
  }
}

}  // namespace

int draw_route(const std::string &path, const std::vector<route_tower> &towers,
               const std::vector<tower_figures> &figures, double target) {
  const int width = 1200, height = 600;
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  cairo_t *cr = pic.cr;
  const double left = 80, top = 64, right = width - 40.0, bottom = height - 110.0;
  double top_value = target * 1.5;
  for (const tower_figures &f : figures) {
    if (f.status == "ok") {
      for (double v : {f.sfr[0], f.sffor[0]}) {
        top_value = std::isfinite(v) ? std::max(top_value, v * 1.1) : top_value;
      }
    }
  }
  const double n = static_cast<double>(std::max<std::size_t>(towers.size(), 1));
  const auto px = [&](double i) { return left + (i + 0.5) / n * (right - left); };
  const auto py = [&](double v) { return bottom - v / top_value * (bottom - top); };
  cairo_set_line_width(cr, 1.0);
  for (double t : axis_ticks(0.0, top_value, 6)) {
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, left, py(t));
    cairo_line_to(cr, right, py(t));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    draw_text(cr, left - 6.0, py(t) + 4.0, tick_label(t), 11.0, 1.0);
  }
  const double bar = std::max(1.0, (right - left) / n * 0.4);
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const tower_figures &f = figures[i];
    const double x = px(static_cast<double>(i));
    if (f.status != "ok") {
      set_colour(cr, {0.6, 0.6, 0.6});
      draw_text(cr, x, bottom - 4.0, "x", 11.0, 0.5);
      continue;
    }
    set_colour(cr, {0.55, 0.70, 0.90});
    cairo_rectangle(cr, x - bar, py(f.sfr[0]), bar, bottom - py(f.sfr[0]));
    cairo_fill(cr);
    set_colour(cr, f.sffor[0] > target ? rgb{0.84, 0.13, 0.13} : rgb{0.10, 0.45, 0.20});
    if (std::isfinite(f.sffor[0])) {
      cairo_rectangle(cr, x, py(f.sffor[0]), bar, bottom - py(f.sffor[0]));
      cairo_fill(cr);
    }
    if (towers.size() <= 40) {
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      draw_text(cr, x, bottom + 16.0, towers[i].id, 10.0, 0.5);
    }
  }
  const double dashes[2] = {8.0, 5.0};
  cairo_set_dash(cr, dashes, 2, 0.0);
  set_colour(cr, {0.0, 0.0, 0.0});
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, left, py(target));
  cairo_line_to(cr, right, py(target));
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, left, 28.0, "Shielding failures along the route, tower by tower", 17.0);
  char sub[120];
  std::snprintf(sub, sizeof sub, "SFFOR (green, red above the target) and SFR (blue) per 100 km "
                "and year; dashed: target %g", target);
  draw_text(cr, left, 48.0, sub, 11.5);
  draw_text(cr, (left + right) / 2.0, bottom + 40.0, "tower, in route order", 12.0, 0.5);
  draw_text_turned(cr, 24.0, (top + bottom) / 2.0, "per 100 km and year", 12.0, -1.5707963267948966);
  draw_route_legend(cr, left, bottom + 76.0, target);
  return picture_close(pic);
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
  const std::string mark = "egmshield-line journal ";  // then the version
  std::size_t end = mark.size();
  while (end < first.size() && std::isdigit(static_cast<unsigned char>(first[end])) != 0) {
    ++end;
  }
  if (first.compare(0, mark.size(), mark) == 0 && end > mark.size() && end < first.size() &&
      first[end] == '\n') {
    return 0;
  }
  report_error("%s is no journal of egmshield-line and is never replaced: move it away (or "
               "choose another --out); nothing is computed or written",
               display_name(path).c_str());
  return 1;
}

}  // namespace egm
