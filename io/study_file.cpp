#include "io/study_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "diagnostics/display_name.h"
#include "fourteen_conductor/fourteen_conductor_study.h"
#include "diagnostics/messages.h"
#include "io/read_file.h"
#include "io/same_file.h"
#include "geometry/circle_set.h"
#include "fourteen_conductor/tower.h"
#include "study/analyse_study.h"

namespace egm {

namespace {

// A study file's fault: where, which key, what.
struct study_error {
  long line;
  std::string key;
  std::string what;
};

long line_of(const toml::node &n) { return static_cast<long>(n.source().begin.line); }

[[noreturn]] void fail(const toml::node &n, const std::string &key, const std::string &what) {
  throw study_error{line_of(n), key, what};
}

// The keys of a table must all be known.
void only_keys(const toml::table &t, const std::string &where, std::set<std::string> known) {
  for (const auto &[k, v] : t) {
    if (known.count(std::string(k.str())) == 0) {
      const std::string key = display_key(std::string(k.str()));
      fail(v, where.empty() ? key : where + "." + key, "unknown key");
    }
  }
}

const toml::table *table_at(const toml::table &root, const char *name) {
  const toml::node *n = root.get(name);
  if (n == nullptr) {
    return nullptr;
  }
  if (!n->is_table()) {
    fail(*n, name, "must be a table");
  }
  return n->as_table();
}

// A number (integer or float) within [low, high] (or (low, high) when open).
double number(const toml::node &n, const std::string &key, double low, double high,
              bool open_low = false) {
  double v = 0.0;
  if (const auto *i = n.as_integer()) {
    v = static_cast<double>(i->get());
  } else if (const auto *f = n.as_floating_point()) {
    v = f->get();
  } else {
    fail(n, key, "must be a number");
  }
  if (!std::isfinite(v) || (open_low ? !(v > low) : !(v >= low)) || !(v <= high)) {
    std::ostringstream what;
    what << v << " is outside " << (open_low ? "(" : "[") << low << ", " << high << "]";
    fail(n, key, what.str());
  }
  return v;
}

double number_in(const toml::table &t, const std::string &where, const char *key, double fallback,
                 double low, double high, bool open_low = false) {
  const toml::node *n = t.get(key);
  return n == nullptr ? fallback : number(*n, where + "." + key, low, high, open_low);
}

std::string text(const toml::node &n, const std::string &key) {
  const auto *s = n.as_string();
  if (s == nullptr) {
    fail(n, key, "must be a string");
  }
  return s->get();
}

power_law law(const toml::node &n, const std::string &key) {
  const toml::array *a = n.as_array();
  if (a == nullptr || a->size() != 2) {
    fail(n, key, "must be [A, b] (r = A I^b, m and kA)");
  }
  return {number(*a->get(0), key + "[0]", 0.0, 1e6, true), number(*a->get(1), key + "[1]", 0.0, 5.0, true)};
}

// Why a phase group cannot bear this name, nullptr when it can: the
// results name each group's figures after it, beside figures of their own
// ("total_rate", "share_all_phases", the exposure of "conductor <name>").
const char *reserved_group(const std::string &name) {
  static const char *const why =
      "the names \"total\", \"all_phases\" and those starting \"conductor \" are the "
      "results' own";
  if (name == "total" || name == "all_phases" || name.rfind("conductor ", 0) == 0) {
    return why;
  }
  return nullptr;
}

// The 28 numbers of a geometry file within the ranges of conductors in a
// study: each position in [-1e5, 1e5] m, each height in (0, 1e4] m.
void check_geometry(const run_inputs &in, const toml::node &at, const std::string &file) {
  for (int k = 1; k <= conductor_count; ++k) {
    const double x = position_of(in.xy, k);
    const double y = height_of(in.xy, k);
    const bool x_ok = x >= -1e5 && x <= 1e5;
    const bool y_ok = y > 0.0 && y <= 1e4;
    if (!x_ok || !y_ok) {
      std::ostringstream what;
      what << display_name(file) << ": value " << (x_ok ? conductor_count + k : k) << ", the "
           << (x_ok ? "height" : "position") << " of conductor " << k << ", "
           << (x_ok ? y : x) << " is outside " << (x_ok ? "(0, 10000]" : "[-100000, 100000]")
           << " m";
      fail(at, "tower.geometry_file", what.str());
    }
  }
}

void read_conductors(const toml::array &list, const toml::node &at, study &s) {
  if (list.empty() || list.size() > static_cast<std::size_t>(max_conductors)) {
    fail(at, "tower.conductors", "must hold 1 to 64 conductors");
  }
  std::set<std::string> names;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string key = "tower.conductors[" + std::to_string(k) + "]";
    const toml::table *c = list.get(k)->as_table();
    if (c == nullptr) {
      fail(*list.get(k), key, "must be a table { name, role, x, y, ... }");
    }
    only_keys(*c, key, {"name", "role", "group", "x", "y", "radius", "critical_current_kA", "cfo_kV"});
    study_conductor d;
    d.name = c->get("name") ? text(*c->get("name"), key + ".name") : std::to_string(k + 1);
    if (!names.insert(d.name).second) {
      fail(*list.get(k), key + ".name", display_name(d.name) + " names two conductors");
    }
    const toml::node *role = c->get("role");
    if (role == nullptr) {
      fail(*list.get(k), key + ".role", "missing (\"shield\" or \"phase\")");
    }
    const std::string r = text(*role, key + ".role");
    if (r != "shield" && r != "phase") {
      fail(*role, key + ".role", "must be \"shield\" or \"phase\", not " + display_name(r));
    }
    d.role = r == "shield" ? conductor_role::shield : conductor_role::phase;
    for (const char *coordinate : {"x", "y"}) {
      if (c->get(coordinate) == nullptr) {
        fail(*list.get(k), key + "." + coordinate, "missing (m)");
      }
    }
    d.x = number(*c->get("x"), key + ".x", -1e5, 1e5);
    d.y = number(*c->get("y"), key + ".y", 0.0, 1e4, true);
    if (const toml::node *g = c->get("group")) {
      if (d.role == conductor_role::shield) {
        fail(*g, key + ".group", "a shield wire belongs to no phase group");
      }
      d.group = text(*g, key + ".group");
      if (const char *taken = reserved_group(d.group)) {
        fail(*g, key + ".group", display_name(d.group) + " cannot name a phase group: " + taken);
      }
    } else if (d.role == conductor_role::phase) {
      d.group = "phases";
    }
    d.radius_m = number_in(*c, key, "radius", not_given, 0.0, 1.0, true);
    if (!(std::isnan(d.radius_m) || d.radius_m < d.y)) {
      std::ostringstream what;
      what << d.radius_m << " m is not below the conductor's height " << d.y
           << " m (the surge impedance 60 ln(2 y / r) needs r < y)";
      fail(*c->get("radius"), key + ".radius", what.str());
    }
    d.critical_current_kA = number_in(*c, key, "critical_current_kA", not_given, 0.0, 1e4, true);
    d.cfo_kV = number_in(*c, key, "cfo_kV", not_given, 0.0, 1e5, true);
    s.conductors.push_back(d);
  }
}

void read_model(const toml::table &m, study &s) {
  only_keys(m, "model", {"striking_distance", "beta_coefficient", "beta_height", "angles",
                         "slope_treatment", "construction", "spacing_m"});
  if (const toml::node *d = m.get("striking_distance")) {
    if (d->is_table()) {
      const toml::table &t = *d->as_table();
      only_keys(t, "model.striking_distance", {"shield", "phase", "ground", "ground_factor"});
      for (const char *k : {"shield", "phase"}) {
        if (t.get(k) == nullptr) {
          fail(*d, std::string("model.striking_distance.") + k, "missing [A, b]");
        }
      }
      if ((t.get("ground") == nullptr) == (t.get("ground_factor") == nullptr)) {
        fail(*d, "model.striking_distance", "needs one of ground = [A, b] or ground_factor");
      }
      s.distances.kind = distance_kind::table;
      s.distances.shield = law(*t.get("shield"), "model.striking_distance.shield");
      s.distances.phase = law(*t.get("phase"), "model.striking_distance.phase");
      if (t.get("ground") != nullptr) {
        s.distances.ground = law(*t.get("ground"), "model.striking_distance.ground");
      } else {
        s.distances.ground_factor =
            number(*t.get("ground_factor"), "model.striking_distance.ground_factor", 0.0, 2.0, true);
      }
    } else {
      std::string name = text(*d, "model.striking_distance");
      if (name == "specified") {
        name = distance_kind_name(distance_kind::egmshield);  // the key's former name
      }
      const distance_model_entry *e = distance_model_named(name);
      if (e == nullptr || e->kind == distance_kind::table) {
        fail(*d, "model.striking_distance", "unknown model " + display_name(name));
      }
      s.distances.kind = e->kind;
    }
  }
  for (const char *k : {"beta_coefficient", "beta_height"}) {
    if (m.get(k) != nullptr && s.distances.kind != distance_kind::ieee_1243) {
      fail(*m.get(k), std::string("model.") + k, "applies to striking_distance = \"ieee-1243\" only");
    }
  }
  s.distances.beta_coefficient = number_in(m, "model", "beta_coefficient", 0.168, 0.0, 1.0, true);
  if (const toml::node *h = m.get("beta_height")) {
    const std::string v = text(*h, "model.beta_height");
    if (v != "phase" && v != "shield") {
      fail(*h, "model.beta_height", "must be \"phase\" or \"shield\"");
    }
    s.distances.beta_from_shield = v == "shield";
  }
  if (const toml::node *a = m.get("angles")) {
    if (a->is_table()) {
      const toml::table &t = *a->as_table();
      only_keys(t, "model.angles", {"cos_power", "step_degrees"});
      s.angles.kind = angle_kind::cos_power;
      s.angles.cos_power = number_in(t, "model.angles", "cos_power", 3.0, 0.0, 30.0);
      s.angles.step_degrees = number_in(t, "model.angles", "step_degrees", 1.0, 0.0, 45.0, true);
    } else {
      const std::string v = text(*a, "model.angles");
      if (v != "egmshield" && v != "specified" && v != "vertical") {
        fail(*a, "model.angles", "must be \"egmshield\", \"vertical\" or { cos_power, step_degrees }");
      }
      s.angles.kind = v == "vertical" ? angle_kind::vertical : angle_kind::egmshield;
    }
  }
  if (const toml::node *t = m.get("slope_treatment")) {
    const std::string v = text(*t, "model.slope_treatment");
    if (v != "rotate" && v != "vertical") {
      fail(*t, "model.slope_treatment", "must be \"rotate\" or \"vertical\"");
    }
    s.slope_mode = v == "vertical" ? slope_treatment::vertical : slope_treatment::rotate;
  }
  if (const toml::node *c = m.get("construction")) {
    const std::string v = text(*c, "model.construction");
    if (v != "sweep" && v != "exact") {
      fail(*c, "model.construction",
           "must be \"sweep\" (stroke lines spacing_m apart) or \"exact\" (capture intervals)");
    }
    s.construction = v == "exact" ? construction_kind::exact : construction_kind::sweep;
  }
  s.spacing_m = number_in(m, "model", "spacing_m", 1.0, 1e-4, 100.0);
}

void read_currents(const toml::table &c, study &s, bool &count_given) {
  only_keys(c, "currents", {"lowest_kA", "step_kA", "count", "distribution"});
  s.lowest_kA = number_in(c, "currents", "lowest_kA", 5.0, 0.0, 1e4, true);
  s.step_kA = number_in(c, "currents", "step_kA", 1.0, 0.0, 1e3, true);
  if (const toml::node *n = c.get("count")) {
    if (!n->is_integer()) {
      fail(*n, "currents.count", "must be a whole number");
    }
    s.count = static_cast<int>(number(*n, "currents.count", 1.0, 100000.0));
    count_given = true;
  }
  if (const toml::node *d = c.get("distribution")) {
    const toml::table *t = d->as_table();
    if (t == nullptr || t->get("kind") == nullptr) {
      fail(*d, "currents.distribution", "must be { kind = \"log-logistic\" | \"log-normal\", ... }");
    }
    const std::string kind = text(*t->get("kind"), "currents.distribution.kind");
    if (kind == "log-logistic") {
      only_keys(*t, "currents.distribution", {"kind", "median_kA", "exponent"});
      s.currents.kind = current_kind::log_logistic;
      s.currents.exponent = number_in(*t, "currents.distribution", "exponent", 2.8, 0.0, 20.0, true);
    } else if (kind == "log-normal") {
      only_keys(*t, "currents.distribution", {"kind", "median_kA", "sigma"});
      s.currents.kind = current_kind::log_normal;
      s.currents.median_kA = 31.1;
      s.currents.sigma = number_in(*t, "currents.distribution", "sigma", 0.484, 0.0, 5.0, true);
    } else {
      fail(*t->get("kind"), "currents.distribution.kind",
           "must be \"log-logistic\" or \"log-normal\", not " + display_name(kind));
    }
    s.currents.median_kA =
        number_in(*t, "currents.distribution", "median_kA", s.currents.median_kA, 0.0, 1e4, true);
  }
}

void read_site(const toml::table &t, study &s) {
  only_keys(t, "site", {"slope_degrees", "ground_flash_density", "rate_multiplier_1",
                        "rate_multiplier_2"});
  if (const toml::node *n = t.get("slope_degrees")) {
    s.slope_degrees = number(*n, "site.slope_degrees", -89.0, 89.0);
  }
  s.ground_flash_density = number_in(t, "site", "ground_flash_density", 2.8, 0.0, 1000.0);
  s.rate_multiplier_1 = number_in(t, "site", "rate_multiplier_1", 2.8, 0.0, 1e6);
  s.rate_multiplier_2 = number_in(t, "site", "rate_multiplier_2", 1.0, 0.0, 1e6);
}

// The phase groups in order of first appearance.
void collect_groups(study &s) {
  for (const study_conductor &c : s.conductors) {
    if (c.role == conductor_role::phase &&
        std::find(s.groups.begin(), s.groups.end(), c.group) == s.groups.end()) {
      s.groups.push_back(c.group);
    }
  }
}


int read_study(const std::string *source, const std::string &path, study &s);

}  // namespace

