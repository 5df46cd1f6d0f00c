/*
 * Lays out an analysed study as text, JSON and CSV, and words the warnings about its figures. The
 * three report writers read names, roles and settings from the input and numbers from the result,
 * whose vectors run parallel to the input's conductors and groups, so one index serves both. Rates
 * and shares have an extra slot 0 for all phases, hence the 1 + g for group g. Text and JSON take
 * their warnings from figure_warnings, which joins phases with the same search outcome before
 * beyond_grid_warning words them.
 */
#include "report/study_report.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>

#include "diagnostics/display_name.h"
#include "io/number_text.h"
#include "io/study_keys.h"
#include "report/json_text.h"
#include "io/csv.h"
#include "study/backflash_study.h"

namespace egm {

namespace {

// How each current and angle is worked out, as the text says it.
std::string construction_text(const study &s) {
  return s.construction == construction_kind::exact ? "the exact construction (capture intervals)"
                                                    : "stroke lines " + number_text(s.spacing_m) + " m apart";
}

// The slope treatment in effect: over a profile the strokes come from the
// true vertical whatever slope_treatment says.
slope_treatment slope_in_effect(const study &s) {
  return s.profile.x.empty() ? s.slope_mode : slope_treatment::vertical;
}

// The numbers of model m its keys name for the JSON, into j in the keys'
// order.
template <typename M>
void key_values(nlohmann::ordered_json &j, const key_list<M> &keys, const M &m) {
  for (const model_key<M> &k : keys) {
    // A key without a JSON name is left out of the JSON.
    if (k.json != nullptr) {
      // k.number is a pointer to a member of M, so one table of keys serves any model object of
      // that type.
      j[k.json] = m.*k.number;
    }
  }
}

// I_m of one figure as the text shows it: the current, "shielded" when no
// current of the grid exposes it, "above X" (X the highest current) when
// the highest still does.
std::string max_current_text(exposure_end end, double im, const std::vector<double> &current) {
  char text[48];
  switch (end) {
    case exposure_end::at_current:
      std::snprintf(text, sizeof text, "%.6g", im);
      return text;
    case exposure_end::shielded_on_grid:
      return "shielded";
    case exposure_end::beyond_grid:
      // An empty grid has no last element to read, so im is shown in its place.
      std::snprintf(text, sizeof text, "above %.6g", current.empty() ? im : current.back());
      return text;
  }
  // Reached only when end holds none of the three values above.
  return "";
}

// The ground of the model line: the slope and how strokes meet it, or the
// profile (strokes always from the true vertical).
std::string ground_text(const study &s) {
  char text[160];
  // A profile takes the place of the slope: with one given, the slope's angle is not mentioned at
  // all.
  if (!s.profile.x.empty()) {
    std::snprintf(text, sizeof text,
                  "ground profile of %zu points from x = %g to %g m (strokes from the true vertical)",
                  s.profile.x.size(), without_negative_zero(s.profile.x.front()),
                  without_negative_zero(s.profile.x.back()));
  } else {
    std::snprintf(text, sizeof text, "slope %g degrees (%s)", without_negative_zero(s.slope_degrees),
                  s.slope_mode == slope_treatment::vertical ? "strokes from the true vertical"
                                                             : "strokes turned with the ground");
  }
  return text;
}

// One set of figures as an object with "total", "groups" and "conductors". f.group runs parallel
// to the study's groups and f.conductor to its whole tower, shield wires included, which is why
// the loop skips those by role and does not count phases. Names serve as keys, so they need to be
// distinct: a repeated name would overwrite the earlier figure.
nlohmann::ordered_json figures_json(const study_report &r, const study_figures &f) {
  nlohmann::ordered_json groups = nlohmann::ordered_json::object();
  for (std::size_t g = 0; g < r.input.groups.size(); ++g) {
    groups[r.input.groups[g]] = number_or_null(f.group[g]);
  }
  nlohmann::ordered_json conductors = nlohmann::ordered_json::object();
  for (std::size_t k = 0; k < r.input.conductors.size(); ++k) {
    if (r.input.conductors[k].role == conductor_role::phase) {
      conductors[r.input.conductors[k].name] = number_or_null(f.conductor[k]);
    }
  }
  return {{"total", number_or_null(f.total)}, {"groups", groups}, {"conductors", conductors}};
}

// A titled block with one row per phase conductor, then one per group, then the total. The name
// columns are set to end together: "conductor " with 10 characters, "group " with 14 and the plain
// label with 20 all take 20. A longer name pushes its number to the right and is not cut.
void figure_rows(std::FILE *out, const study_report &r, const char *title, const char *unit,
                 const study_figures &f) {
  std::fprintf(out, "\n%s (%s)\n", title, unit);
  for (std::size_t k = 0; k < r.input.conductors.size(); ++k) {
    if (r.input.conductors[k].role == conductor_role::phase) {
      std::fprintf(out, "  conductor %-10s %14.6g\n", name_text(r.input.conductors[k].name).c_str(),
                   f.conductor[k]);
    }
  }
  for (std::size_t g = 0; g < r.input.groups.size(); ++g) {
    std::fprintf(out, "  group %-14s %14.6g\n", name_text(r.input.groups[g]).c_str(), f.group[g]);
  }
  std::fprintf(out, "  %-20s %14.6g\n", "all phases", f.total);
}

// The I_m rows: each phase's, each group's and all phases' as
// max_current_text shows them, then the warnings about the figures.
void max_current_rows(std::FILE *out, const study_report &r) {
  const study_result &res = r.result;
  const exposure_ends &e = res.max_current_end;
  std::fprintf(out,
               "\nMaximum shielding-failure current I_m (kA; shielded: no stroke at any current "
               "of the grid; above: still exposed at the highest current)\n");
  for (std::size_t k = 0; k < r.input.conductors.size(); ++k) {
    if (r.input.conductors[k].role == conductor_role::phase) {
      // The values are texts here, since an I_m may be a word, but they keep the width of 14 that
      // figure_rows gives its numbers.
      std::fprintf(out, "  conductor %-10s %14s\n", name_text(r.input.conductors[k].name).c_str(),
                   max_current_text(e.conductor[k], res.max_current.conductor[k], res.current).c_str());
    }
  }
  for (std::size_t g = 0; g < r.input.groups.size(); ++g) {
    std::fprintf(out, "  group %-14s %14s\n", name_text(r.input.groups[g]).c_str(),
                 max_current_text(e.group[g], res.max_current.group[g], res.current).c_str());
  }
  std::fprintf(out, "  %-20s %14s\n", "all phases",
               max_current_text(e.total, res.max_current.total, res.current).c_str());
  for (const study_problem &w : figure_warnings(r.input, res)) {
    std::fprintf(out, "  warning: %s\n", problem_text(w).c_str());
  }
}

// The backflashover section of a study with [backflash]: its settings, N_L,
// each phase's Z_g, C_p and I_c, the phase that flashes first, BFR and TFR;
// "not available" and why when there are none.
void backflash_rows(std::FILE *out, const study_report &r) {
  const study &s = r.input;
  const backflash_settings &b = s.backflash;
  const study_backflash &f = r.result.backflash;
  char footing[40] = "not given";
  // NaN marks a footing resistance that was not given, and the text set above then stands.
  if (!std::isnan(b.footing_ohm)) {
    std::snprintf(footing, sizeof footing, "%g ohm", b.footing_ohm);
  }
  std::fprintf(out,
               "\nBackflashover, simplified CIGRE method (footing %s, soil %g ohm*m, span %g m, "
               "%g kV, K_PF %g)\n",
               footing, b.soil_resistivity_ohm_m, span_of(s), b.nominal_kV, b.power_frequency_factor);
  // A negative first_phase means that there is no backflashover result. Returning here keeps the
  // rows below from printing empty figures and from using the negative value as an index.
  if (f.first_phase < 0) {
    const std::string why = backflash_warning(s);
    // The reason may be empty, and then the colon is left out as well.
    std::fprintf(out, "  not available%s%s\n", why.empty() ? "" : ": ", why.c_str());
    return;
  }
  std::fprintf(out, "  %-20s %14.6g per 100 km and year\n", "strokes to the line", f.strokes_to_line);
  std::fprintf(out, "  %-20s %14s %14s %14s\n", "", "Z_g ohm", "C_p", "I_c kA");
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (s.conductors[k].role == conductor_role::phase) {
      // Z_g and C_p come from the backflashover result, I_c from the per-conductor results; all
      // three are indexed by the place in the tower.
      std::fprintf(out, "  conductor %-10s %14.6g %14.6g %14.6g\n", name_text(s.conductors[k].name).c_str(),
                   f.shield_impedance[k], f.coupling[k], r.result.phases[k].backflash_critical_kA);
    }
  }
  std::fprintf(out, "  %-20s %14s\n", "flashes first",
               name_text(s.conductors[static_cast<std::size_t>(f.first_phase)].name).c_str());
  std::fprintf(out, "  %-20s %14.6g per 100 km and year\n", "BFR", f.bfr);
  std::fprintf(out, "  %-20s %14.6g per 100 km and year (SFFOR + BFR)\n", "TFR", f.tfr);
}

// The backflashover keys of the JSON, null where not available (always
// there, so that every study's JSON has the same keys).
void backflash_json(const study_report &r, nlohmann::ordered_json &j) {
  const study &s = r.input;
  const study_backflash &f = r.result.backflash;
  // Stays null for a study without [backflash], so the "backflash" key is written either way.
  nlohmann::ordered_json settings(nullptr);
  if (s.backflash.given) {
    const backflash_input used = backflash_input_of(s);
    settings = nlohmann::ordered_json::object();
    // The span after the soil's resistivity, where it stood while it was a
    // key of [backflash].
    for (const backflash_key &k : backflash_keys) {
      // The table's keys are told apart by the member they point to. The shield radius is the one
      // setting not copied from the study as read: section_shield_radius supplies it.
      const bool radius = k.value == &backflash_settings::shield_radius_m;
      settings[k.name] = number_or_null(radius ? section_shield_radius(s) : s.backflash.*k.value);
      if (k.value == &backflash_settings::soil_resistivity_ohm_m) {
        settings["span_m"] = used.span_m;
      }
    }
    nlohmann::ordered_json radii = nlohmann::ordered_json::object();
    // Counts shield wires only, while the loop goes over the whole tower. The pairing relies on
    // used.shields having one entry per shield wire, in the tower's order: with shield wires at
    // places 0 and 1, they take entries 0 and 1 whatever phases follow.
    std::size_t w = 0;
    for (const study_conductor &c : s.conductors) {
      if (c.role == conductor_role::shield) {
        radii[c.name] = used.shields[w++].radius_m;
      }
    }
    settings["shield_wire_radius_m"] = nlohmann::ordered_json{{"conductors", radii}};
  }
  j["backflash"] = settings;
  j["strokes_to_line_per_100km_year"] = number_or_null(f.strokes_to_line);
  // Wraps one value per phase in a "conductors" object, the shape figures_json gives that part. v
  // is indexed by the place in the tower and not by a count of phases, so it must reach as far as
  // the last phase conductor.
  const auto per_phase = [&](const std::vector<double> &v) {
    nlohmann::ordered_json conductors = nlohmann::ordered_json::object();
    for (std::size_t k = 0; k < s.conductors.size(); ++k) {
      if (s.conductors[k].role == conductor_role::phase) {
        conductors[s.conductors[k].name] = number_or_null(v[k]);
      }
    }
    return nlohmann::ordered_json{{"conductors", conductors}};
  };
  j["shield_surge_impedance_ohm"] = per_phase(f.shield_impedance);
  j["coupling_factor"] = per_phase(f.coupling);
  j[backflash_critical_key] = figures_json(r, f.backflash_critical);
  // The sign is tested before the cast, because a negative number cast to size_t becomes a huge
  // index.
  j["backflash_first_phase"] =
      f.first_phase < 0 ? nlohmann::ordered_json(nullptr)
                        : nlohmann::ordered_json(s.conductors[static_cast<std::size_t>(f.first_phase)].name);
  j[bfr_key] = number_or_null(f.bfr);
  j[tfr_key] = number_or_null(f.tfr);
}

}  // namespace

