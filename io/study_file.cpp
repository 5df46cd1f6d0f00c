#include "io/study_file.h"

#include "io/study_keys.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"
#include "io/load_inputs.h"
#include "io/number_text.h"
#include "io/profile_file.h"
#include "io/read_file.h"
#include "io/same_file.h"
#include "geometry/circle_set.h"
#include "io/tower_file.h"
#include "study/analyse_study.h"
#include "study/backflash_study.h"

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
    fail(n, key, outside_text(v, low, high, open_low));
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

// The file name of key (at n): a string, not empty.
std::string file_name(const toml::node &n, const std::string &key) {
  const std::string name = text(n, key);
  if (name.empty()) {
    fail(n, key, "is empty: it must name a file (a path relative to the study file's folder, or "
                 "absolute)");
  }
  return name;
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
           << (x_ok ? outside_text(y, 0.0, 1e4, true) : outside_text(x, -1e5, 1e5, false))
           << " m";
      fail(at, "tower.geometry_file", what.str());
    }
  }
}

// "a", "a or b", "a, b or c".
std::string either(const std::vector<std::string> &shown) {
  std::string what;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    what += (k == 0 ? "" : k + 1 == shown.size() ? " or " : ", ") + shown[k];
  }
  return what;
}

// The value named v of key (at n) from names; any other name fails with the
// accepted names listed.
template <typename E, std::size_t N>
E value_named(const toml::node &n, const std::string &key, const std::string &v,
              const std::array<named<E>, N> &names) {
  for (const named<E> &e : names) {
    if (v == e.name) {
      return e.value;
    }
  }
  std::vector<std::string> shown;
  for (const named<E> &e : names) {
    shown.push_back(std::string("\"") + e.name + "\"" + e.note);
  }
  fail(n, key, "must be " + either(shown));
}

// A phase's group (at g, key) for conductor d: none for a shield wire, and
// no name the results keep for their own figures.
void read_group(const toml::node &g, const std::string &key, study_conductor &d) {
  if (d.role != conductor_role::phase) {
    fail(g, key, d.role == conductor_role::shield ? "a shield wire belongs to no phase group"
                                                  : "an object belongs to no phase group");
  }
  d.group = text(g, key);
  if (d.group.empty()) {
    fail(g, key, "a phase group needs a name (its figures are named after it)");
  }
  if (const char *taken = reserved_group(d.group)) {
    fail(g, key, display_name(d.group) + " cannot name a phase group: " + taken);
  }
}

// Conductor k of tower.conductors (the table at item): name (k + 1 when
// not given, none of names, which gains it), role, position and height (m), and the optional group,
// radius (m, below the height), critical current (kA) and CFO (kV).
study_conductor read_conductor(const toml::node &item, std::size_t k,
                               std::set<std::string> &names) {
  const std::string key = "tower.conductors[" + std::to_string(k) + "]";
  const toml::table *c = item.as_table();
  if (c == nullptr) {
    fail(item, key, "must be a table { name, role, x, y, ... }");
  }
  only_keys(*c, key, {"name", "role", "group", "x", "y", "radius", "critical_current_kA", "cfo_kV"});
  study_conductor d;
  d.name = c->get("name") ? text(*c->get("name"), key + ".name") : std::to_string(k + 1);
  if (!names.insert(d.name).second) {
    fail(item, key + ".name", display_name(d.name) + " names two conductors");
  }
  const toml::node *role = c->get("role");
  if (role == nullptr) {
    fail(item, key + ".role", "missing (\"shield\", \"phase\" or \"object\")");
  }
  d.role = value_named(*role, key + ".role", text(*role, key + ".role"), conductor_roles);
  for (const char *coordinate : {"x", "y"}) {
    if (c->get(coordinate) == nullptr) {
      fail(item, key + "." + coordinate, "missing (m)");
    }
  }
  d.x = number(*c->get("x"), key + ".x", -1e5, 1e5);
  // Above the ground, checked once the ground is known (check_heights).
  d.y = number(*c->get("y"), key + ".y", -1e4, 1e4);
  if (const toml::node *g = c->get("group")) {
    read_group(*g, key + ".group", d);
  } else if (d.role == conductor_role::phase) {
    d.group = "phases";
  }
  d.radius_m = number_in(*c, key, "radius", not_given, 0.0, 1.0, true);
  if (!(std::isnan(d.radius_m) || d.radius_m >= least_radius_m)) {
    fail(*c->get("radius"), key + ".radius", "below 1e-6 m is no conductor's radius");
  }
  if (!(std::isnan(d.radius_m) || d.radius_m < d.y)) {
    std::ostringstream what;
    what << number_text(d.radius_m) << " m is not below the conductor's height "
         << number_text(d.y) << " m (the surge impedance 60 ln(2 y / r) needs r < y)";
    fail(*c->get("radius"), key + ".radius", what.str());
  }
  for (const char *insulation : {"critical_current_kA", "cfo_kV"}) {
    if (d.role == conductor_role::object && c->get(insulation) != nullptr) {
      fail(*c->get(insulation), key + "." + insulation,
           "an object is earthed: it has no insulation to flash over");
    }
  }
  if (d.role == conductor_role::object && c->get("radius") != nullptr) {
    fail(*c->get("radius"), key + ".radius",
         "an object's radius enters no figure (it has no surge impedance, and strokes meet it "
         "at its striking distance from its centre): leave it out");
  }
  d.shielding_failure_critical_kA = number_in(*c, key, "critical_current_kA", not_given, 0.0, 1e4, true);
  d.cfo_kV = number_in(*c, key, "cfo_kV", not_given, 0.0, 1e5, true);
  return d;
}

