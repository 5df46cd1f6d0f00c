// The constants of the stroke geometry (pi and the engine's numbers:
// numeric/constants.h; its tolerances, parallel_angle among them:
// numeric/tolerances.h).
#pragma once

#include "numeric/constants.h"
#include "numeric/tolerances.h"

namespace egm {

// The height and position (m) a missed circle reports; no capture height
// can be this low for a tower above ground.
inline constexpr double miss_marker = -1000.0;

}  // namespace egm
