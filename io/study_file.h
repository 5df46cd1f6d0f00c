// Study files: a tower study in TOML (toml++), every key checked.
//
//   [tower]      conductors = [{ name, role = "shield" | "phase", group, x, y,
//                                radius, critical_current_kA, cfo_kV }]
//                (m, kA, kV; 1 to 64 conductors; group for phases only,
//                default "phases", not "total", "all_phases" or
//                "conductor ..."; a radius below the height), or
//                geometry_file = "tower.txt" (28 numbers, relative to the
//                study file's folder unless absolute, within the ranges of x
//                and y: egmshield's roles, its groups group1 to group3,
//                conductors named 1 to 14, no radii and so no CFO)
//   [model]      striking_distance = a name of distance_models
//                ("egmshield", "ieee-1243", ...) with that model's keys
//                beside it (ieee-1243's beta_coefficient and beta_height),
//                or the table of the study's own laws { shield, phase,
//                ground | ground_factor };
//                angles = a name of angle_distributions ("egmshield",
//                "vertical") or { cos_power = m, step_degrees = s } (a
//                model's former name, "specified" for egmshield, is read
//                as its name, with a warning);
//                slope_treatment = "rotate" | "vertical";
//                construction = "sweep" | "exact"; spacing_m (1)
//   [currents]   lowest_kA (5), step_kA (1), count (101, or egmshield's count
//                for a step of 1), distribution = { kind = a name of
//                current_distributions ("log-logistic", "log-normal"), that
//                model's keys }
// A model's keys, their ranges and defaults are its registry entry's
// (models/model_keys.h); a key another model takes beside its name is an
// error naming that model.
//   [site]       slope_degrees (0), ground_flash_density (2.8 per km^2 and
//                year), rate_multiplier_1 (2.8), rate_multiplier_2 (1)
//   [flashover]  cfo_kV, for every phase without its own
// Unknown keys, wrong types, missing roles or coordinates and values out of
// range are errors naming the file, the line and the key. The file is read
// by read_input_file (io/read_file.h); one that cannot be read is an error
// saying why. A study too large for memory (check_study_size) is refused;
// warnings (a short geometry file, a long run, a former name) are kept in study::warnings
// and also go to standard error.
#pragma once

#include <string>

#include "study/study.h"

namespace egm {

// Read the study file at path into s. Returns 0, or 1 after
// "<program>: study file <path>, line <l>: <key>: <what is wrong>",
// "<program>: cannot open study file <path>: <why>" or
// "<program>: study file <path>: <the analysis would not fit>".
int read_study_file(const std::string &path, study &s);

// The same, saying nothing: 0, or 1 with fault the record of what keeps the
// study from being read (problem_text words it as read_study_file says it,
// the program's name left out); the warnings of a study read stay in
// s.warnings, unsaid.
int read_study_file(const std::string &path, study &s, study_problem &fault);

// The same for study text; name stands for the file in messages, and a
// geometry_file is taken relative to its folder.
int read_study_text(const std::string &text, const std::string &name, study &s);

}  // namespace egm
