/*
 * Turns a route file, one row per tower, into lightning figures for each tower and a summary of
 * the whole line. The text is parsed into rows that carry their own error, so one bad row does not
 * stop the others. For a sound row the named study is read, its ground profile replaced if the row
 * names one, the row's overrides applied and the result checked, and only then analysed. Rows with
 * the same inputs are found by a hash over file contents and overrides and are computed once. The
 * figures stay parallel to the rows, by index, through the result cells and the line summary, and
 * "ok" in the status is what marks them as usable.
 */
#include "route/route_study.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"
#include "io/profile_file.h"
#include "io/read_file.h"
#include "io/same_file.h"
#include "io/study_file.h"
#include "io/csv.h"
#include "io/decimal_number.h"
#include "io/number_text.h"
#include "report/study_report.h"
#include "study/backflash_study.h"
#include "numeric/fnv1a.h"

namespace egm {

namespace {


// The row's ground profile file read into s, in place of the study's
// ground: "" when done (or when the row names none), else the row's error.
std::string use_profile(const route_tower &t, study &s) {
  const bool sloped = !std::isnan(t.overrides.slope_degrees);
  if (t.profile_path.empty()) {
    // Without a profile of its own the row keeps the study's ground, so a slope is refused only
    // where that ground is already a profile.
    return sloped && !s.profile.x.empty()
               ? "slope_degrees: the study's ground profile gives the ground's slope itself"
               : "";
  }
  if (sloped) {
    return std::string("slope_degrees: the ground profile (") + profile_column +
           ") gives the ground's slope itself";
  }
  const std::string at =
      std::string(profile_column) + ": profile file " + display_name(t.profile_path) + ": ";
  std::string error;
  ground_profile p;
  if (!read_profile_file(t.profile_path, p, error)) {
    return at + error;
  }
  // The study is left untouched until the profile has both been read and passed this check, so an
  // error return never leaves it half changed.
  error = profile_range_fault(p);
  if (!error.empty()) {
    return at + error;
  }
  s.profile = p;
  // The profile now carries the slope, so the study's own angle must not be added to it. A slope
  // from the row cannot bring it back later, as that pairing was refused above.
  s.slope_degrees = 0.0;
  return "";
}

// A backflashover fault of the study as the row makes it, in the row's
// words: a span too small for the method by the row's span_m; a conductor
// by its name, not by its place in the study file; a
// phase at or above the lowest shield wire by the row's shield_sag_m (the
// study was read with its shield wires above every phase, and no other
// column lowers them against the phases), with the heights as used.
std::string row_fault(const route_tower &t, const study &used, const study_problem &fault) {
  // A negative index means the fault belongs to no single conductor, so it must be handled before
  // the index is used below.
  if (fault.conductor < 0) {
    // The row's span is the line length it stands for, and the
    // backflashover's span too: one below the span a study may give is
    // the method's fault.
    if (fault.kind == problem_kind::backflash_method && t.overrides.span_m < backflash_span_low_m) {
      return "span_m: " + outside_text(t.overrides.span_m, backflash_span_low_m, span_high_m, false) +
             " as the backflashover's span: " + fault.reason;
    }
    return fault.key + ": " + fault.reason;
  }
  // The index counts within the study as used, so the fault must come from a check of this same
  // study.
  const study_conductor &c = used.conductors[static_cast<std::size_t>(fault.conductor)];
  if (fault.kind == problem_kind::phase_not_below_shields && !std::isnan(t.overrides.shield_sag_m)) {
    // Starting from infinity lets the first shield wire set the value. With shields at 31 m and 28
    // m and a phase at 29 m, the message names 28 m.
    double lowest = HUGE_VAL;
    for (const study_conductor &w : used.conductors) {
      lowest = w.role == conductor_role::shield ? std::fmin(lowest, w.y) : lowest;
    }
    std::ostringstream what;
    what << "shield_sag_m: a sag of " << t.overrides.shield_sag_m
         << " m brings the lowest shield wire to " << lowest << " m, not above conductor "
         << display_name(c.name) << " at " << c.y
         << " m: the backflashover rate ([backflash]) needs the shield wires above every phase";
    return what.str();
  }
  return "conductor " + display_name(c.name) + (fault.field.empty() ? "" : " (" + fault.field + ")") +
         ": " + fault.reason;
}

}  // namespace

// Adds to the parser the two failures it does not report itself: a file that cannot be read and
// one with a header but no rows. On an unreadable file the rows are cleared here, since the parser
// that would clear them is not reached.
bool read_route(const std::string &path, std::vector<route_tower> &towers, std::string &error,
                bool *located) {
  std::string text, reason;
  if (!read_input_file(path, text, reason)) {
    towers.clear();
    error = "cannot be read: " + reason;
    return false;
  }
  if (!read_route_text(text, path, towers, error, located)) {
    return false;
  }
  if (towers.empty()) {
    error = "holds no tower, only its header: it needs one row per tower";
    return false;
  }
  return true;
}

namespace {

// The coordinates of a row from its cells (empty: none), or the row's
// error: both or neither, each a number within its range.
std::string read_coordinates(const std::string &longitude, const std::string &latitude,
                             route_tower &t) {
  // Comparing the two tests for emptiness catches exactly one cell being filled, and the message
  // then names the filled one first.
  if (longitude.empty() != latitude.empty()) {
    return std::string(longitude.empty() ? "latitude" : "longitude") + " given without " +
           (longitude.empty() ? "longitude" : "latitude") + ": a tower is placed by both or neither";
  }
  // The order of this table fixes the order of the values read: longitude at 0, latitude at 1. The
  // cells are held by reference, so they must outlive the loop.
  const struct {
    const char *name;
    const std::string &cell;
    double limit;
  } coordinates[] = {{longitude_column, longitude, 180.0}, {latitude_column, latitude, 90.0}};
  double read[2] = {not_given, not_given};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto &c = coordinates[k];
    double &x = read[k];
    if (c.cell.empty()) {
      continue;
    }
    const std::string why = decimal_number(c.cell, x);
    if (!why.empty()) {
      return std::string(c.name) + ": " + why;
    }
    // Written as a negated comparison so that a NaN fails it too. A longitude of 180 passes and
    // 180.5 does not; for a latitude the limit is 90.
    if (!(std::fabs(x) <= c.limit)) {
      return std::string(c.name) + ": " + outside_text(x, -c.limit, c.limit, false) +
             " (WGS84 degrees)";
    }
  }
  // Both or neither: a row whose coordinates fail has none.
  t.longitude = read[0];
  t.latitude = read[1];
  return "";
}

}  // namespace

