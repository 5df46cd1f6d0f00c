// What a program says on standard error before the analysis starts, so that
// no run is silently long, silently empty, or starts more threads than the
// machine can hold.
#pragma once

#include "fourteen_conductor/records.h"
#include "study/threads.h"

namespace egm {

// One warning when the case examines far more stroke lines than a tower
// normally needs (over 1e9; the built-in tower needs under 1e7), so that a
// run of hours (currents in the thousands of kA, say) is never silent; or
// when it examines none at all (an empty current grid, or every sweep window
// not a number, infinite or too wide for its 32-bit line count), so that a
// rate of 0 or NaN is never taken for a result. slope in degrees, lowest
// current in kA.
void warn_run_size(double slope_degrees, double lowest_current, const conductor_xy &xy);

}  // namespace egm
