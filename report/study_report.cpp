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

const char *kind_of_angles(const angle_model &a) {
  switch (a.kind) {
    case angle_kind::egmshield:
      return "egmshield (0.75 cos^3, 1 to 179 degrees)";
    case angle_kind::vertical:
      return "vertical";
    case angle_kind::cos_power:
      return "cos^m";
  }
  return "";
}

// The ground of the model line: the slope and how strokes meet it, or the
// profile (strokes always from the true vertical).
std::string ground_text(const study &s) {
  char text[160];
  if (!s.profile.x.empty()) {
    std::snprintf(text, sizeof text,
                  "ground profile of %zu points from x = %g to %g m (strokes from the true vertical)",
                  s.profile.x.size(), s.profile.x.front(), s.profile.x.back());
  } else {
    std::snprintf(text, sizeof text, "slope %g degrees (%s)", s.slope_degrees,
                  s.slope_mode == slope_treatment::vertical ? "strokes from the true vertical"
                                                             : "strokes turned with the ground");
  }
  return text;
}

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

// The backflashover section of a study with [backflash]: its settings, N_L,
// each phase's Z_g, C_p and I_c, the phase that flashes first, BFR and TFR;
// "not available" and why when there are none.
void backflash_rows(std::FILE *out, const study_report &r) {
  const study &s = r.input;
  const backflash_settings &b = s.backflash;
  const study_backflash &f = r.result.backflash;
  char footing[40] = "not given";
  if (!std::isnan(b.footing_ohm)) {
    std::snprintf(footing, sizeof footing, "%g ohm", b.footing_ohm);
  }
  std::fprintf(out,
               "\nBackflashover, simplified CIGRE method (footing %s, soil %g ohm*m, span %g m, "
               "%g kV, K_PF %g)\n",
               footing, b.soil_resistivity_ohm_m, span_of(s), b.nominal_kV, b.power_frequency_factor);
  if (f.first_phase < 0) {
    const std::string why = backflash_warning(s);
    std::fprintf(out, "  not available%s%s\n", why.empty() ? "" : ": ", why.c_str());
    return;
  }
  std::fprintf(out, "  %-20s %14.6g per 100 km and year\n", "strokes to the line", f.strokes_to_line);
  std::fprintf(out, "  %-20s %14s %14s %14s\n", "", "Z_g ohm", "C_p", "I_c kA");
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (s.conductors[k].role == conductor_role::phase) {
      std::fprintf(out, "  conductor %-10s %14.6g %14.6g %14.6g\n", name_text(s.conductors[k].name).c_str(),
                   f.shield_impedance[k], f.coupling[k], f.critical_current.conductor[k]);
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
  nlohmann::ordered_json settings(nullptr);
  if (s.backflash.given) {
    const backflash_input used = backflash_input_of(s);
    settings = nlohmann::ordered_json::object();
    // The span after the soil's resistivity, where it stood while it was a
    // key of [backflash].
    for (const backflash_key &k : backflash_keys) {
      settings[k.name] = number_or_null(k.value == &backflash_settings::shield_radius_m
                                            ? used.shield_radius_m
                                            : s.backflash.*k.value);
      if (k.value == &backflash_settings::soil_resistivity_ohm_m) {
        settings["span_m"] = used.span_m;
      }
    }
  }
  j["backflash"] = settings;
  j["strokes_to_line_per_100km_year"] = number_or_null(f.strokes_to_line);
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
  j["backflash_critical_current_kA"] = figures_json(r, f.critical_current);
  j["backflash_first_phase"] =
      f.first_phase < 0 ? nlohmann::ordered_json(nullptr)
                        : nlohmann::ordered_json(s.conductors[static_cast<std::size_t>(f.first_phase)].name);
  j["bfr_per_100km_year"] = number_or_null(f.bfr);
  j["tfr_per_100km_year"] = number_or_null(f.tfr);
}

}  // namespace

std::string group_members(const study &s, std::size_t g) {
  std::string text;
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (group_number(s, k) == static_cast<int>(g + 1)) {
      text += (text.empty() ? "" : ", ") + s.conductors[k].name;
    }
  }
  return text;
}

nlohmann::ordered_json number_or_null(double v) {
  return std::isnan(v) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(v);
}