// Returns false only for faults of the whole file: bad CSV, no records or a bad header. A fault in
// a row goes into that row's error and the row is still kept, so callers must look at the error
// before using its values.
bool read_route_text(const std::string &text, const std::string &path,
                     std::vector<route_tower> &towers, std::string &error, bool *located) {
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
  int tower_at = -1, study_at = -1, profile_at = -1, longitude_at = -1, latitude_at = -1;
  int override_at[override_count];
  // An index of -1 marks a column the header lacks. The cell lookup below turns it into an empty
  // string, so an absent column and an empty cell act alike.
  std::fill(override_at, override_at + override_count, -1);
  for (std::size_t c = 0; c < header.size(); ++c) {
    const std::string &h = header[c];
    // Searches only the columns before this one, so the second of two equal names is the one
    // reported.
    if (std::find(header.begin(), header.begin() + static_cast<long>(c), h) !=
        header.begin() + static_cast<long>(c)) {
      error = "line 1: the column " + display_name(h) + " appears twice";
      return false;
    }
    bool known = false;
    if (h == "tower") {
      tower_at = static_cast<int>(c);
      known = true;
    } else if (h == "study") {
      study_at = static_cast<int>(c);
      known = true;
    } else if (h == profile_column) {
      profile_at = static_cast<int>(c);
      known = true;
    } else if (h == longitude_column || h == latitude_column) {
      (h == longitude_column ? longitude_at : latitude_at) = static_cast<int>(c);
      known = true;
    }
    for (std::size_t o = 0; o < override_count; ++o) {
      if (h == override_columns[o].name) {
        override_at[o] = static_cast<int>(c);
        known = true;
      }
    }
    if (!known) {
      error = "line 1: unknown column " + display_name(h);
      return false;
    }
  }
  if (tower_at < 0 || study_at < 0) {
    error = "line 1: the header needs the columns tower and study";
    return false;
  }
  if ((longitude_at < 0) != (latitude_at < 0)) {
    error = std::string("line 1: the column ") + (longitude_at < 0 ? "latitude" : "longitude") +
            " needs the column " + (longitude_at < 0 ? "longitude" : "latitude") +
            " beside it (WGS84 degrees)";
    return false;
  }
  // Written only once the header has passed its checks. After an earlier failure the caller's
  // value is unchanged.
  if (located != nullptr) {
    *located = longitude_at >= 0;
  }
  std::map<std::string, long> ids;  // each tower id and the line it first stands on
  for (std::size_t r = 1; r < records.size(); ++r) {
    const csv_record &rec = records[r];
    route_tower t;
    t.line = rec.line;
    // A row shorter than the header reads as if its missing last cells were empty. A longer row is
    // an error, set just below.
    const auto field = [&](int c) {
      return c >= 0 && static_cast<std::size_t>(c) < rec.fields.size()
                 ? rec.fields[static_cast<std::size_t>(c)]
                 : std::string();
    };
    // The cell of a number: spaces and tabs alone give no value, as an
    // empty cell does (the study's value stands).
    const auto number_cell = [&](int c) {
      const std::string v = field(c);
      return v.find_first_not_of(" \t") == std::string::npos ? std::string() : v;
    };
    if (rec.fields.size() > header.size()) {
      t.error = "holds " + std::to_string(rec.fields.size()) + " fields, the header " +
                std::to_string(header.size());
    }
    t.id = field(tower_at);
    t.study = field(study_at);
    // A path that does not start with a slash is taken from the route file's folder. With an empty
    // study cell this leaves the bare folder, so test the study name, not the path, to learn
    // whether one was given.
    t.study_path = !t.study.empty() && t.study[0] == '/' ? t.study : folder_of(path) + t.study;
    if (t.error.empty() && t.study.empty()) {
      t.error = "no study file";
    }
    t.profile = field(profile_at);
    if (!t.profile.empty()) {
      t.profile_path = t.profile[0] == '/' ? t.profile : folder_of(path) + t.profile;
    }
    const auto seen = ids.emplace(t.id, t.line);
    if (t.error.empty() && t.id.empty()) {
      t.error = "no tower id";
    } else if (t.error.empty() && !seen.second) {
      t.error = "tower id " + display_name(t.id) + " is also that of line " +
                std::to_string(seen.first->second);
    }
    // From here each step runs only while the row has no error, so the first fault found is the
    // one kept.
    if (t.error.empty()) {
      t.error = read_coordinates(number_cell(longitude_at), number_cell(latitude_at), t);
    }
    // Stops at the first bad cell. Overrides read before it stay in the row, and result_cells
    // shows them beside the error.
    for (std::size_t o = 0; o < override_count && t.error.empty(); ++o) {
      const std::string v = number_cell(override_at[o]);
      if (v.empty()) {
        continue;
      }
      double x = 0.0;
      const override_column &g = override_columns[o];
      const std::string why = decimal_number(v, x);
      if (!why.empty()) {
        t.error = std::string(g.name) + ": " + why;
      } else if ((g.open ? !(x > g.low) : !(x >= g.low)) || !(x <= g.high)) {
        t.error = std::string(g.name) + ": " + outside_text(x, g.low, g.high, g.open);
      } else {
        t.overrides.*g.given = x;
      }
    }
    towers.push_back(t);
  }
  return true;
}