std::string group_members(const study &s, std::size_t g) {
  std::string text;
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    // g counts from 0 and group_number from 1, so g = 0 collects the conductors numbered 1. Shield
    // wires have number 0 and match no g.
    if (group_number(s, k) == static_cast<int>(g + 1)) {
      text += (text.empty() ? "" : ", ") + s.conductors[k].name;
    }
  }
  return text;
}

namespace {

// Whether the search beyond the grid, doubling the current from top (kA),
// reaches the ceiling by a doubling: the current before the ceiling, twice
// it, is the ceiling (doubling is exact, so this retraces the search's
// currents bit for bit). False when top is at or above the ceiling.
bool ceiling_is_doubled(double top) {
  double before = top;
  // Stops at the last current whose double is no longer below the ceiling. For a ceiling C, a top
  // of C/4 stops at C/2, whose double is C, so the answer is true; a top of 0.3 C stops at 0.6 C,
  // whose double is 1.2 C, so it is false. The top has to be above zero for the loop to end.
  while (before < beyond_grid_ceiling_kA && 2.0 * before < beyond_grid_ceiling_kA) {
    before *= 2.0;
  }
  return before < beyond_grid_ceiling_kA && 2.0 * before == beyond_grid_ceiling_kA;
}

// The warning of the phases still exposed at the grid's highest current
// whose exposure was followed equally far (the first of them b), named in
// the tower's order.
std::string beyond_grid_warning(const study &s, const study_result &r, const beyond_grid_phase &b,
                                const std::vector<std::size_t> &phases) {
  // Chooses between singular and plural throughout the sentence, so a new piece of text has to
  // come in both forms.
  const bool one = phases.size() == 1;
  std::string names;
  for (std::size_t j = 0; j < phases.size(); ++j) {
    // The separator goes before each name but the first: three names read "a, b and c", two read
    // "a and b".
    names += (j == 0 ? "" : j + 1 == phases.size() ? " and " : ", ") + display_name(s.conductors[phases[j]].name);
  }
  // Needs a grid with at least one current, as back() has no meaning on an empty vector.
  const std::string top = number_text(r.current.back());
  std::string text = (one ? "phase " : "phases ") + names + (one ? " is" : " are") + " still exposed at " + top +
                     " kA, the grid's highest current, so " + (one ? "its I_m lies" : "their I_m lie") +
                     " above the grid and " + (one ? "its" : "their") +
                     " SFR and SFFOR leave out the currents above it: ";
  const std::string they = one ? "it" : "they";
  // No clear current and no exposed one above the grid: the search had nothing to try. Written as
  // "not greater", the test also holds when exposed_kA is NaN.
  if (std::isnan(b.clear_kA) && !(b.exposed_kA > r.current.back())) {
    return text + "no current beyond it was tried, the search doubling the current only up to " +
           number_text(beyond_grid_ceiling_kA) + " kA";
  }
  // The currents the search tried are the grid's highest doubled, the last
  // the ceiling itself; the ceiling named (exposed or clear) is a doubling
  // only when twice the current before it reaches it exactly.
  const bool ceiling_named = b.exposed_kA == beyond_grid_ceiling_kA || b.clear_kA == beyond_grid_ceiling_kA;
  // When the ceiling is named but doubling does not land on it, the last step was shorter than a
  // doubling, and the sentence says so. In the other cases "doubling the current" is exact.
  if (ceiling_named && !ceiling_is_doubled(r.current.back())) {
    text += "following the current up (doubling it, up to " + number_text(beyond_grid_ceiling_kA) + " kA), " +
            they + " ";
  } else {
    text += "doubling the current, " + they + " ";
  }
  // NaN in clear_kA means that no current tried was free of strokes. There is then no grid to
  // suggest, and the text ends here.
  if (std::isnan(b.clear_kA)) {
    return text + (one ? "is" : "are") + " still exposed at " + number_text(b.exposed_kA) +
           " kA, and no grid of lightning currents takes " + (one ? "it" : "them") + " in";
  }
  // Left out when the first current tried beyond the grid was already clear, since the sentence
  // has by then named the grid's highest current as exposed.
  if (b.exposed_kA > r.current.back()) {
    text += (one ? "is" : "are") + std::string(" still exposed at ") + number_text(b.exposed_kA) + " kA and ";
  }
  text += (one ? "takes" : "take") + std::string(" no stroke at ") + number_text(b.clear_kA) +
          " kA, and a grid reaching " + number_text(b.clear_kA) + " kA takes " + (one ? "it" : "them") +
          " in, such as ";
  // The grid's currents are i * step + lowest.
  double count = std::ceil((b.clear_kA - s.lowest_kA) / s.step_kA) + 1.0;
  // The division may round so that the count comes out one short. This repeats the grid's own
  // formula for its last current and adds currents until it really reaches clear_kA.
  while (!((count - 1.0) * s.step_kA + s.lowest_kA >= b.clear_kA)) {
    count += 1.0;
  }
  if (count <= max_current_count) {
    return text + "[currents] count = " + number_text(count) + " with lowest_kA = " + number_text(s.lowest_kA) +
           " and step_kA = " + number_text(s.step_kA);
  }
  // Too many currents at this step: the most currents, and a step rounded
  // up to three figures (at most 1e4 / 99999 kA, so the scale is a whole
  // power of ten and the division by it rounds once).
  const double step = (b.clear_kA - s.lowest_kA) / (max_current_count - 1.0);
  // Scales the step to a number with three digits before the point. A step of 0.0123456 has a
  // floored logarithm of -2, so the scale is 10000; 123.456 is raised to 124 and gives 0.0124.
  // Rounding up, not to nearest, keeps the last current from falling short of clear_kA.
  const double scale = std::pow(10.0, 2.0 - std::floor(std::log10(step)));
  return text + "[currents] count = " + number_text(max_current_count) + " with lowest_kA = " +
         number_text(s.lowest_kA) + " and step_kA = " + number_text(std::ceil(step * scale) / scale);
}

}  // namespace

