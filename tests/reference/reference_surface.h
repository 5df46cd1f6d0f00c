// The circle's crossings with a capture surface written plainly, as the
// reference circle_surface_crossings is held to: every piece of the surface
// met in full (an arc's circle with the circle, a segment's or a ray's line
// with it), none passed over for lying clear of the circle.
#pragma once

#include <vector>

#include "geometry/ground_profile.h"

namespace egm_reference {

std::vector<egm::surface_crossing> reference_surface_crossings(const std::vector<egm::surface_piece> &surface,
                                                               double cx, double cy, double r);

}  // namespace egm_reference