// Works on its own copy, so the caller's study is unchanged. NaN marks an override the row did not
// give, which keeps the study's value.
study apply_overrides(study s, const route_overrides &o) {
  if (!std::isnan(o.slope_degrees)) {
    s.slope_degrees = o.slope_degrees;
  }
  if (!std::isnan(o.ground_flash_density)) {
    s.ground_flash_density = o.ground_flash_density;
  }
  // The row's value must hold for every conductor, so their own values and the critical currents
  // given with them are cleared; otherwise they would outlast the override.
  if (!std::isnan(o.cfo_kV)) {
    s.cfo_kV = o.cfo_kV;
    for (study_conductor &c : s.conductors) {
      c.cfo_kV = not_given;
      c.shielding_failure_critical_kA = not_given;
    }
  }
  if (!std::isnan(o.span_m)) {
    s.span_m = o.span_m;
  }
  // Without backflash settings in the study these two overrides have nothing to act on and are
  // dropped here; tower_study warns of it.
  if (s.backflash.given) {
    for (const auto &[given, field] : {std::pair{o.footing_ohm, &backflash_settings::footing_ohm},
                                       std::pair{o.soil_resistivity_ohm_m, &backflash_settings::soil_resistivity_ohm_m}}) {
      if (!std::isnan(given)) {
        s.backflash.*field = given;
      }
    }
  }
  for (study_conductor &c : s.conductors) {
    // Objects are not strung on the tower, so neither the height offset nor a sag moves them.
    if (c.role == conductor_role::object) {
      continue;
    }
    if (!std::isnan(o.height_offset_m)) {
      c.y += o.height_offset_m;
    }
    const double sag = c.role == conductor_role::shield ? o.shield_sag_m : o.phase_sag_m;
    if (!std::isnan(sag)) {
      // The mean height of a parabolic span lies two thirds of the sag below its ends. A shield
      // wire at 30 m with an offset of 2 m and a sag of 6 m is used at 30 + 2 - 4 = 28 m.
      c.y -= 2.0 * sag / 3.0;
    }
  }
  return s;
}