// One warning per distinct search outcome, in the order in which the outcomes first appear. If
// phases A and C were exposed at 400 kA and clear at 800, and B was exposed at 800 with no clear
// current, the result is one warning for A and C and then one for B.
std::vector<study_problem> figure_warnings(const study &s, const study_result &r) {
  std::vector<study_problem> warnings;
  // Marks the entries already named in an earlier warning, so that no phase is reported twice.
  std::vector<bool> told(r.beyond_grid.size(), false);
  for (std::size_t i = 0; i < r.beyond_grid.size(); ++i) {
    const beyond_grid_phase &b = r.beyond_grid[i];
    if (told[i]) {
      continue;
    }
    std::vector<std::size_t> phases;
    for (std::size_t j = i; j < r.beyond_grid.size(); ++j) {
      const beyond_grid_phase &o = r.beyond_grid[j];
      if (!told[j] && o.exposed_kA == b.exposed_kA &&
          (o.clear_kA == b.clear_kA || (std::isnan(o.clear_kA) && std::isnan(b.clear_kA)))) {
        phases.push_back(o.conductor);
        told[j] = true;
      }
    }
    study_problem p;
    p.kind = problem_kind::beyond_grid;
    p.reason = beyond_grid_warning(s, r, b, phases);
    warnings.push_back(p);
  }
  return warnings;
}

