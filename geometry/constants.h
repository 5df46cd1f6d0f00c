// The constants of the stroke geometry (pi and the engine's numbers:
// numeric/constants.h).
#pragma once

#include "numeric/constants.h"

namespace egm {

// The height and position (m) a missed circle reports; no capture height
// can be this low for a tower above ground.
inline constexpr double miss_marker = -1000.0;

// Number of conductors of a tower: two shield wires, then twelve phase
// conductors in four sets of three. Rows of the fixed tables are this long.
inline constexpr int conductor_count = 14;

}  // namespace egm
