// The backflashover rate of a study: its tower, insulation, currents and
// [backflash] made the input of the simplified CIGRE method
// (models/backflash.h), and the faults that leave it without an answer.
#pragma once

#include <string>

#include "models/backflash.h"
#include "study/analyse_study.h"

namespace egm {

// The model's input: the shield wires and phases (not the objects beside
// the line) at their positions, heights above the tower's foot (m; over a
// ground profile the ground is taken level at the foot), each shield wire's
// radius its own, else [backflash] shield_radius_m, else
// default_shield_radius_m; each phase's CFO its own, else the study's (kV);
// Ng of the site and the rest of [backflash].
backflash_input backflash_input_of(const study &s);

// What keeps a study with [backflash] from its backflashover rate: key the
// study file's key at fault ("tower.conductors[2].cfo_kV"), what the
// reason; both empty when nothing does (or the study has no [backflash]).
// A phase without a CFO, a phase at or above the lowest shield wire, a
// shield wire too low for the corona of a phase's CFO, a phase coupled to
// the wires by 1 or more, two shield wires so close that their surge
// impedances have no solution (keyed on one of the two wires, the
// other named in what), a critical current of 0 or less (the
// power-frequency voltage above the insulation's strength) are faults; no
// shield wire or no footing resistance is none: the rate is then not
// available (backflash_warning says so).
struct backflash_fault {
  std::string key;
  std::string what;
};
backflash_fault backflash_problem(const study &s);

// Why a study with [backflash] and no fault has no rate, "" when it has one.
std::string backflash_warning(const study &s);

// The figures of a study with no fault, sffor_total its SFFOR of all phases
// (per 100 km and year); not available (study_backflash's NaNs) where
// backflash_warning says so.
study_backflash backflash_of_study(const study &s, double sffor_total);

}  // namespace egm