nlohmann::ordered_json number_or_null(double v) {
  // JSON has no NaN, so a missing number becomes null here. An infinity passes through as a number
  // and turns to null when json_text writes it.
  return std::isnan(v) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(v);
}

// The report for people. Numbers are rounded to fit the columns, so exact values have to come from
// the JSON.
void write_study_text(std::FILE *out, const study_report &r) {
  const study &s = r.input;
  std::fprintf(out, "egmshield report\nInputs: %s\n\n", r.source.c_str());
  std::fprintf(out, "Tower (metres)\n  %-10s  %-8s  %-10s  %10s  %10s  %10s  %10s  %14s\n", "conductor",
               "role", "group", "position", "height", "radius", "CFO kV", "I_c kA");
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const study_conductor &c = s.conductors[k];
    const bool phase = c.role == conductor_role::phase;
    // A shield wire shows "-" for its group, where the JSON has null.
    std::fprintf(out, "  %-10s  %-8s  %-10s  %10.3f  %10.3f  %10.6g  %10.6g  %14.6g\n", name_text(c.name).c_str(),
                 name_of(conductor_roles, c.role), phase ? name_text(c.group).c_str() : "-",
                 without_negative_zero(c.x), without_negative_zero(c.y), c.radius_m, r.result.phases[k].cfo_kV,
                 r.result.phases[k].shielding_failure_critical_kA);
  }
  const distance_model_entry &distances = distance_model(s.distance_model.kind);
  std::fprintf(out, "\nModel: striking distance %s, stroke angles %s, %s, %s\n", distances.name,
               angle_distribution(s.angles.kind).text(s.angles, number_text).c_str(),
               ground_text(s).c_str(), construction_text(s).c_str());
  std::fprintf(out, "Striking distances (m, I in kA): %s\n", distances.applied(s.distance_model).c_str());
  std::fprintf(out, "Currents: %d from %g kA in steps of %g kA (to %g kA), %s; Ng %g per km2 "
               "and year\n",
               s.count, s.lowest_kA, s.step_kA, r.result.current.empty() ? s.lowest_kA : r.result.current.back(),
               current_distribution(s.currents.kind).text(s.currents, number_text).c_str(),
               s.ground_flash_density);
  figure_rows(out, r, "Shielding-failure rate SFR", "per 100 km and year", r.result.sfr);
  figure_rows(out, r, "Shielding-failure flashover rate SFFOR", "per 100 km and year",
              r.result.sffor);
  max_current_rows(out, r);
  // The text leaves the section out when the study has no [backflash], unlike the JSON, which
  // keeps the same keys with null values.
  if (s.backflash.given) {
    backflash_rows(out, r);
  }
  std::fprintf(out, "\nShare rates (rate multipliers %g and %g)\n", s.rate_multiplier_1, s.rate_multiplier_2);
  std::fprintf(out, "  %-20s %14.6f\n", "total_rate", r.result.rate[0]);
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    // Slot 0 of the rates is the total printed above, so group g is found at 1 + g.
    std::fprintf(out, "  %-20s %14.6f\n", name_text(s.groups[g] + "_rate").c_str(), r.result.rate[1 + g]);
  }
}

