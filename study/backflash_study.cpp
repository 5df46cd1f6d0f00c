/*
 * Turns a study's tower, insulation and settings into the input of the backflash model, and the
 * model's answer back into figures per conductor, per phase group and for the tower.
 * backflash_problem returns the first fault it meets and consults backflash_warning before it runs
 * the model; backflash_of_study computes only when both have nothing to report. The model knows
 * shield wires and phases by their places in two lists, while the study knows them by conductor
 * index, so both lists keep the conductors' order and the loops count along to get back.
 */
#include "study/backflash_study.h"

#include <algorithm>
#include <cmath>

namespace egm {

backflash_input backflash_input_of(const study &s) {
  backflash_input in;
  const backflash_settings &b = s.backflash;
  const double section_radius = section_shield_radius(s);
  // Heights above the tower's foot: the surge impedances' images lie under
  // the ground there. Objects beside the line are not on the tower.
  const double foot = foot_height(s);
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const study_conductor &c = s.conductors[k];
    if (c.role == conductor_role::shield) {
      in.shields.push_back({c.x, c.y - foot, std::isnan(c.radius_m) ? section_radius : c.radius_m});
    } else if (c.role == conductor_role::phase) {
      in.phases.push_back({c.x, c.y - foot, phase_insulation_of(s, k).cfo_kV});
    }
  }
  in.footing_ohm = b.footing_ohm;
  in.soil_resistivity_ohm_m = b.soil_resistivity_ohm_m;
  in.span_m = span_of(s);
  in.nominal_kV = b.nominal_kV;
  in.power_frequency_factor = b.power_frequency_factor;
  in.soil_ionisation_kV_per_m = b.soil_ionisation_kV_per_m;
  in.corona_gradient_kV_per_m = b.corona_gradient_kV_per_m;
  in.ground_flash_density = s.ground_flash_density;
  return in;
}

std::optional<study_problem> backflash_problem(const study &s) {
  if (!s.backflash.given) {
    return std::nullopt;
  }
  // Without a shield wire this stays infinite, so the height check below passes every finite y and
  // the case is left to backflash_warning.
  double lowest_shield = HUGE_VAL;
  for (const study_conductor &c : s.conductors) {
    if (c.role == conductor_role::shield) {
      lowest_shield = std::fmin(lowest_shield, c.y);
    }
  }
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const study_conductor &c = s.conductors[k];
    if (c.role != conductor_role::phase) {
      continue;
    }
    if (std::isnan(phase_insulation_of(s, k).cfo_kV)) {
      return conductor_problem(problem_kind::missing_cfo, k, "cfo_kV",
                               "missing: the backflashover rate ([backflash]) needs every phase's "
                               "CFO (its own cfo_kV or [flashover] cfo_kV)");
    }
    // Written as a negation so that a NaN height is a fault too; a phase level with the lowest
    // wire also fails.
    if (!(c.y < lowest_shield)) {
      return conductor_problem(problem_kind::phase_not_below_shields, k, "y",
                               "the phase stands at or above the lowest shield wire: the "
                               "backflashover rate ([backflash]) needs the shield wires above "
                               "every phase");
    }
  }
  // After the checks above, so that a missing CFO is reported even where no footing resistance is
  // given; before the model, which would otherwise run with a NaN footing or no shield wires.
  if (!backflash_warning(s).empty()) {
    return std::nullopt;
  }
  backflash_input in = backflash_input_of(s);
  const std::vector<backflash_phase_input> phases = in.phases;
  std::vector<std::size_t> shields;  // the conductor of each of in.shields
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (s.conductors[k].role == conductor_role::shield) {
      shields.push_back(k);
    }
  }
  std::size_t p = 0;
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (s.conductors[k].role != conductor_role::phase) {
      continue;
    }
    // One phase per run, so that a coupling error can be pinned to conductor k; p advances on
    // phases only, in the order backflash_input_of added them.
    in.phases = {phases[p++]};
    try {
      backflash(in, s.currents);
    } catch (const backflash_coupling_error &e) {
      return conductor_problem(problem_kind::phase_coupled, k, "", e.what());
    } catch (const backflash_wires_error &e) {
      // The model numbers the wires within in.shields: with conductors phase, shield, shield,
      // e.other = 1 gives shields[1] = 2, hence tower.conductors[2]. Only this record's key is
      // used, in the reason below.
      const study_problem other = conductor_problem(problem_kind::wires_too_close, shields[e.other], "", "");
      return conductor_problem(problem_kind::wires_too_close, shields[e.wire], "",
                               std::string(e.what()) + ": the other is " + other.key +
                                   "; give them as one shield wire");
    } catch (const backflash_error &e) {
      study_problem method;
      method.kind = problem_kind::backflash_method;
      method.key = "backflash";
      method.reason = e.what();
      return method;
    }
  }
  return std::nullopt;
}

std::string backflash_warning(const study &s) {
  if (!s.backflash.given) {
    return "";
  }
  if (first_shield(s) < 0) {
    return "[backflash] on a tower without a shield wire: BFR and TFR not available";
  }
  if (std::isnan(s.backflash.footing_ohm)) {
    return "[backflash] without footing_ohm: BFR and TFR not available (a route's footing_ohm "
           "column gives each tower's)";
  }
  return "";
}

study_backflash backflash_of_study(const study &s, double sffor_total,
                                   std::vector<phase_insulation> &phases) {
  study_backflash r;
  const std::size_t n = s.conductors.size();
  // Sized before any return, so that a caller can index by conductor or group even when there is
  // no rate.
  r.shield_impedance.assign(n, not_given);
  r.coupling.assign(n, not_given);
  r.backflash_critical.conductor.assign(n, not_given);
  r.backflash_critical.group.assign(s.groups.size(), not_given);
  r.backflash_critical.total = not_given;
  // backflash_problem tries the model phase by phase, so the run below for all phases together
  // comes only after each has passed alone.
  if (!s.backflash.given || !backflash_warning(s).empty() || backflash_problem(s).has_value()) {
    return r;
  }
  const backflash_figures f = backflash(backflash_input_of(s), s.currents);
  if (f.phases.empty()) {
    return r;
  }
  r.strokes_to_line = f.strokes_to_line;
  std::size_t p = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const study_conductor &c = s.conductors[k];
    if (c.role != conductor_role::phase) {
      continue;
    }
    const backflash_phase &ph = f.phases[p];
    r.shield_impedance[k] = ph.shield_impedance_ohm;
    r.coupling[k] = ph.coupling;
    r.backflash_critical.conductor[k] = ph.backflash_critical_kA;
    phases[k].backflash_critical_kA = ph.backflash_critical_kA;
    // The model's first_phase counts phases only: on a tower of shield, phase, phase its 0 becomes
    // conductor 1 here.
    if (p == f.first_phase) {
      r.first_phase = static_cast<int>(k);
    }
    const auto g = static_cast<std::size_t>(
        std::find(s.groups.begin(), s.groups.end(), c.group) - s.groups.begin());
    double &lowest = r.backflash_critical.group[g];
    // NaN marks a group with no phase so far; phases of 120 and then 95 kA leave 95.
    lowest = std::isnan(lowest) ? ph.backflash_critical_kA : std::fmin(lowest, ph.backflash_critical_kA);
    ++p;
  }
  r.backflash_critical.total = f.phases[f.first_phase].backflash_critical_kA;
  r.bfr = f.bfr;
  r.tfr = sffor_total + f.bfr;
  return r;
}

}  // namespace egm