// tower.conductors (list, at at) into s.conductors: 1 to max_conductors,
// no name twice.
void read_conductors(const toml::array &list, const toml::node &at, study &s) {
  if (list.empty() || list.size() > static_cast<std::size_t>(max_conductors)) {
    fail(at, "tower.conductors", "must hold 1 to 64 conductors");
  }
  std::set<std::string> names;
  for (std::size_t k = 0; k < list.size(); ++k) {
    s.conductors.push_back(read_conductor(*list.get(k), k, names));
  }
}

// The value of the model key k at n (named key) into the model m: a number
// within k's range, a law [A, b] or one of k's two names.
template <typename M>
void read_key(const toml::node &n, const std::string &key, const model_key<M> &k, M &m) {
  switch (k.form) {
    case key_form::number:
      m.*k.number = number(n, key, k.range.low, k.range.high, k.range.open_low);
      return;
    case key_form::law: {
      const toml::array *a = n.as_array();
      if (a == nullptr || a->size() != 2) {
        fail(n, key, "must be [A, b] (r = A I^b, m and kA)");
      }
      m.*k.law = {number(*a->get(0), key + "[0]", k.range.low, k.range.high, k.range.open_low),
                  number(*a->get(1), key + "[1]", k.exponent.low, k.exponent.high, k.exponent.open_low)};
      return;
    }
    case key_form::choice: {
      const std::array<named<bool>, 2> names{{{k.names[0], false, ""}, {k.names[1], true, ""}}};
      m.*k.choice = value_named(n, key, text(n, key), names);
      return;
    }
  }
}

// What the key k holds, as the fault of its absence says it.
template <typename M>
std::string held_by(const model_key<M> &k) {
  switch (k.form) {
    case key_form::number:
      return "(a number)";
    case key_form::law:
      return "[A, b]";
    case key_form::choice:
      return std::string("(\"") + k.names[0] + "\" or \"" + k.names[1] + "\")";
  }
  return "";
}

// The keys of model entry e in t (their names where.<key>) into m: a
// required key left out is a fault at at, then e's check across the keys
// given, then each key's value, or its fallback when left out.
template <typename Entry, typename M>
void read_keys(const toml::table &t, const std::string &where, const toml::node &at, const Entry &e,
               M &m) {
  std::vector<std::string> given;
  for (const model_key<M> &k : e.keys) {
    if (t.get(k.name) != nullptr) {
      given.emplace_back(k.name);
    } else if (k.required) {
      fail(at, where + "." + k.name, "missing " + held_by(k));
    }
  }
  if (e.check != nullptr) {
    const key_fault f = e.check(given);
    if (!f.what.empty()) {
      fail(at, f.key.empty() ? where : where + "." + f.key, f.what);
    }
  }
  for (const model_key<M> &k : e.keys) {
    if (const toml::node *n = t.get(k.name)) {
      read_key(*n, where + "." + k.name, k, m);
    } else if (k.form == key_form::number) {
      m.*k.number = k.fallback;
    } else if (k.form == key_form::choice) {
      m.*k.choice = false;
    }
  }
}

