// The fourteen-conductor tower and the six parameters as a study of the
// engine: conductors "1" to "14" at their input positions and heights (m),
// 1 and 2 shield wires, 3 to 14 phases of groups "group1" to "group3"; the
// egmshield laws and angles; currents in 1 kA steps from lowest_current
// (whole_kA_current_count of them); rate_multiplier_1 also as the ground
// flash density. Analysed, it gives the four rates of EGM_double_x.
#pragma once

#include "fourteen_conductor/records.h"
#include "io/load_inputs.h"
#include "study/study.h"

namespace egm {

study fourteen_conductor_study(const conductor_xy &xy, double rate_multiplier_1, double slope_degrees,
                               double lowest_current, double rate_multiplier_2,
                               double median_current, double current_exponent);

// The study egmshield runs on the inputs its files gave (io/load_inputs.h):
// fourteen_conductor_study of the tower and the six parameters.
study study_of_inputs(const run_inputs &inputs);

// The six parameters of a study, in the parameter file's order: what
// study_of_inputs was given, read back as the same doubles.
parameter_set parameters_of_study(const study &s);

}  // namespace egm
