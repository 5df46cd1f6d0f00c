/*
 * Draws random conductor tables and circles from a generator the caller owns, so a seed reproduces
 * a test case. The tables are stored by rows: all positions, then all heights, then all radii.
 * Changing the order of the draws changes the data every seed gives.
 */
#include "tests/support/random_towers.h"

#include <cmath>

namespace egm_test {

egm::conductor_xy random_tower(std::mt19937_64 &rng, double half_width, double low, double high) {
  std::uniform_real_distribution<double> pos(-half_width, half_width);
  std::uniform_real_distribution<double> height(low, high);
  egm::conductor_xy xy{};
  for (std::size_t k = 0; k < egm::conductor_count; ++k) {
    // Position and height are drawn in turn for each conductor, though they are stored a row
    // apart.
    xy[k] = pos(rng);
    xy[egm::conductor_count + k] = height(rng);
  }
  return xy;
}

egm::conductor_table random_capture_table(std::mt19937_64 &rng, double &ground) {
  const double i = std::uniform_real_distribution<double>(1.0, 250.0)(rng);
  const double phase = 10.0 * std::pow(i, 0.65);
  // Both radii follow from the one current; at 1 kA each is about 10 m.
  const double shield = 1.63 * std::pow(5.015 * std::pow(i, 0.578), 1.125);
  const egm::conductor_xy xy = random_tower(rng, 15.0, 5.0, 90.0);
  egm::conductor_table t{};
  for (std::size_t k = 0; k < 2 * egm::conductor_count; ++k) {
    t[k] = xy[k];
  }
  for (std::size_t k = 0; k < egm::conductor_count; ++k) {
    // The first two conductors get the shield radius, the other twelve the phase radius.
    t[2 * egm::conductor_count + k] = k < 2 ? shield : phase;
  }
  ground = std::uniform_real_distribution<double>(0.5, 1.0)(rng) * shield;
  return t;
}

egm::conductor_table random_table(std::mt19937_64 &rng, double half_width, double low, double high,
                                  double r_low, double r_high) {
  const egm::conductor_xy xy = random_tower(rng, half_width, low, high);
  std::uniform_real_distribution<double> radius(r_low, r_high);
  egm::conductor_table t{};
  for (std::size_t k = 0; k < 2 * egm::conductor_count; ++k) {
    t[k] = xy[k];
  }
  for (std::size_t k = 0; k < egm::conductor_count; ++k) {
    t[2 * egm::conductor_count + k] = radius(rng);
  }
  return t;
}

circle_columns random_circles(std::mt19937_64 &rng, int n, double half_width, double low,
                              double high, const std::function<double()> &radius) {
  std::uniform_real_distribution<double> pos(-half_width, half_width);
  std::uniform_real_distribution<double> height(low, high);
  circle_columns c;
  for (int k = 0; k < n; ++k) {
    c.x.push_back(pos(rng));
    c.y.push_back(height(rng));
    // The callback runs last for each circle, so it may draw from the same generator and stay
    // reproducible. With n zero or less the columns are empty.
    c.r.push_back(radius());
  }
  return c;
}

}  // namespace egm_test
