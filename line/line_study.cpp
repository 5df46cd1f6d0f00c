/*
 * Turns a route table into lightning figures for a whole line, one tower at a time. A broken
 * header fails the whole read, but a bad row does not: its fault is stored in the tower's error,
 * compute_tower passes that on as the status without analysing, and summarise counts the tower as
 * failed. For a good row the study is loaded, the row's overrides are laid over it and the result
 * is analysed. Overrides travel as a plain array in which position alone gives the meaning, so the
 * range table, apply_overrides and compute_tower must keep the same order.
 */
#include "line/line_study.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "diagnostics/messages.h"
#include "io/same_file.h"
#include "io/study_file.h"
#include "line/route_csv.h"

namespace egm {

namespace {

// Each override's range: the value must lie in [low, high] (above low when
// open).
struct range {
  double low, high;
  bool open;
};
// Indexed like override_columns and the overrides array, so a new column needs its entry at the
// same position in each. The two open entries, span and CFO, refuse 0 itself.
const range override_ranges[override_count] = {
    {-89.0, 89.0, false}, {0.0, 1000.0, false}, {0.0, 1e7, true}, {0.0, 1e5, true},
    {-100.0, 100.0, false}, {0.0, 100.0, false}, {0.0, 100.0, false}};


bool read_bytes(const std::string &path, std::string &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void fnv(std::uint64_t &h, const void *data, std::size_t size) {
  const auto *p = static_cast<const unsigned char *>(data);
  for (std::size_t i = 0; i < size; ++i) {
    // The product wraps modulo 2^64, which unsigned arithmetic defines, so the hash needs no
    // overflow check.
    h = (h ^ p[i]) * 1099511628211ULL;
  }
}

}  // namespace

bool read_route(const std::string &path, std::vector<route_tower> &towers, std::string &error) {
  std::string text;
  if (!read_bytes(path, text)) {
    towers.clear();
    error = std::string("cannot read route file: ") + std::strerror(errno);
    return false;
  }
  return read_route_text(text, path, towers, error);
}

bool read_route_text(const std::string &text, const std::string &path,
                     std::vector<route_tower> &towers, std::string &error) {
  towers.clear();
  std::vector<csv_record> records;
  if (!parse_csv(text, records, error)) {
    return false;
  }
  if (records.empty()) {
    error = "the route file is empty: it needs a header row and one row per tower";
    return false;
  }
  const std::vector<std::string> &header = records[0].fields;
  int tower_at = -1, study_at = -1;
  int override_at[override_count];
  std::fill(override_at, override_at + override_count, -1);
  for (std::size_t c = 0; c < header.size(); ++c) {
    const std::string &h = header[c];
    bool known = false;
    if (h == "tower") {
      tower_at = static_cast<int>(c);
      known = true;
    } else if (h == "study") {
      study_at = static_cast<int>(c);
      known = true;
    }
    for (std::size_t o = 0; o < override_count; ++o) {
      if (h == override_columns[o]) {
        override_at[o] = static_cast<int>(c);
        known = true;
      }
    }
    // A misspelt override column stops the read here; otherwise its values would be dropped and
    // the towers computed without them.
    if (!known) {
      error = "line 1: unknown column \"" + h + "\"";
      return false;
    }
  }
  if (tower_at < 0 || study_at < 0) {
    error = "line 1: the header needs the columns tower and study";
    return false;
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    const csv_record &rec = records[r];
    route_tower t;
    t.line = rec.line;
    std::fill(t.overrides, t.overrides + override_count, not_given);
    // An absent column (-1) and a row shorter than the header both read as an empty string, which
    // below means "no override", or "no study file" for the study column.
    const auto field = [&](int c) {
      return c >= 0 && static_cast<std::size_t>(c) < rec.fields.size()
                 ? rec.fields[static_cast<std::size_t>(c)]
                 : std::string();
    };
    if (rec.fields.size() > header.size()) {
      t.error = "holds " + std::to_string(rec.fields.size()) + " fields, the header " +
                std::to_string(header.size());
    }
    t.id = field(tower_at);
    t.study = field(study_at);
    // A relative study name is taken from the route file's folder, not from the working directory.
    t.study_path = !t.study.empty() && t.study[0] == '/' ? t.study : folder_of(path) + t.study;
    if (t.error.empty() && t.study.empty()) {
      t.error = "no study file";
    }
    // The loop ends at the first fault, so a tower reports one error and its later overrides stay
    // not_given.
    for (std::size_t o = 0; o < override_count && t.error.empty(); ++o) {
      const std::string v = field(override_at[o]);
      if (v.empty()) {
        continue;
      }
      char *end = nullptr;
      const double x = std::strtod(v.c_str(), &end);
      const range &g = override_ranges[o];
      // Refuses text without a number, trailing characters such as "12m", and inf, nan or an
      // overflowing "1e999", all of which strtod would otherwise let through.
      if (end == v.c_str() || *end != '\0' || !std::isfinite(x)) {
        t.error = std::string(override_columns[o]) + ": \"" + v + "\" is not a number";
      } else if ((g.open ? !(x > g.low) : !(x >= g.low)) || !(x <= g.high)) {
        std::ostringstream what;
        what << override_columns[o] << ": " << x << " is outside " << (g.open ? "(" : "[")
             << g.low << ", " << g.high << "]";
        t.error = what.str();
      } else {
        t.overrides[o] = x;
      }
    }
    // Faulty rows are kept too, so the towers stay in step with the file and with the figures that
    // summarise pairs by index.
    towers.push_back(t);
  }
  return true;
}

study apply_overrides(study s, const double *o) {
  if (!std::isnan(o[0])) {
    s.slope_degrees = o[0];
  }
  if (!std::isnan(o[1])) {
    s.ground_flash_density = o[1];
  }
  if (!std::isnan(o[3])) {
    s.cfo_kV = o[3];
    // A conductor's own CFO or critical current is cleared so that it does not stand beside the
    // study-wide value the row has just set.
    for (study_conductor &c : s.conductors) {
      c.cfo_kV = not_given;
      c.critical_current_kA = not_given;
    }
  }
  for (study_conductor &c : s.conductors) {
    if (!std::isnan(o[4])) {
      c.y += o[4];
    }
    const double sag = c.role == conductor_role::shield ? o[5] : o[6];
    if (!std::isnan(sag)) {
      // A parabolic span's mean height lies two thirds of the sag below its ends. A conductor at
      // 30 m with an offset of 2 m and a sag of 6 m ends at 30 + 2 - 4 = 28 m.
      c.y -= 2.0 * sag / 3.0;
    }
  }
  return s;
}

// The key covers the study's contents as well as its path, so editing the study changes the key
// though the row stays the same. The tower's id and line are left out: rows with equal studies and
// overrides share a key.
std::uint64_t tower_key(const route_tower &t, const std::string &study_bytes) {
  std::uint64_t h = 1469598103934665603ULL;
  fnv(h, t.study_path.data(), t.study_path.size());
  fnv(h, t.overrides, sizeof t.overrides);
  fnv(h, study_bytes.data(), study_bytes.size());
  return h;
}

// An unreadable file and an empty one give the same result here.
std::string file_bytes(const std::string &path) {
  std::string bytes;
  return read_bytes(path, bytes) ? bytes : std::string();
}

tower_figures compute_tower(const route_tower &t, int threads, const std::atomic<bool> *cancel) {
  tower_figures f;
  if (!t.error.empty()) {
    f.status = t.error;
    return f;
  }
  study s;
  {
    // Captures the reader's messages so that their first line can become this tower's status; the
    // inner block ends the capture before the analysis starts.
    message_capture messages;
    if (read_study_file(t.study_path, s) != 0) {
      f.status = messages.text().substr(0, messages.text().find('\n'));
      return f;
    }
  }
  const study used = apply_overrides(s, t.overrides);
  for (const study_conductor &c : used.conductors) {
    // Tested after the overrides, since sag can bring down a conductor that was valid in the
    // study: 10 m with a sag of 15 m gives 0 and is refused.
    if (!(c.y > 0.0)) {
      f.status = "conductor " + c.name + " would stand at or below the ground";
      return f;
    }
  }
  const study_result r = analyse_study(used, threads, cancel);
  f.groups = used.groups;
  // Without a span a tower counts as 1 m, so a route with no spans at all weights its towers
  // equally.
  f.span_m = std::isnan(t.overrides[2]) ? 1.0 : t.overrides[2];
  f.slope_degrees = used.slope_degrees;
  f.ground_flash_density = used.ground_flash_density;
  f.cfo_kV = used.cfo_kV;
  f.height_offset_m = std::isnan(t.overrides[4]) ? 0.0 : t.overrides[4];
  f.shield_sag_m = std::isnan(t.overrides[5]) ? 0.0 : t.overrides[5];
  f.phase_sag_m = std::isnan(t.overrides[6]) ? 0.0 : t.overrides[6];
  // Element 0 of each list is the total and element 1 + g is group g; summarise relies on the
  // total coming first.
  f.sfr.push_back(r.sfr.total);
  f.sffor.push_back(r.sffor.total);
  f.max_current.push_back(r.max_current.total);
  f.rate.push_back(r.rate[0]);
  for (std::size_t g = 0; g < used.groups.size(); ++g) {
    f.sfr.push_back(r.sfr.group[g]);
    f.sffor.push_back(r.sffor.group[g]);
    f.max_current.push_back(r.max_current.group[g]);
    f.rate.push_back(r.rate[1 + g]);
  }
  return f;
}

line_summary summarise(const std::vector<route_tower> &towers,
                       const std::vector<tower_figures> &figures, double target) {
  line_summary s;
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const tower_figures &f = figures[i];
    // Must come before the lists are read: a tower that failed in compute_tower has empty ones.
    if (f.status != "ok") {
      ++s.failed;
      continue;
    }
    ++s.computed;
    s.length_m += f.span_m;
    s.failures_per_year += f.sfr[0] * f.span_m / 1e5;
    s.flashovers_per_year += f.sffor[0] * f.span_m / 1e5;
    if (f.sffor[0] > target) {
      s.above_target.push_back(i);
    }
  }
  if (s.length_m > 0.0) {
    // The line's rate is the mean weighted by span. Rates of 0.2 over 300 m and 0.5 over 100 m add
    // up to 0.0011 a year, which over 400 m is 0.275 per 100 km and year.
    s.sfr = s.failures_per_year * 1e5 / s.length_m;
    s.sffor = s.flashovers_per_year * 1e5 / s.length_m;
  }
  return s;
}

}  // namespace egm