// Sets the totals of two results side by side. The caller passes the stroke-line result first and
// the exact one second, and spacing_m appears only in the heading of the first column.
void write_construction_comparison(std::FILE *out, double spacing_m, const study_result &sweep,
                                   const study_result &exact) {
  char lines[40];
  std::snprintf(lines, sizeof lines, "lines %g m apart", spacing_m);
  std::fprintf(out, "\nConstructions compared (all phases)\n  %-36s  %16s  %16s\n", "", lines,
               "exact");
  const auto row = [&](const char *name, double a, double b) {
    std::fprintf(out, "  %-36s  %16.6g  %16.6g\n", name, a, b);
  };
  row("SFR per 100 km and year", sweep.sfr.total, exact.sfr.total);
  row("SFFOR per 100 km and year", sweep.sffor.total, exact.sffor.total);
  // I_m cannot go through row, which prints numbers: either side may be "shielded" or "above X".
  std::fprintf(out, "  %-36s  %16s  %16s\n", "I_m, kA",
               max_current_text(sweep.max_current_end.total, sweep.max_current.total, sweep.current).c_str(),
               max_current_text(exact.max_current_end.total, exact.max_current.total, exact.current).c_str());
  row("total_rate", sweep.rate[0], exact.rate[0]);
}

std::string study_json_text(const study_report &r) {
  const study &s = r.input;
  const study_result &res = r.result;
  nlohmann::ordered_json j;
  j["source"] = r.source;
  const bool exact = s.construction == construction_kind::exact;
  const distance_model_entry &distances = distance_model(s.distance_model.kind);
  const angle_distribution_entry &angles = angle_distribution(s.angles.kind);
  const current_distribution_entry &distribution = current_distribution(s.currents.kind);
  // A braced list whose entries are pairs starting with a string becomes a JSON object. This
  // assignment replaces whatever "model" held, so the additions further down have to come after
  // it.
  j["model"] = {{"striking_distance", distances.json},
                {"angles", angles.json},
                {"slope_treatment", name_of(slope_treatments, slope_in_effect(s))},
                {"spacing_m", exact ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s.spacing_m)},
                {"slope_degrees", s.slope_degrees},
                {"ground_flash_density", s.ground_flash_density},
                {"construction", name_of(constructions, s.construction)},
                {"striking_distance_laws", distances.applied(s.distance_model)}};
  key_values(j["model"], angles.keys, s.angles);
  j["model"]["current_distribution"] = {{"kind", distribution.json}};
  // The distribution's own numbers are added after its "kind", which the line above sets by
  // creating the object afresh.
  key_values(j["model"]["current_distribution"], distribution.keys, s.currents);
  j["model"]["current_grid"] = {{"lowest_kA", s.lowest_kA},
                                {"step_kA", s.step_kA},
                                {"count", s.count},
                                {"highest_kA", number_or_null(res.current.empty() ? not_given : res.current.back())}};
  j["model"]["rate_multiplier_1"] = s.rate_multiplier_1;
  j["model"]["rate_multiplier_2"] = s.rate_multiplier_2;
  // Unlike the backflashover keys, "ground_profile" is present only when the study has a profile.
  if (!s.profile.x.empty()) {
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < s.profile.x.size(); ++k) {
      // Two numbers in braces become an array [x, z]; they are not taken as a key and its value,
      // because the first is no string.
      points.push_back({s.profile.x[k], s.profile.z[k]});
    }
    j["model"]["ground_profile"] = points;
  }
  nlohmann::ordered_json tower = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const study_conductor &c = s.conductors[k];
    tower.push_back({{"name", c.name},
                     {"role", name_of(conductor_roles, c.role)},
                     {"group", c.role == conductor_role::phase ? nlohmann::ordered_json(c.group)
                                                               : nlohmann::ordered_json(nullptr)},
                     {"position_m", c.x},
                     {"height_m", c.y},
                     {"radius_m", number_or_null(c.radius_m)},
                     {"critical_current_kA", number_or_null(res.phases[k].shielding_failure_critical_kA)},
                     {"cfo_kV", number_or_null(res.phases[k].cfo_kV)}});
  }
  j["tower"] = tower;
  nlohmann::ordered_json rates = nlohmann::ordered_json::object();
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    // The "_rate" keys carry the group names, and the total follows them, as in the
    // fourteen-conductor JSON.
    rates[s.groups[g] + "_rate"] = number_or_null(res.rate[1 + g]);
  }
  rates[total_rate_key] = number_or_null(res.rate[0]);
  j["rates"] = rates;
  j[sfr_key] = figures_json(r, res.sfr);
  j[sffor_key] = figures_json(r, res.sffor);
  j[max_current_key] = figures_json(r, res.max_current);
  // Why an I_m is null: no current of the grid exposes the phase, or the
  // highest still does.
  const auto flags = [&](exposure_end which) {
    const exposure_ends &e = res.max_current_end;
    nlohmann::ordered_json groups = nlohmann::ordered_json::object();
    for (std::size_t g = 0; g < s.groups.size(); ++g) {
      groups[s.groups[g]] = e.group[g] == which;
    }
    nlohmann::ordered_json conductors = nlohmann::ordered_json::object();
    for (std::size_t k = 0; k < s.conductors.size(); ++k) {
      if (s.conductors[k].role == conductor_role::phase) {
        conductors[s.conductors[k].name] = e.conductor[k] == which;
      }
    }
    return nlohmann::ordered_json{{"total", e.total == which}, {"groups", groups}, {"conductors", conductors}};
  };
  j[shielded_on_grid_key] = flags(exposure_end::shielded_on_grid);
  j[exposed_at_highest_key] = flags(exposure_end::beyond_grid);
  backflash_json(r, j);
  nlohmann::ordered_json currents = nlohmann::ordered_json::array();
  // One object per current of the grid. The per-current vectors are indexed by group first and
  // current second, as in group_exposure[g][i].
  for (std::size_t i = 0; i < res.current.size(); ++i) {
    nlohmann::ordered_json groups = nlohmann::ordered_json::object();
    for (std::size_t g = 0; g < s.groups.size(); ++g) {
      groups[s.groups[g]] = number_or_null(res.group_exposure[g][i]);
    }
    nlohmann::ordered_json row = {{"current_kA", res.current[i]},
                                  {"current_weight", number_or_null(res.weight[i])},
                                  {"exposure_m", {{"total", number_or_null(res.total_exposure[i])},
                                                  {"groups", groups}}},
                                  {"share_all_phases", number_or_null(res.share[0][i])}};
    for (std::size_t g = 0; g < s.groups.size(); ++g) {
      // The exposures keep their total in a vector of its own and so use g, while the shares hold
      // it in slot 0 and so use 1 + g.
      row["share_" + s.groups[g]] = number_or_null(res.share[1 + g][i]);
    }
    currents.push_back(row);
  }
  j["currents"] = currents;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  // The same warnings as in the text report, as they come from the same function. With none,
  // "warnings" is an empty array.
  for (const study_problem &w : figure_warnings(s, res)) {
    warnings.push_back(problem_text(w));
  }
  j["warnings"] = warnings;
  return json_text(j) + "\n";
}