// The names of the keys of e.
template <typename Entry>
std::set<std::string> key_names(const Entry &e) {
  std::set<std::string> names;
  for (const auto &k : e.keys) {
    names.insert(k.name);
  }
  return names;
}

// Every key a model of registry takes beside the key naming it.
template <typename Entry, std::size_t N>
std::set<std::string> keys_beside(const std::array<Entry, N> &registry) {
  std::set<std::string> names;
  for (const Entry &e : registry) {
    if (!e.written_as_table) {
      const std::set<std::string> own = key_names(e);
      names.insert(own.begin(), own.end());
    }
  }
  return names;
}

// The ways of writing a model of registry: its names quoted, and the
// table of its keys ("{ cos_power, step_degrees }") for one written so.
template <typename Entry, std::size_t N>
std::vector<std::string> model_forms(const std::array<Entry, N> &registry) {
  std::vector<std::string> forms;
  for (const Entry &e : registry) {
    if (!e.written_as_table) {
      forms.push_back(std::string("\"") + e.name + "\"");
    }
  }
  for (const Entry &e : registry) {
    if (e.written_as_table) {
      std::string keys;
      for (const auto &k : e.keys) {
        keys += (keys.empty() ? "" : ", ") + std::string(k.name);
      }
      forms.push_back("{ " + keys + " }");
    }
  }
  return forms;
}

// The keys in t (their names where.<key>) that models of registry other
// than chosen take beside naming (the key naming the model) are faults:
// "applies to <naming> = "<model>" only".
template <typename Entry, std::size_t N>
void refuse_other_keys(const toml::table &t, const std::string &where,
                       const std::array<Entry, N> &registry, const Entry &chosen, const char *naming) {
  const std::set<std::string> own = chosen.written_as_table ? std::set<std::string>{} : key_names(chosen);
  for (const Entry &other : registry) {
    for (const auto &key : other.keys) {
      const std::string k = key.name;
      const toml::node *n = t.get(k);
      if (other.written_as_table || n == nullptr || own.count(k) != 0) {
        continue;
      }
      std::vector<std::string> owners;
      for (const Entry &e : registry) {
        if (!e.written_as_table && e.keys.find(k) != nullptr) {
          owners.push_back(std::string("\"") + e.name + "\"");
        }
      }
      fail(*n, where + "." + k, std::string("applies to ") + naming + " = " + either(owners) + " only");
    }
  }
}

// The string of key (at n) with a former name of a model of registry read
// as its name, and a warning of the study file shown kept in s.warnings.
template <typename Entry, std::size_t N>
std::string model_name(const toml::node &n, const std::string &key, const std::array<Entry, N> &registry,
                       const std::string &shown, study &s) {
  const std::string name = text(n, key);
  for (const Entry &e : registry) {
    if (e.former != nullptr && name == e.former) {
      s.warnings.push_back({problem_kind::former_name, "study file " + shown, line_of(n), key, -1, "",
                            name, "\"" + name + "\" is now called \"" + e.name + "\"; read as that"});
      return e.name;
    }
  }
  return name;
}

// The model of registry that naming (in [model] m) chooses, into model
// (which holds the default when naming is left out): by a name, or as the
// table of its keys; its keys from that table or beside naming in m, and
// those of the other models beside naming refused. unknown(name) says
// what is wrong with a name no model bears.
template <typename Entry, std::size_t N, typename M, typename Unknown>
void read_model_choice(const toml::table &m, const char *naming, const std::array<Entry, N> &registry,
                       M &model, const std::string &shown, study &s, Unknown unknown) {
  const std::string key = std::string("model.") + naming;
  const Entry *e = &registry[static_cast<std::size_t>(model.kind)];
  const toml::node *d = m.get(naming);
  if (d != nullptr) {
    e = d->is_table() ? entry_as_table(registry) : nullptr;
    if (e == nullptr) {
      const std::string name = model_name(*d, key, registry, shown, s);
      e = entry_named(registry, name);
      if (e == nullptr) {
        fail(*d, key, unknown(name));
      }
    }
    model.kind = e->kind;
  }
  if (e->written_as_table) {
    only_keys(*d->as_table(), key, key_names(*e));
    read_keys(*d->as_table(), key, *d, *e, model);
  }
  refuse_other_keys(m, "model", registry, *e, naming);
  if (!e->written_as_table) {
    read_keys(m, "model", d != nullptr ? *d : static_cast<const toml::node &>(m), *e, model);
  }
}

