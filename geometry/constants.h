// The constants every part of the method shares.
#pragma once

namespace egm {

// pi and pi/2 as the method writes them: degrees d become (d / 180) * pi,
// the division first, and a vertical stroke is theta == half_pi exactly.
inline constexpr double pi = 3.141592653589793;
inline constexpr double half_pi = 1.5707963267948966;

// The height and position (m) a missed circle reports; no capture height
// can be this low for a tower above ground.
inline constexpr double miss_marker = -1000.0;

// Number of conductors of a tower: two shield wires, then twelve phase
// conductors in four sets of three. Rows of the fixed tables are this long.
inline constexpr int conductor_count = 14;

}  // namespace egm