// A heading line and then one line per current. Heading and rows are built by separate loops, so a
// column added to one must be added to the other at the same place. With two groups there are 8
// columns: current, weight, total exposure, 2 group exposures, the share of all phases and 2 group
// shares.
std::string study_csv_text(const study_report &r) {
  const study &s = r.input;
  const study_result &res = r.result;
  std::string text = "current_kA,current_weight,exposure_total_m";
  for (const std::string &g : s.groups) {
    // The prefix and unit are joined to the group name before csv_text_cell sees it, so the whole
    // heading is treated as one cell.
    text += "," + csv_text_cell("exposure_" + g + "_m");
  }
  text += ",share_all_phases";
  for (const std::string &g : s.groups) {
    text += "," + csv_text_cell("share_" + g);
  }
  text += "\n";
  // Puts the comma before the value, not after it, so a row has no trailing comma; the first value
  // of a row passes true to leave it out.
  const auto add = [&](double v, bool first = false) {
    text += (first ? "" : ",") + number_text(v);
  };
  for (std::size_t i = 0; i < res.current.size(); ++i) {
    add(res.current[i], true);
    add(res.weight[i]);
    add(res.total_exposure[i]);
    for (std::size_t g = 0; g < s.groups.size(); ++g) {
      add(res.group_exposure[g][i]);
    }
    // Runs through slot 0 and then the groups, which is the order of the share headings. It writes
    // as many cells as there are share vectors, so their number must be one more than the groups
    // for the columns to match.
    for (const std::vector<double> &share : res.share) {
      add(share[i]);
    }
    text += "\n";
  }
  return text;
}

}  // namespace egm