// The [model] table of the study file shown.
void read_model(const toml::table &m, const std::string &shown, study &s) {
  std::set<std::string> known{"striking_distance", "angles", "slope_treatment", "construction", "spacing_m"};
  for (const std::set<std::string> &beside : {keys_beside(distance_models), keys_beside(angle_distributions)}) {
    known.insert(beside.begin(), beside.end());
  }
  only_keys(m, "model", known);
  read_model_choice(m, "striking_distance", distance_models, s.distance_model, shown, s,
                    [](const std::string &name) { return "unknown model " + display_name(name); });
  read_model_choice(m, "angles", angle_distributions, s.angles, shown, s, [](const std::string &) {
    return "must be " + either(model_forms(angle_distributions));
  });
  if (const toml::node *t = m.get("slope_treatment")) {
    s.slope_mode = value_named(*t, "model.slope_treatment", text(*t, "model.slope_treatment"),
                               slope_treatments);
  }
  if (const toml::node *c = m.get("construction")) {
    s.construction =
        value_named(*c, "model.construction", text(*c, "model.construction"), constructions);
  }
  s.spacing_m = number_in(m, "model", "spacing_m", 1.0, 1e-4, 100.0);
}

// currents.distribution (at d) = { kind = <a name of current_distributions>,
// the keys of that model } into s.currents; the keys of another model are
// faults.
void read_distribution(const toml::node &d, study &s) {
  const std::string where = "currents.distribution";
  std::vector<std::string> names;
  std::string kinds;
  for (const current_distribution_entry &e : current_distributions) {
    names.push_back(std::string("\"") + e.name + "\"");
    kinds += (kinds.empty() ? "" : " | ") + names.back();
  }
  const toml::table *t = d.as_table();
  if (t == nullptr || t->get("kind") == nullptr) {
    fail(d, where, "must be { kind = " + kinds + ", ... }");
  }
  const std::string kind = text(*t->get("kind"), where + ".kind");
  const current_distribution_entry *e = entry_named(current_distributions, kind);
  if (e == nullptr) {
    fail(*t->get("kind"), where + ".kind", "must be " + either(names) + ", not " + display_name(kind));
  }
  std::set<std::string> known = keys_beside(current_distributions);
  known.insert("kind");
  only_keys(*t, where, known);
  refuse_other_keys(*t, where, current_distributions, *e, "kind");
  s.currents.kind = e->kind;
  read_keys(*t, where, d, *e, s.currents);
}

void read_currents(const toml::table &c, study &s, bool &count_given) {
  only_keys(c, "currents", {"lowest_kA", "step_kA", "count", "distribution"});
  s.lowest_kA = number_in(c, "currents", "lowest_kA", 5.0, 0.0, max_lowest_kA, true);
  s.step_kA = number_in(c, "currents", "step_kA", 1.0, 0.0, 1e3, true);
  if (const toml::node *n = c.get("count")) {
    if (!n->is_integer()) {
      fail(*n, "currents.count", "must be a whole number");
    }
    s.count = static_cast<int>(number(*n, "currents.count", 1.0, max_current_count));
    count_given = true;
  }
  if (const toml::node *d = c.get("distribution")) {
    read_distribution(*d, s);
  }
}

// site.ground_profile = [[x, z], ...] (m) at n into p.
void read_profile_points(const toml::node &n, ground_profile &p) {
  const std::string key = "site.ground_profile";
  const toml::array *a = n.as_array();
  if (a == nullptr) {
    fail(n, key, "must be an array of points [x, z] (m)");
  }
  if (a->size() > max_profile_points) {
    fail(n, key, "more than " + std::to_string(max_profile_points) + " points");
  }
  for (std::size_t k = 0; k < a->size(); ++k) {
    const std::string at = key + "[" + std::to_string(k) + "]";
    const toml::array *point = a->get(k)->as_array();
    if (point == nullptr || point->size() != 2) {
      fail(*a->get(k), at, "must be a point [x, z] (m)");
    }
    p.x.push_back(number(*point->get(0), at + "[0]", -1e5, 1e5));
    p.z.push_back(number(*point->get(1), at + "[1]", -1e4, 1e4));
  }
  const std::string fault = profile_fault(p);
  if (!fault.empty()) {
    fail(n, key, fault);
  }
}

