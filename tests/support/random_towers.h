// Random towers for the property tests: positions and heights drawn
// uniformly, capture radii from the striking distances of a random current,
// and the symmetric forms that make exact ties.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <random>
#include <vector>

#include "fourteen_conductor/records.h"

namespace egm_test {

// Fourteen positions uniform in [-half_width, half_width] and heights in
// [low, high] (m).
egm::conductor_xy random_tower(std::mt19937_64 &rng, double half_width, double low, double high);

// A transmission tower with its capture radii (rows of conductor_table):
// positions within 15 m of the axis, heights 5 to 90 m, the radii of a
// current of 1 to 250 kA (shield 1.63 (5.015 I^0.578)^1.125 for
// conductors 1-2, phase 10 I^0.65), and a ground striking distance of 0.5
// to 1 shield radius.
egm::conductor_table random_capture_table(std::mt19937_64 &rng, double &ground);

// random_tower(rng, half_width, low, high) as a conductor_table, with the
// fourteen radii then drawn uniformly in [r_low, r_high] (m).
egm::conductor_table random_table(std::mt19937_64 &rng, double half_width, double low, double high,
                                  double r_low, double r_high);

// The columns of any number of circles (m), as circle_set reads them.
struct circle_columns {
  std::vector<double> x, y, r;
};

// n circles drawn conductor by conductor: position uniform in
// [-half_width, half_width], height in [low, high], then radius().
circle_columns random_circles(std::mt19937_64 &rng, int n, double half_width, double low,
                              double high, const std::function<double()> &radius);

// Conductors 2k+2 made the mirror images of 2k+1 about the vertical axis:
// first row negated, the other rows copied. For vertical strokes the lines
// at mirrored positions and the line on the axis meet exact ties.
template <std::size_t N>
std::array<double, N> mirrored(std::array<double, N> t) {
  constexpr std::size_t n = egm::conductor_count;
  for (std::size_t k = 0; k + 1 < n; k += 2) {
    t[k + 1] = -t[k];
    for (std::size_t row = 1; row < N / n; ++row) {
      t[row * n + k + 1] = t[row * n + k];
    }
  }
  return t;
}

}  // namespace egm_test
