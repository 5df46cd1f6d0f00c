// The ground under a tower, one value for every stage of a construction:
// the sweep, its literal lines, the exact construction and the I_m search
// all read it.
//
// Three grounds, the simplest first:
//  * level: the ground line at height 0; a line goes to the ground when its
//    highest crossing is below the ground striking distance rho (m);
//  * a plane slope: the same level ground in the frame turned onto the
//    slope (the conductors turned by turn_points, the stroke angles by the
//    study's turned_angle); the record is that of level ground;
//  * a profile (geometry/ground_profile.h): a line goes to the ground when
//    its highest crossing is below the height where it enters the region
//    within rho of the profile (ground_entry_height); the record holds the
//    profile's capture surface, made once per current.
// level is the ground distance a level construction works to: rho on level
// ground, z0 + rho over a profile all at height z0 (flat), and over any
// other profile its lowest bound, at or below every line's entry height,
// which the sweep's level stage and the exact construction's level events
// work to.
#pragma once

#include <atomic>
#include <vector>

#include "geometry/ground_profile.h"

namespace egm {

enum class ground_kind { level, plane_slope, profile };

struct tower_ground {
  ground_kind kind = ground_kind::level;
  double rho = 0.0;     // m, the ground striking distance
  double level = 0.0;   // m, the level construction's ground distance (see above)
  double lowest = 0.0;  // m, at or below every line's entry height (rho on level ground): the sweep's level stage
  // Over a profile only (else null, empty, false and 0):
  const ground_profile *profile = nullptr;
  std::vector<surface_piece> surface;  // capture_surface(*profile, rho)
  bool bounded = false;    // the surface is continuous: its bounds hold
  bool flat = false;       // every point of the profile at one height: level ground at level
  double magnitude = 0.0;  // m, the largest |x|, |z| of the profile plus rho
};

// Whether the exact construction takes the ground as level ground at
// ground.level: no profile, or a flat one (its entry height is then
// z0 + rho at every line, and the level construction's formula gives it).
inline bool exact_level(const tower_ground &ground) { return ground.profile == nullptr || ground.flat; }

// Level ground (or a plane slope, in the turned frame) at ground distance
// rho, m: level and lowest rho.
tower_ground level_ground(double rho, ground_kind kind = ground_kind::level);

// The ground of a profile p at ground distance rho (m): its capture
// surface, whether that is continuous (a piece's end the next one's start
// within 1e-9 of the magnitudes), its lowest bound (the surface's lowest
// point, else the profile's lowest height, less that slack; -inf, unbounded,
// when not finite) and level (z0 + rho when flat, else the lowest bound).
// When stop is given and becomes true, the surface is left unfinished
// (capture_surface's stop): the ground is then to be discarded.
tower_ground tower_ground_of(const ground_profile &p, double rho, const std::atomic<bool> *stop = nullptr);

}  // namespace egm
