// The picture of one sweep of egmshield's tower (study/study_picture.h):
// the cell of its study, so that the window is that of the exposure
// construction and the runs are the bounds get_EGM_expose_arc_section
// gives; the groups named by their numbers, the widths each run's end -
// start, as egmshield's share rates take them.
#pragma once

#include "fourteen_conductor/records.h"
#include "study/study_picture.h"

namespace egm {

// egmshield's tower at current (kA), stroke angle (degrees, converted as
// (degrees / 180) * pi) and slope (degrees).
sweep_picture sweep_lines(double current, double angle_degrees, double slope_degrees,
                          const conductor_xy &xy);

}  // namespace egm
