// The constants of the stroke geometry (pi and the engine's numbers:
// numeric/constants.h).
#pragma once

#include "numeric/constants.h"

namespace egm {

// The height and position (m) a missed circle reports; no capture height
// can be this low for a tower above ground.
inline constexpr double miss_marker = -1000.0;

// Stroke lines within this angle (radians) of the ground line run along
// it: they meet it nowhere, and every crossing of such a line with a
// circle lies at one height but for rounding, which alone would decide it.
// A whole-degree slope and the grid's angle that makes 180 degrees with it
// come out about 4e-16 from parallel; the nearest angles that are not
// parallel, a thousandth of a degree off, are 1.7e-5 from it.
inline constexpr double parallel_angle = 1e-9;

}  // namespace egm