study study_of_inputs(const run_inputs &in) {
  const parameter_set &p = in.parameters;
  return fourteen_conductor_study(in.xy, p[parameter::rate_multiplier_1], p[parameter::slope_degrees],
                                  p[parameter::lowest_current], p[parameter::rate_multiplier_2],
                                  p[parameter::median_current], p[parameter::current_exponent]);
}

int read_study_file(const std::string &path, study &s) {
  return read_study(nullptr, path, s);
}

int read_study_text(const std::string &text, const std::string &name, study &s) {
  return read_study(&text, name, s);
}

namespace {

int read_study(const std::string *source, const std::string &path, study &s) {
  s = study{};
  const std::string shown = display_name(path);
  std::string bytes;
  if (source == nullptr) {
    std::string reason;
    if (!read_input_file(path, bytes, reason)) {
      report_error("cannot open study file %s: %s", shown.c_str(), reason.c_str());
      return 1;
    }
    source = &bytes;
  }
  try {
    const toml::table root = toml::parse(*source, path);
    only_keys(root, "", {"tower", "model", "currents", "site", "flashover"});
    const toml::table *tower = table_at(root, "tower");
    if (tower == nullptr) {
      throw study_error{1, "tower", "missing: the study needs a [tower]"};
    }
    only_keys(*tower, "tower", {"conductors", "geometry_file"});
    const toml::node *list = tower->get("conductors");
    const toml::node *file = tower->get("geometry_file");
    if ((list == nullptr) == (file == nullptr)) {
      fail(tower->get("conductors") != nullptr ? *list : *root.get("tower"), "tower",
           "needs one of conductors = [...] or geometry_file = \"...\"");
    }
    if (list != nullptr) {
      if (!list->is_array()) {
        fail(*list, "tower.conductors", "must be an array of tables");
      }
      read_conductors(*list->as_array(), *list, s);
    } else {
      run_inputs in = default_inputs();
      const std::string name = text(*file, "tower.geometry_file");
      const std::string geometry = !name.empty() && name[0] == '/' ? name : folder_of(path) + name;
      s.files_read.push_back(geometry);
      if (load_study_geometry(geometry, in, s.warnings) != 0) {
        return 1;
      }
      check_geometry(in, *file, geometry);
      const study built = study_of_inputs(in);
      s.conductors = built.conductors;
    }
    collect_groups(s);
    bool count_given = false;
    if (const toml::table *m = table_at(root, "model")) {
      read_model(*m, s);
    }
    if (const toml::table *c = table_at(root, "currents")) {
      read_currents(*c, s, count_given);
    }
    if (!count_given) {
      s.count = s.step_kA == 1.0 ? whole_kA_current_count(s.lowest_kA) : 101;
    }
    if (const toml::table *t = table_at(root, "site")) {
      read_site(*t, s);
    }
    if (const toml::table *f = table_at(root, "flashover")) {
      only_keys(*f, "flashover", {"cfo_kV"});
      s.cfo_kV = number_in(*f, "flashover", "cfo_kV", not_given, 0.0, 1e5, true);
      if (file != nullptr && f->get("cfo_kV") != nullptr) {
        fail(*f->get("cfo_kV"), "flashover.cfo_kV",
             std::string("a CFO needs conductors = [...] with a radius for each phase (") +
                 radius_needed + "); a geometry_file gives none");
      }
    }
    // A CFO needs a radius for the surge impedance.
    const int bare = phase_without_radius(s);
    if (bare >= 0) {
      const auto k = static_cast<std::size_t>(bare);
      const toml::node *at = list != nullptr ? list->as_array()->get(k) : file;
      fail(*at, "tower.conductors[" + std::to_string(k) + "].radius",
           std::string("missing: ") + radius_needed);
    }
    std::string warning;
    const std::string too_large = check_study_size(s, warning);
    if (!too_large.empty()) {
      report_error("study file %s: %s", shown.c_str(), too_large.c_str());
      return 1;
    }
    if (!warning.empty()) {
      s.warnings.push_back("study file " + shown + ": " + warning);
    }
  } catch (const toml::parse_error &e) {
    // The parser's own lead-in ("Error while parsing ...") goes; what it
    // found stays.
    std::string what(e.description());
    const std::string lead = "Error while parsing ";
    if (what.rfind(lead, 0) == 0) {
      what = what.substr(lead.size());
    }
    report_error("study file %s, line %ld: not valid TOML at column %ld: %s", shown.c_str(),
                 static_cast<long>(e.source().begin.line),
                 static_cast<long>(e.source().begin.column), what.c_str());
    return 1;
  } catch (const study_error &e) {
    report_error("study file %s, line %ld: %s: %s", shown.c_str(), e.line, e.key.c_str(),
                 e.what.c_str());
    return 1;
  }
  for (const std::string &w : s.warnings) {
    report_warning("%s", w.c_str());
  }
  return 0;
}

}  // namespace

}  // namespace egm