// The study's own path comes first, then the files its reading recorded. The outcome of the read
// is ignored, so an unreadable study still gives a list holding at least its own path.
std::vector<std::string> study_files(const std::string &study_path) {
  std::vector<std::string> files{study_path};
  study s;
  {
    message_capture quiet;
    read_study_file(study_path, s);
  }
  files.insert(files.end(), s.files_read.begin(), s.files_read.end());
  return files;
}

// Gives the indices of computed towers whose span comes from neither the row nor the study. The
// figures must be parallel to the towers.
std::vector<std::size_t> towers_without_span(const std::vector<route_tower> &towers,
                                             const std::vector<tower_figures> &figures) {
  std::map<std::string, bool> gives_span;  // by study path
  std::vector<std::size_t> without;
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const route_tower &t = towers[i];
    if (figures[i].status != "ok" || !std::isnan(t.overrides.span_m)) {
      continue;
    }
    // The answer is kept by path, so a study shared by hundreds of rows is read once. A study that
    // no longer reads counts as giving no span.
    if (gives_span.count(t.study_path) == 0) {
      study s;
      message_capture quiet;
      gives_span[t.study_path] = read_study_file(t.study_path, s) == 0 && !std::isnan(s.span_m);
    }
    if (!gives_span[t.study_path]) {
      without.push_back(i);
    }
  }
  return without;
}

// The profile goes last. The order matters, since files_key gives a different hash for the same
// files in another order.
std::vector<std::string> tower_files(const route_tower &t, const std::vector<std::string> &study) {
  std::vector<std::string> files = study;
  if (!t.profile_path.empty()) {
    files.push_back(t.profile_path);
  }
  return files;
}

// Reads the study to find its files. Where many rows share a study, use the other overload with a
// list made once.
std::vector<std::string> tower_files(const route_tower &t) {
  return tower_files(t, study_files(t.study_path));
}

// Hashes contents as well as paths, so editing a file or moving it both change the key. The
// lengths go in ahead of the bytes so that neighbouring strings cannot run together: "ab" then "c"
// differs from "a" then "bc".
std::uint64_t files_key(const std::vector<std::string> &files) {
  std::uint64_t h = fnv1a_basis;
  for (const std::string &path : files) {
    std::string bytes;
    std::string reason;
    // Braced initialisers are evaluated from left to right, so the read has filled the bytes
    // before their size is taken; do not reorder them. The middle value tells an unreadable file
    // from an empty one.
    const std::uint64_t sizes[3] = {path.size(), read_input_file(path, bytes, reason) ? 1U : 0U,
                                    bytes.size()};
    h = fnv1a(sizes, sizeof sizes, h);
    h = fnv1a(path.data(), path.size(), h);
    h = fnv1a(bytes.data(), bytes.size(), h);
  }
  return h;
}

// Covers what the figures depend on in the row: study path, overrides and the hash of the files.
// The tower id, line and coordinates are left out, so towers that differ only in those share one
// computation.
std::uint64_t tower_key(const route_tower &t, std::uint64_t files) {
  const std::uint64_t size = t.study_path.size();
  std::uint64_t h = fnv1a(&size, sizeof size);
  h = fnv1a(t.study_path.data(), t.study_path.size(), h);
  static_assert(sizeof(route_overrides) == override_count * sizeof(double),
                "the key hashes the overrides as doubles in column order");
  // Hashes the raw bytes, so overrides not given take part through the bits of their NaN. Equal
  // numbers with different bits, such as 0.0 and -0.0, give different keys, which costs a second
  // computation but not a wrong match.
  h = fnv1a(&t.overrides, sizeof t.overrides, h);
  if (std::isnan(t.overrides.span_m)) {
    // A row without span_m stands for its study's span (else
    // default_span_m), no longer for 1 m: journals of that rule keyed it
    // without this, and are not reused for it.
    const char source[] = "span_m of the study";
    // The size less one leaves out the terminating null character.
    h = fnv1a(source, sizeof source - 1, h);
  }
  return fnv1a(&files, sizeof files, h);
}