void write_study_text(std::FILE *out, const study_report &r) {
  const study &s = r.input;
  std::fprintf(out, "egmshield report\nInputs: %s\n\n", r.source.c_str());
  std::fprintf(out, "Tower (metres)\n  %-10s  %-8s  %-10s  %10s  %10s  %14s\n", "conductor", "role",
               "group", "position", "height", "I_c kA");
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const study_conductor &c = s.conductors[k];
    const bool phase = c.role == conductor_role::phase;
    std::fprintf(out, "  %-10s  %-8s  %-10s  %10.3f  %10.3f  %14.6g\n", name_text(c.name).c_str(),
                 name_of(conductor_roles, c.role), phase ? name_text(c.group).c_str() : "-", c.x, c.y,
                 r.result.critical_current[k]);
  }
  std::fprintf(out,
               "\nModel: striking distance %s, stroke angles %s, %s, stroke lines %g m apart\n",
               distance_kind_name(s.distances.kind), kind_of_angles(s.angles),
               ground_text(s).c_str(), s.spacing_m);
  std::fprintf(out, "Currents: %d from %g kA in steps of %g kA, %s median %g kA; Ng %g per km2 "
               "and year\n",
               s.count, s.lowest_kA, s.step_kA,
               s.currents.kind == current_kind::log_normal ? "log-normal" : "log-logistic",
               s.currents.median_kA, s.ground_flash_density);
  figure_rows(out, r, "Shielding-failure rate SFR", "per 100 km and year", r.result.sfr);
  figure_rows(out, r, "Shielding-failure flashover rate SFFOR", "per 100 km and year",
              r.result.sffor);
  figure_rows(out, r, "Maximum shielding-failure current I_m", "kA; nan: still exposed at the "
              "highest current", r.result.max_current);
  if (s.backflash.given) {
    backflash_rows(out, r);
  }
  std::fprintf(out, "\nShare rates\n");
  std::fprintf(out, "  %-20s %14.6f\n", "total_rate", r.result.rate[0]);
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    std::fprintf(out, "  %-20s %14.6f\n", name_text(s.groups[g] + "_rate").c_str(), r.result.rate[1 + g]);
  }
}

void write_construction_comparison(std::FILE *out, double spacing_m, const study_result &sweep,
                                   const study_result &exact) {
  char lines[40];
  std::snprintf(lines, sizeof lines, "lines %g m apart", spacing_m);
  std::fprintf(out, "\nConstructions compared (all phases)\n  %-36s  %16s  %16s\n", "", lines,
               "exact");
  const struct {
    const char *name;
    double a, b;
  } rows[] = {{"SFR per 100 km and year", sweep.sfr.total, exact.sfr.total},
              {"SFFOR per 100 km and year", sweep.sffor.total, exact.sffor.total},
              {"I_m, kA", sweep.max_current.total, exact.max_current.total},
              {"total_rate", sweep.rate[0], exact.rate[0]}};
  for (const auto &row : rows) {
    std::fprintf(out, "  %-36s  %16.6g  %16.6g\n", row.name, row.a, row.b);
  }
}

std::string study_json_text(const study_report &r) {
  const study &s = r.input;
  const study_result &res = r.result;
  nlohmann::ordered_json j;
  j["source"] = r.source;
  j["model"] = {{"striking_distance", distance_kind_name(s.distances.kind)},
                {"angles", kind_of_angles(s.angles)},
                {"slope_treatment", name_of(slope_treatments, s.slope_mode)},
                {"spacing_m", s.spacing_m},
                {"slope_degrees", s.slope_degrees},
                {"ground_flash_density", s.ground_flash_density}};
  if (!s.profile.x.empty()) {
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < s.profile.x.size(); ++k) {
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
                     {"critical_current_kA", number_or_null(res.critical_current[k])}});
  }
  j["tower"] = tower;
  nlohmann::ordered_json rates = nlohmann::ordered_json::object();
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    rates[s.groups[g] + "_rate"] = number_or_null(res.rate[1 + g]);
  }
  rates["total_rate"] = number_or_null(res.rate[0]);
  j["rates"] = rates;
  j["sfr_per_100km_year"] = figures_json(r, res.sfr);
  j["sffor_per_100km_year"] = figures_json(r, res.sffor);
  j["max_shielding_current_kA"] = figures_json(r, res.max_current);
  backflash_json(r, j);
  nlohmann::ordered_json currents = nlohmann::ordered_json::array();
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
      row["share_" + s.groups[g]] = number_or_null(res.share[1 + g][i]);
    }
    currents.push_back(row);
  }
  j["currents"] = currents;
  return json_text(j) + "\n";
}

std::string study_csv_text(const study_report &r) {
  const study &s = r.input;
  const study_result &res = r.result;
  std::string text = "current_kA,current_weight,exposure_total_m";
  for (const std::string &g : s.groups) {
    text += "," + csv_text_cell("exposure_" + g + "_m");
  }
  text += ",share_all_phases";
  for (const std::string &g : s.groups) {
    text += "," + csv_text_cell("share_" + g);
  }
  text += "\n";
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
    for (const std::vector<double> &share : res.share) {
      add(share[i]);
    }
    text += "\n";
  }
  return text;
}

}  // namespace egm
