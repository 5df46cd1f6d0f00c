// The exposure construction in its literal form: the same window as
// get_EGM_expose_arc_section, and every stroke line examined by scan itself
// (all fourteen circles, both points, the whole table and the plain maximum
// search). The reference the fast construction must equal to the bit.
#pragma once

#include "fourteen_conductor/records.h"

namespace egm_reference {

void reference_expose_arc_section(double current, double theta, double slope_degrees,
                                  const egm::conductor_xy &xy, egm::exposure_bounds &bounds);

// Both constructions for current (kA), theta (radians) and slope (degrees):
// the first element (0-based) whose bits differ (NaN equal to NaN), or -1
// when they agree throughout. fast and literal receive the two results.
int section_mismatch(double current, double theta, double slope_degrees,
                     const egm::conductor_xy &xy, egm::exposure_bounds &fast,
                     egm::exposure_bounds &literal);

}  // namespace egm_reference
