// The fourteen conductors of a tower as a geometry file gives them: who is
// a shield wire, who belongs to which phase group, and where each stands.
// The fourteen-conductor program's files and a study's geometry_file hold
// this tower; io/load_inputs.h reads it.
//
// Conductors 1 and 2 are the shield wires; 3 to 14 are the phase conductors
// in four sets of three (3-5, 6-8, 9-11, 12-14). Phase group g takes the
// g-th conductor of every set: top, middle and bottom in the built-in tower.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "study/study.h"

namespace egm {

// Number of conductors of a tower: two shield wires, then twelve phase
// conductors in four sets of three.
inline constexpr int conductor_count = 14;
inline constexpr int shield_wire_count = 2;
inline constexpr int phase_group_count = 3;

struct phase_group {
  int number;                       // 1 to 3
  const char *key;                  // "group1" ...: names of its rate and share
  const char *place;                // its place in each set of the built-in tower
  std::array<int, 4> conductors;    // 1-based, rising
};

inline constexpr std::array<phase_group, phase_group_count> phase_groups = {{
    {1, "group1", "top", {3, 6, 9, 12}},
    {2, "group2", "middle", {4, 7, 10, 13}},
    {3, "group3", "bottom", {5, 8, 11, 14}},
}};

// Phase group of conductor k (1-based): 0 for a shield wire, else 1 to 3.
constexpr int conductor_group(int k) {
  return k <= shield_wire_count ? 0 : (k - shield_wire_count - 1) % phase_group_count + 1;
}

// The fourteen horizontal positions, then the fourteen heights (m), as the
// geometry file holds them, in the unrotated frame of the file.
using tower_coordinates = std::array<double, 2 * conductor_count>;

// Horizontal position and height (m) of conductor k (1-based).
constexpr double position_of(const tower_coordinates &xy, int k) {
  return xy[static_cast<std::size_t>(k - 1)];
}
constexpr double height_of(const tower_coordinates &xy, int k) {
  return xy[static_cast<std::size_t>(conductor_count + k - 1)];
}

// The tower as a study's conductors: named "1" to "14", 1 and 2 shield
// wires, the others phases of groups "group1" to "group3", each at its
// position and height of xy as they stand (NaN kept), no radius, no
// critical current, no CFO.
std::vector<study_conductor> tower_conductors(const tower_coordinates &xy);

}  // namespace egm