// The profile file named at n (a path relative to the folder of the study
// file path) into s.profile, kept in s.files_read.
void read_profile_named(const toml::node &n, const std::string &path, study &s) {
  const std::string name = file_name(n, "site.ground_profile_file");
  const std::string file = !name.empty() && name[0] == '/' ? name : folder_of(path) + name;
  s.files_read.push_back(file);
  std::string error;
  if (!read_profile_file(file, s.profile, error)) {
    fail(n, "site.ground_profile_file", "profile file " + display_name(file) + ": " + error);
  }
  const std::string outside = profile_range_fault(s.profile);
  if (!outside.empty()) {
    fail(n, "site.ground_profile_file", "profile file " + display_name(file) + ": " + outside);
  }
}

void read_site(const toml::table &t, const std::string &path, study &s) {
  only_keys(t, "site", {"slope_degrees", "ground_flash_density", "rate_multiplier_1",
                        "rate_multiplier_2", "ground_profile", "ground_profile_file", "span_m"});
  const toml::node *slope = t.get("slope_degrees");
  const toml::node *points = t.get("ground_profile");
  const toml::node *file = t.get("ground_profile_file");
  if (points != nullptr && file != nullptr) {
    fail(*file, "site.ground_profile_file", "site.ground_profile gives the profile already");
  }
  const toml::node *profile = points != nullptr ? points : file;
  if (profile != nullptr && slope != nullptr) {
    fail(*slope, "site.slope_degrees",
         std::string("a ground profile (site.") + (points != nullptr ? "ground_profile" : "ground_profile_file") +
             ") gives the ground's slope itself");
  }
  if (slope != nullptr) {
    s.slope_degrees = number(*slope, "site.slope_degrees", -89.0, 89.0);
  }
  if (points != nullptr) {
    read_profile_points(*points, s.profile);
  } else if (file != nullptr) {
    read_profile_named(*file, path, s);
  }
  s.ground_flash_density = number_in(t, "site", "ground_flash_density", 2.8, 0.0, 1000.0);
  s.rate_multiplier_1 = number_in(t, "site", "rate_multiplier_1", 2.8, 0.0, 1e6);
  s.rate_multiplier_2 = number_in(t, "site", "rate_multiplier_2", 1.0, 0.0, 1e6);
  s.span_m = number_in(t, "site", "span_m", not_given, span_low_m, span_high_m, true);
}

// Every conductor of tower.conductors (list, not nullptr) above the ground:
// above 0 on level or sloping ground (at most 10000 m), above the profile
// under it when there is one.
void check_heights(const toml::array &list, const study &s) {
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const std::string key = "tower.conductors[" + std::to_string(k) + "].y";
    const toml::node &y = *list.get(k)->as_table()->get("y");
    if (s.profile.x.empty()) {
      number(y, key, 0.0, 1e4, true);
      continue;
    }
    const double ground = profile_height(s.profile, s.conductors[k].x);
    if (!(s.conductors[k].y > ground)) {
      std::ostringstream what;
      what << number_text(s.conductors[k].y) << " m is not above the ground profile under it ("
           << number_text(ground) << " m at x = " << number_text(s.conductors[k].x) << " m)";
      fail(y, key, what.str());
    }
  }
}

// [backflash] (b) by backflash_keys, each key's default that of
// backflash_settings; a tower from a geometry file (file not nullptr) has no
// CFO and so no backflashover rate. Its span_m, where the span stood
// before [site] held it, is read as site.span_m (a fault when [site] gives
// one too), with a warning in the words of the study file shown.
void read_backflash(const toml::table &b, const toml::node *file, const std::string &shown,
                    study &s) {
  std::set<std::string> names{"span_m"};
  for (const backflash_key &k : backflash_keys) {
    names.insert(k.name);
  }
  only_keys(b, "backflash", names);
  if (file != nullptr) {
    fail(b, "backflash",
         "the backflashover rate needs every phase's CFO, and a geometry_file gives none (no "
         "radius, so no CFO): give the tower as conductors = [...]");
  }
  s.backflash.given = true;
  for (const backflash_key &k : backflash_keys) {
    s.backflash.*k.value = number_in(b, "backflash", k.name, s.backflash.*k.value, k.low, k.high, k.open);
  }
  if (const toml::node *span = b.get("span_m")) {
    if (!std::isnan(s.span_m)) {
      fail(*span, "backflash.span_m", "site.span_m gives the span already: keep it there alone");
    }
    s.span_m = number(*span, "backflash.span_m", span_low_m, span_high_m, true);
    s.warnings.push_back({problem_kind::moved_key, "study file " + shown, line_of(*span),
                          "backflash.span_m", -1, "", number_text(s.span_m),
                          "is read as site.span_m, where the span stands (the line length the "
                          "tower stands for and the backflashover's span): move it to [site]"});
  }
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


int read_study(const std::string *source, const std::string &path, study &s, study_problem *fault);

}  // namespace

