/*
 * Builds the conductor records by number, with the header's index helpers settling role, group and
 * coordinates.
 */
#include "io/tower_file.h"

#include <string>

namespace egm {

std::vector<study_conductor> tower_conductors(const tower_coordinates &xy) {
  std::vector<study_conductor> conductors;
  for (int k = 1; k <= conductor_count; ++k) {
    study_conductor c;
    c.name = std::to_string(k);
    const int g = conductor_group(k);
    c.role = g == 0 ? conductor_role::shield : conductor_role::phase;
    // Conductor 7 gives g = 2, hence entry 1, "group2"; a shield's 0 must not reach the index.
    c.group = g == 0 ? "" : phase_groups[static_cast<std::size_t>(g - 1)].key;
    c.x = position_of(xy, k);
    c.y = height_of(xy, k);
    conductors.push_back(c);
  }
  return conductors;
}

}  // namespace egm