std::string warning_cell(const std::vector<study_problem> &warnings) {
  std::string cell;
  for (const study_problem &w : warnings) {
    cell += (cell.empty() ? "" : "; ") + problem_text(w);
  }
  return cell;
}

// Builds the study a row stands for without analysing it. On false the status holds the reason,
// and the warnings gathered so far remain for the caller to show. On true the status is "ok" and
// the study can be analysed.
bool tower_study(const route_tower &t, study &used, std::string &status,
                 std::vector<study_problem> &warnings, double *seconds) {
  warnings.clear();
  // A warning the row's study as used gives, not the study file.
  const auto row_problem = [&](problem_kind kind, const std::string &key, const std::string &value,
                               const std::string &reason) {
    warnings.push_back({kind, "", 0, key, -1, "", value, reason});
  };
  study s;
  study_problem unread;
  if (read_study_file(t.study_path, s, unread) != 0) {
    status = problem_text(unread);
    return false;
  }
  // The profile must be in place before the overrides are applied and the size is checked, since
  // both then work on the ground that will be used.
  status = use_profile(t, s);
  if (!status.empty()) {
    return false;
  }
  if (!t.profile_path.empty() && s.slope_mode == slope_treatment::vertical) {
    row_problem(problem_kind::setting_not_used, profile_column, t.profile,
                "the study's model.slope_treatment = \"vertical\" is not used: over a ground "
                "profile strokes come from the true vertical");
  }
  used = apply_overrides(s, t.overrides);
  // The study as used is what is estimated: a row's profile or overrides
  // change its work and its memory. Its word on a long run replaces the
  // study file's.
  std::string long_run;
  const std::string too_large = check_study_size(used, long_run, seconds);
  if (!too_large.empty()) {
    status = too_large;
    return false;
  }
  // The study's word on its backflashover is replaced by that of the study
  // as used (a row's footing_ohm gives what the study lacked).
  for (const study_problem &w : s.warnings) {
    if (w.kind != problem_kind::long_run && w.kind != problem_kind::backflash_unavailable) {
      warnings.push_back(w);
    }
  }
  if (!long_run.empty()) {
    row_problem(problem_kind::long_run, "", "", long_run);
  }
  if (!used.backflash.given &&
      !(std::isnan(t.overrides.footing_ohm) && std::isnan(t.overrides.soil_resistivity_ohm_m))) {
    row_problem(problem_kind::setting_not_used, "", "",
                "footing_ohm and soil_resistivity_ohm_m apply to a study with [backflash]; its "
                "study has none: BFR and TFR not available");
  } else if (!backflash_warning(used).empty()) {
    row_problem(problem_kind::backflash_unavailable, "", "", backflash_warning(used));
  }
  // Checked after the overrides, as a sag can bring a wire down to the ground: one at 12 m with a
  // sag of 18 m ends at 12 - 12 = 0 m and is refused over flat ground. The negated test refuses a
  // NaN height as well.
  for (const study_conductor &c : used.conductors) {
    const double ground = used.profile.x.empty() ? 0.0 : profile_height(used.profile, c.x);
    if (!(c.y > ground)) {
      std::ostringstream what;
      what << "conductor " << display_name(c.name) << " would stand at or below the ground";
      if (!used.profile.x.empty()) {
        what << " profile under it (" << ground << " m at x = " << c.x << " m)";
      }
      status = what.str();
      return false;
    }
    // A radius not given passes here; whether a phase needs one is decided by the next check. The
    // height compared is the conductor's y itself, not its clearance over a profile.
    if (!(std::isnan(c.radius_m) || c.radius_m < c.y)) {
      status = "conductor " + display_name(c.name) +
               " would stand lower than its radius (the surge impedance needs r < y)";
      return false;
    }
  }
  // The message blames cfo_kV because that override clears the critical currents, after which a
  // phase may need a radius the study never had to give.
  const int bare = phase_without_radius(used);
  if (bare >= 0) {
    status = "cfo_kV: conductor " +
             display_name(used.conductors[static_cast<std::size_t>(bare)].name) +
             " has no radius: " + radius_needed;
    return false;
  }
  if (const std::optional<study_problem> fault = backflash_problem(used)) {
    status = row_fault(t, used, *fault);
    return false;
  }
  status = "ok";
  return true;
}