int read_study_file(const std::string &path, study &s) {
  return read_study(nullptr, path, s, nullptr);
}

int read_study_file(const std::string &path, study &s, study_problem &fault) {
  return read_study(nullptr, path, s, &fault);
}

int read_study_text(const std::string &text, const std::string &name, study &s) {
  return read_study(&text, name, s, nullptr);
}

namespace {

// The [tower] of root into s.conductors: its conductors = [...], or those
// of its geometry_file (a path relative to the folder of the study file
// path); a geometry file that cannot be read throws the geometry reader's
// message as the study's file_unreadable problem.
void read_tower(const toml::table &root, const std::string &path, study &s) {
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
    return;
  }
  run_inputs in = default_inputs();
  const std::string name = file_name(*file, "tower.geometry_file");
  const std::string geometry = !name.empty() && name[0] == '/' ? name : folder_of(path) + name;
  s.files_read.push_back(geometry);
  std::vector<std::string> unread;  // the geometry file's values not read
  int status = 0;
  std::string said;  // the geometry reader's one message when it cannot read the file
  {
    message_capture messages;
    status = load_study_geometry(geometry, in, unread);
    said = messages.text();
  }
  for (const std::string &w : unread) {
    s.warnings.push_back({problem_kind::geometry_value, "", 0, "", -1, "", "", w});
  }
  if (status != 0) {
    said.erase(said.find_last_not_of('\n') + 1);
    // The reader's words name the file: no key before them.
    throw study_problem{problem_kind::file_unreadable, "", 0, "", -1, "", geometry, said};
  }
  check_geometry(in, *file, geometry);
  s.conductors = tower_conductors(in.xy);
}

