// The pieces of a continuous capture surface (geometry/ground_profile.h)
// by x, found once for the surface, for bounds of the entry height of a
// line at every angle: the line's entry point lies on the surface, so its
// height e lies within the heights of the surface, and its x within
// g + e cot(theta) over them; the pieces reaching into that x-range bound e
// again, more tightly, and so on. Along a continuous surface x never
// decreases (offset segments of a profile whose x never decreases, arcs
// turned clockwise within [0, pi]); the reaches are kept monotone all the
// same. A surface with gaps is not indexed.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/ground_profile.h"
#include "geometry/surface_bands.h"

namespace egm {

// Where the searches of each round of surface_index::entry last ended: a
// construction's lines rise, so the next search starts there. Any value is
// correct.
struct index_hints {
  std::array<std::size_t, 6> at{};
};

struct surface_index {
  bool usable = false;  // the surface is continuous and has pieces
  double y_min = 0.0, y_max = 0.0;  // m, the surface's lowest and highest point
  // x_from[i] at or below the start of piece i and of every later piece,
  // x_to[i] at or above the end of piece i and of every earlier one, m.
  std::vector<double> x_from, x_to;
  // low[j][i], high[j][i]: the lowest and highest height of pieces
  // i .. i + 2^j - 1 (an arc over its top at its circle's top), m.
  std::vector<std::vector<double>> low, high;

  // Bounds of the entry height of the line g (m) at k = cot(theta): the
  // surface's heights, then up to three rounds of heights to x-range to the
  // pieces reaching into it to their heights, each widened by slack (m)
  // for rounding, ended as soon as height (m) lies outside them; NaN when
  // not usable or no piece reaches the range.
  entry_range entry(double k, double g, double slack, double height, index_hints &hints) const;
};

// The index of a surface; not usable unless bounded (the surface is
// continuous, geometry/tower_ground.h's tower_ground) and it has pieces of
// finite heights.
surface_index surface_index_of(const std::vector<surface_piece> &surface, bool bounded);

}  // namespace egm