// A status other than "ok" means the figures are not filled in and the per-group lists are empty.
// Faults are reported through the status, not by a return code.
tower_figures compute_tower(const route_tower &t, int threads, const std::atomic<bool> *cancel) {
  tower_figures f;
  if (!t.error.empty()) {
    f.status = t.error;
    return f;
  }
  study used;
  std::vector<study_problem> warnings;
  const bool made = tower_study(t, used, f.status, warnings);
  // Set before the outcome is looked at, so a refused tower still shows its warnings.
  f.warning = warning_cell(warnings);
  if (!made) {
    return f;
  }
  const study_result r = analyse_study(used, threads, cancel);
  // An analysis that was cancelled may have stopped partway, so its result is dropped rather than
  // passed on as complete.
  if (cancel != nullptr && cancel->load()) {
    f.status = cancelled_status;
    return f;
  }
  for (const study_problem &w : figure_warnings(used, r)) {
    warnings.push_back(w);
  }
  f.warning = warning_cell(warnings);
  f.groups = used.groups;
  const route_overrides &o = t.overrides;
  // The figures record the values actually used, from the study after overrides, not the row's
  // cells. Offset and sags have no counterpart in the study, so 0 stands for not given.
  f.span_m = span_of(used);
  f.slope_degrees = used.slope_degrees;
  f.ground_flash_density = used.ground_flash_density;
  f.cfo_kV = used.cfo_kV;
  f.height_offset_m = std::isnan(o.height_offset_m) ? 0.0 : o.height_offset_m;
  f.shield_sag_m = std::isnan(o.shield_sag_m) ? 0.0 : o.shield_sag_m;
  f.phase_sag_m = std::isnan(o.phase_sag_m) ? 0.0 : o.phase_sag_m;
  if (used.backflash.given) {
    f.footing_ohm = used.backflash.footing_ohm;
    f.soil_resistivity_ohm_m = used.backflash.soil_resistivity_ohm_m;
  }
  f.bfr = r.backflash.bfr;
  f.tfr = r.backflash.tfr;
  f.backflash_critical_kA = r.backflash.backflash_critical.total;
  // Each list holds the value for all phases at place 0 and group g at place g + 1; with two
  // groups that is places 0, 1 and 2. result_cells relies on this order.
  f.sfr.push_back(r.sfr.total);
  f.sffor.push_back(r.sffor.total);
  f.max_current.push_back(r.max_current.total);
  f.max_current_end.push_back(r.max_current_end.total);
  f.rate.push_back(r.rate[0]);
  for (std::size_t g = 0; g < used.groups.size(); ++g) {
    f.sfr.push_back(r.sfr.group[g]);
    f.sffor.push_back(r.sffor.group[g]);
    f.max_current.push_back(r.max_current.group[g]);
    f.max_current_end.push_back(r.max_current_end.group[g]);
    f.rate.push_back(r.rate[1 + g]);
  }
  return f;
}

// Adds up the estimates for the towers at the given indices without analysing them. Towers in
// error or refused add nothing, and an index listed twice counts twice.
double route_seconds(const std::vector<route_tower> &towers, const std::vector<std::size_t> &which) {
  double seconds = 0.0;
  for (const std::size_t i : which) {
    study used;
    std::string status;
    std::vector<study_problem> warnings;
    double estimated = 0.0;
    if (towers[i].error.empty() && tower_study(towers[i], used, status, warnings, &estimated)) {
      seconds += estimated;
    }
  }
  return seconds;
}

study_file_lists files_of_route(const std::vector<route_tower> &towers) {
  study_file_lists files;
  for (const route_tower &t : towers) {
    // Rows in error are included if they name a study. Every row without an error names one, so
    // distinct_computations can look up its path with at().
    if (!t.study.empty() && files.count(t.study_path) == 0) {
      files[t.study_path] = study_files(t.study_path);
    }
  }
  return files;
}

