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
//   [model]      striking_distance = "egmshield" | "love" | "ieee-1243" |
//                "ieee-1410" | "brown-whitehead" | "armstrong-whitehead" |
//                { shield = [A, b], phase = [A, b], ground = [A, b] } (or
//                ground_factor = beta in place of ground);
//                beta_coefficient (ieee-1243, 0.168), beta_height = "phase" |
//                "shield" (ieee-1243, "phase");
//                angles = "egmshield" | "vertical" |
//                { cos_power = m, step_degrees = s } (for both keys the
//                former name "specified" is read as "egmshield", with a
//                warning);
//                slope_treatment = "rotate" | "vertical";
//                construction = "sweep" | "exact"; spacing_m (1)
//   [currents]   lowest_kA (5), step_kA (1), count (101, or egmshield's count
//                for a step of 1), distribution = { kind = "log-logistic",
//                median_kA, exponent } | { kind = "log-normal", median_kA,
//                sigma }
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

// The same for study text; name stands for the file in messages, and a
// geometry_file is taken relative to its folder.
int read_study_text(const std::string &text, const std::string &name, study &s);

}  // namespace egm
