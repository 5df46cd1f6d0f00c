// The electrogeometric construction for one current and one stroke angle.
//
// The tower (radii: shield for conductors 1-2, phase for 3-14) is turned by
// the slope (degrees); stroke lines at angle theta (radians, 0 < theta < pi),
// 1/sin(theta) apart on the ground, sweep a window holding every capture
// circle (striking distances and window: analysis/sweep_plan.h); scan's
// rules record each conductor's run. bounds receives, per conductor, the
// ground positions (m) where its run starts and ends, 0 and 0 when it took
// no line. NaN coordinates are passed over by the window; a window that is
// NaN, infinite or too wide for a 32-bit count holds no line.
#pragma once

#include "fourteen_conductor/records.h"

namespace egm {

void get_EGM_expose_arc_section(double current, double theta, double slope_degrees,
                                const conductor_xy &xy, exposure_bounds &bounds);

}  // namespace egm
