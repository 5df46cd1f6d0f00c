// The backflashover rate of a study: its tower, insulation, currents and
// [backflash] made the input of the simplified CIGRE method
// (models/backflash.h), and the faults that leave it without an answer.
#pragma once

#include <optional>
#include <string>

#include "models/backflash.h"
#include "study/analyse_study.h"

namespace egm {

// The model's input: the shield wires and phases (not the objects beside
// the line) at their positions, heights above the tower's foot (m; over a
// ground profile the ground is taken level at the foot), each shield wire's
// radius its own, else section_shield_radius's; each phase's CFO its
// phase_insulation_of record's (kV); Ng of the site and the rest of
// [backflash].
backflash_input backflash_input_of(const study &s);

// What keeps a study with [backflash] from its backflashover rate, none
// when nothing does (or the study has no [backflash]): a fault keyed on the
// study file's key ("tower.conductors[2].cfo_kV", a conductor's fault with
// its conductor and field). A phase without a CFO (missing_cfo), a phase at
// or above the lowest shield wire (phase_not_below_shields, on its y), a
// phase coupled to the wires by 1 or more (phase_coupled), two shield wires
// so close that their surge impedances have no solution (wires_too_close,
// keyed on one of the two wires, the other named in the reason), a shield
// wire too low for the corona of a phase's CFO or a critical current of 0
// or less (the power-frequency voltage above the insulation's strength;
// backflash_method, keyed "backflash") are faults; no shield wire or no
// footing resistance is none: the rate is then not available
// (backflash_warning says so).
std::optional<study_problem> backflash_problem(const study &s);

// Why a study with [backflash] and no fault has no rate, "" when it has one.
std::string backflash_warning(const study &s);

// The figures of a study with no fault, sffor_total its SFFOR of all phases
// (per 100 km and year); not available (study_backflash's NaNs) where
// backflash_warning says so. Each phase's backflashover I_c is also set in
// its record of phases (phase_insulations of s), NaN where not available.
study_backflash backflash_of_study(const study &s, double sffor_total,
                                   std::vector<phase_insulation> &phases);

}  // namespace egm