// Gives each tower the place of its computation, or -1 for a row in error. For towers A, B with
// the inputs of A, a bad row and C, the places are 0, 0, -1, 1 and the first towers are 0 and 3.
route_computations distinct_computations(const std::vector<route_tower> &towers,
                                         const study_file_lists &files) {
  route_computations c;
  std::map<std::uint64_t, int> seen;
  std::map<std::pair<std::string, std::string>, std::uint64_t> files_keys;
  for (std::size_t i = 0; i < towers.size(); ++i) {
    if (!towers[i].error.empty()) {
      c.of_tower.push_back(-1);
      continue;
    }
    const std::string &path = towers[i].study_path;
    // The study's files and the row's profile file, each pair read once.
    const std::pair<std::string, std::string> both{path, towers[i].profile_path};
    if (files_keys.count(both) == 0) {
      files_keys[both] = files_key(tower_files(towers[i], files.at(path)));
    }
    const std::uint64_t key = tower_key(towers[i], files_keys[both]);
    const auto found = seen.find(key);
    if (found != seen.end()) {
      c.of_tower.push_back(found->second);
      continue;
    }
    // The place is the size before the new key is added, so both of these lines must come before
    // the push_back on the keys.
    seen[key] = static_cast<int>(c.key.size());
    c.of_tower.push_back(static_cast<int>(c.key.size()));
    c.key.push_back(key);
    c.first.push_back(i);
  }
  return c;
}

std::vector<tower_figures> compute_route(const std::vector<route_tower> &towers, int threads,
                                         const std::atomic<bool> *cancel) {
  const route_computations c = distinct_computations(towers, files_of_route(towers));
  tower_figures not_started;
  not_started.status = cancelled_status;
  // Every slot starts out as cancelled, so computations the loop never reaches after a cancel
  // report that instead of an empty status.
  std::vector<tower_figures> computed(c.key.size(), not_started);
  for (std::size_t k = 0; k < c.key.size() && !(cancel != nullptr && cancel->load()); ++k) {
    computed[k] = compute_tower(towers[c.first[k]], threads, cancel);
  }
  std::vector<tower_figures> figures(towers.size());
  for (std::size_t i = 0; i < towers.size(); ++i) {
    // A row in error goes through compute_tower only to get its error as status, which returns at
    // once. No cancel flag is passed, and its error is shown even after a cancel.
    figures[i] = c.of_tower[i] < 0 ? compute_tower(towers[i], threads)
                                   : computed[static_cast<std::size_t>(c.of_tower[i])];
  }
  return figures;
}

// Groups keep the order in which the towers first show them. The names are gathered over all
// towers so that rows with different groups can share one set of columns.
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

// Cells are made for every group passed in, whether or not this tower has it. Rows therefore line
// up as long as the same groups and the same located flag are used for all of them.
std::vector<result_cell> result_cells(const route_tower &t, const tower_figures &f,
                                      const std::vector<std::string> &groups, bool located) {
  const bool ok = f.status == "ok";
  std::vector<result_cell> cells = {{"tower", true, t.id, 0.0},
                                    {"status", true, f.status, 0.0},
                                    {"warning", true, f.warning, 0.0},
                                    {"study", true, t.study, 0.0}};
  const auto number = [&](const std::string &name, double v) {
    cells.push_back({name, false, "", v});
  };
  if (located) {
    number(longitude_column, t.longitude);
    number(latitude_column, t.latitude);
  }
  for (const override_column &c : override_columns) {
    // A computed tower shows the values used, including those from its study; any other shows just
    // what the row gave.
    number(c.name, ok ? f.*c.used : t.overrides.*c.given);
  }
  cells.push_back({profile_column, true, t.profile, 0.0});
  // Figure c's value at place k (0 all phases, 1 + the group's), none
  // where the tower was not computed.
  const auto figure = [&](const figure_column &c, const std::string &name, std::size_t k,
                          bool has) {
    if (c.form == figure_form::exposure_case) {
      const bool known = ok && has && k < f.max_current_end.size();
      cells.push_back({name, true, known ? exposure_case_word(f.max_current_end[k]) : "", 0.0, true});
    } else {
      // A figure is held either as a single number or as a list by place. The tests for status and
      // presence come first because the list is read without a bounds check.
      number(name, !ok || !has ? not_given : c.number != nullptr ? f.*c.number : (f.*c.numbers)[k]);
    }
  };
  for (const figure_column &c : figure_columns) {
    figure(c, c.key, 0, true);
  }
  for (const std::string &g : groups) {
    const auto at = std::find(f.groups.begin(), f.groups.end(), g);
    // For a group the tower lacks, this place is one past the end: with groups a and b, a missing
    // c gives 1 + 2 = 3 while the places end at 2. The flag passed below keeps it from being read.
    const std::size_t k = 1 + static_cast<std::size_t>(at - f.groups.begin());
    for (const figure_column &c : figure_columns) {
      if (c.group_before != nullptr) {
        figure(c, group_column(c, g), k, at != f.groups.end());
      }
    }
  }
  return cells;
}