// The [model], [currents], [site] and [flashover] tables of root, after the
// tower (from a geometry file when file is not nullptr), of the study file
// shown.
void read_settings(const toml::table &root, const toml::node *file, const std::string &path,
                   const std::string &shown, study &s) {
  bool count_given = false;
  if (const toml::table *m = table_at(root, "model")) {
    read_model(*m, shown, s);
  }
  if (const toml::table *c = table_at(root, "currents")) {
    read_currents(*c, s, count_given);
  }
  if (!count_given) {
    s.count = s.step_kA == 1.0 ? whole_kA_current_count(s.lowest_kA) : 101;
  }
  if (const toml::table *t = table_at(root, "site")) {
    read_site(*t, path, s);
  }
  if (const toml::table *b = table_at(root, "backflash")) {
    read_backflash(*b, file, shown, s);
    // The span is the backflashover's too, which takes no span below
    // backflash_span_low_m.
    const toml::node *span = b->get("span_m");
    if (span == nullptr) {
      const toml::table *t = table_at(root, "site");
      span = t != nullptr ? t->get("span_m") : nullptr;
    }
    if (span != nullptr && s.span_m < backflash_span_low_m) {
      fail(*span, b->get("span_m") != nullptr ? "backflash.span_m" : "site.span_m",
           outside_text(s.span_m, backflash_span_low_m, span_high_m, false) +
               " as the backflashover's span ([backflash])");
    }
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
}

// The study of the parsed file root (shown as shown), checked whole: a CFO
// needs a radius for the surge impedance, and the study must fit in memory.
// Faults of a key throw study_error, any other its study_problem.
void read_root(const toml::table &root, const std::string &path, const std::string &shown,
               study &s) {
  only_keys(root, "", {"tower", "model", "currents", "site", "flashover", "backflash"});
  read_tower(root, path, s);
  const toml::node *list = root["tower"]["conductors"].node();
  const toml::node *file = root["tower"]["geometry_file"].node();
  collect_groups(s);
  read_settings(root, file, path, shown, s);
  if (list != nullptr) {
    check_heights(*list->as_array(), s);
  } else if (!s.profile.x.empty()) {
    for (std::size_t k = 0; k < s.conductors.size(); ++k) {
      if (!(s.conductors[k].y > profile_height(s.profile, s.conductors[k].x))) {
        fail(*file, "tower.geometry_file",
             "conductor " + std::to_string(k + 1) + " is not above the ground profile under it");
      }
    }
  }
  const toml::node *treatment = root["model"]["slope_treatment"].node();
  if (treatment != nullptr && !s.profile.x.empty()) {
    s.warnings.push_back({problem_kind::setting_not_used, "study file " + shown, line_of(*treatment),
                          "model.slope_treatment", -1, "", "",
                          "not used: over a ground profile strokes come from the true vertical"});
  }
  const int bare = phase_without_radius(s);
  if (bare >= 0) {
    const auto k = static_cast<std::size_t>(bare);
    const toml::node *at = list != nullptr ? list->as_array()->get(k) : file;
    fail(*at, "tower.conductors[" + std::to_string(k) + "].radius",
         std::string("missing: ") + radius_needed);
  }
  if (const std::optional<study_problem> fault = backflash_problem(s)) {
    const toml::node *b = root.get("backflash");
    fail(fault->conductor < 0 || list == nullptr
             ? *b
             : *list->as_array()->get(static_cast<std::size_t>(fault->conductor)),
         fault->key, fault->reason);
  }
  const std::string unavailable = backflash_warning(s);
  if (!unavailable.empty()) {
    s.warnings.push_back({problem_kind::backflash_unavailable, "study file " + shown, 0, "", -1, "",
                          "", unavailable});
  }
  std::string warning;
  const std::string too_large = check_study_size(s, warning);
  if (!too_large.empty()) {
    throw study_problem{problem_kind::too_large, "study file " + shown, 0, "", -1, "", "", too_large};
  }
  if (!warning.empty()) {
    s.warnings.push_back({problem_kind::long_run, "study file " + shown, 0, "", -1, "", "", warning});
  }
}

// The parser's fault in the study file shown: the parser's own lead-in
// ("Error while parsing ...") goes, what it found stays.
study_problem parse_problem(const toml::parse_error &e, const std::string &shown) {
  std::string what(e.description());
  const std::string lead = "Error while parsing ";
  if (what.rfind(lead, 0) == 0) {
    what = what.substr(lead.size());
  }
  // The parser's words for what it found, as the program says them.
  const std::pair<const char *, const char *> words[] = {
      {"saw '\\n'", "found the end of the line"},
      {"saw '\\r'", "found a carriage return"},
      {"saw '\\t'", "found a tab"},
      {"saw ", "found "},
      {"encountered end-of-file", "the file ends first"},
      {"unescaped control characters other than TAB (U+0009) are explicitly prohibited",
       "a line break or a control character other than a tab inside the quotes (a string "
       "ends on its line, or is written with \"\"\" on both sides)"},
      {"leading zeroes are prohibited", "no leading zero is allowed"}};
  for (const auto &[from, to] : words) {
    const std::size_t at = what.find(from);
    if (at != std::string::npos) {
      what.replace(at, std::strlen(from), to);
    }
  }
  return {problem_kind::not_toml, "study file " + shown, static_cast<long>(e.source().begin.line), "", -1, "",
          "", "not valid TOML at column " + std::to_string(e.source().begin.column) + ": " + what};
}

// Reads the study; what keeps it from being read goes to fault, or, when
// fault is nullptr, is reported, as are the warnings of a study read.
int read_study(const std::string *source, const std::string &path, study &s, study_problem *fault) {
  s = study{};
  const std::string shown = display_name(path);
  study_problem problem;
  bool read = false;
  std::string bytes, reason;
  if (source == nullptr && !read_input_file(path, bytes, reason)) {
    problem = {problem_kind::file_unreadable, "", 0, "", -1, "", path,
               "cannot open study file " + shown + ": " + reason};
  } else {
    try {
      read_root(toml::parse(source == nullptr ? bytes : *source, path), path, shown, s);
      read = true;
    } catch (const toml::parse_error &e) {
      problem = parse_problem(e, shown);
    } catch (const study_error &e) {
      problem = {problem_kind::key_at_fault, "study file " + shown, e.line, e.key, -1, "", "", e.what};
    } catch (const study_problem &e) {
      problem = e;
    }
  }
  if (!read) {
    if (fault != nullptr) {
      *fault = problem;
    } else {
      report_error("%s", problem_text(problem).c_str());
    }
    return 1;
  }
  if (fault == nullptr) {
    for (const study_problem &w : s.warnings) {
      report_warning("%s", problem_text(w).c_str());
    }
  }
  return 0;
}

}  // namespace

}  // namespace egm