// The column must have a group form, with group_before not null; result_cells tests that before
// calling.
std::string group_column(const figure_column &c, const std::string &group) {
  return c.group_before + group + c.group_after;
}

// Gives pointers into the figures passed in, valid only while that object lives. The order is that
// of the two column tables, so changing a table moves the positions. Figures held as lists are not
// included.
std::vector<double *> record_numbers(tower_figures &f) {
  std::vector<double *> numbers;
  for (const override_column &c : override_columns) {
    numbers.push_back(&(f.*c.used));
  }
  for (const figure_column &c : figure_columns) {
    if (c.number != nullptr) {
      numbers.push_back(&(f.*c.number));
    }
  }
  return numbers;
}

// Combines one figure over the computed towers, either weighted by span or as the highest value.
// Towers whose figure is NaN are listed as lacking and add neither value nor length, so they do
// not pull the average down.
line_figure line_figure_of(const std::vector<tower_figures> &figures,
                           double (*figure)(const tower_figures &), line_measure how) {
  line_figure l;
  double sum = 0.0, highest = -HUGE_VAL;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const tower_figures &f = figures[i];
    if (f.status != "ok") {
      continue;
    }
    const double v = figure(f);
    if (std::isnan(v)) {
      l.lacking.push_back(i);
      continue;
    }
    ++l.towers;
    l.length_m += f.span_m;
    // The figure is a rate per 1e5 m of line, so this is the span's share per year. Spans of 300 m
    // at 2 and 100 m at 6 give 0.006 + 0.006 = 0.012, and 0.012 * 1e5 / 400 = 3 for the line,
    // where a plain mean would give 4.
    sum += v * f.span_m / 1e5;
    highest = std::max(highest, v);
  }
  if (how == line_measure::span_weighted) {
    // With no tower to count, the result is marked as not given instead of a rate of 0, which
    // would read as a perfect line.
    l.per_year = l.towers > 0 ? sum : not_given;
    l.value = l.length_m > 0.0 ? sum * 1e5 / l.length_m : not_given;
  } else {
    l.value = l.towers > 0 ? highest : not_given;
  }
  return l;
}

// Towers and figures must be parallel, as compute_route returns them. The lists hold indices into
// both, and towers not computed are only counted as failed.
line_summary summarise(const std::vector<route_tower> &towers,
                       const std::vector<tower_figures> &figures, double target,
                       double tfr_target) {
  line_summary s;
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const tower_figures &f = figures[i];
    if (f.status != "ok") {
      ++s.failed;
      continue;
    }
    ++s.computed;
    s.length_m += f.span_m;
    if (!f.max_current_end.empty() && f.max_current_end[0] == exposure_end::shielded_on_grid) {
      s.max_current_shielded.push_back(i);
    } else if (!f.max_current_end.empty() && f.max_current_end[0] == exposure_end::beyond_grid) {
      s.max_current_above_grid.push_back(i);
    }
    // A tower exactly at the target is not listed. A NaN compares false, so a tower without the
    // figure is not listed either; line_figure_of reports such towers as lacking.
    if (f.sffor[0] > target) {
      s.above_target.push_back(i);
    }
    if (f.tfr > tfr_target) {
      s.above_tfr_target.push_back(i);
    }
  }
  for (const summary_figure &g : summary_figures) {
    s.*g.in = line_figure_of(figures, g.of, g.how);
  }
  return s;
}

// The order of the tests matters: a single tower with its maximum beyond the grid decides the
// answer for the line, even where other towers have theirs at a known current.
exposure_end line_max_current_end(const line_summary &s) {
  return !s.max_current_above_grid.empty() ? exposure_end::beyond_grid
         : s.max_current.towers > 0        ? exposure_end::at_current
                                           : exposure_end::shielded_on_grid;
}

}  // namespace egm
