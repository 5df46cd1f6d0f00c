// The capture surface's index against the entry height worked out from the
// profile itself (ground_entry_height, from the profile's disks and strips,
// not from the surface): its bounds hold every line's entry height, over
// random profiles, distances, angles and lines asked for in any order; on
// level ground they close on z + rho.
#include "exact/surface_index.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "sweep/sweep_profile.h"

namespace {

// The rounding room capture_over gives the index for the line g at
// k = cot(theta) over a surface of magnitude size (m).
double room(double size, double g, double k) { return 1e-9 * (size + 2.0 * std::fabs(g)) * (1.0 + std::fabs(k)); }

TEST(SurfaceIndex, BoundsHoldTheEntryHeightOfEveryLine) {
  std::mt19937_64 rng(20261220);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 150; ++trial) {
    egm::ground_profile p;
    const int points = 2 + static_cast<int>(unit(rng) * 40.0);
    double x = -100.0 * unit(rng), z = 10.0 * (unit(rng) - 0.5);
    for (int i = 0; i < points; ++i) {
      p.x.push_back(x);
      p.z.push_back(z);
      const double kind = unit(rng);
      x += kind < 0.1 ? 0.0 : 15.0 * unit(rng);  // a vertical face now and then
      z += kind < 0.2 ? 20.0 * (unit(rng) - 0.5) : kind < 0.35 ? 0.0 : 8.0 * (unit(rng) - 0.5);
    }
    const double rho = 1.0 + (trial % 3 == 0 ? 300.0 : 40.0) * unit(rng);
    const egm::tower_ground g = egm::tower_ground_of(p, rho);
    const egm::surface_index index = egm::surface_index_of(g.surface, g.bounded);
    ASSERT_EQ(index.usable, g.bounded);
    if (!index.usable) {
      continue;
    }
    egm::index_hints hints;
    for (int line = 0; line < 200; ++line) {
      const double theta = 0.05 + (3.141592653589793 - 0.1) * unit(rng);
      const double k = std::cos(theta) / std::sin(theta);
      const double at = -300.0 + 600.0 * unit(rng);
      const egm::entry_range bounds = index.entry(k, at, room(g.magnitude, at, k), NAN, hints);
      const double entry = egm::ground_entry_height(p, rho, theta, at);
      EXPECT_LE(bounds.lo, entry) << trial << " " << theta << " " << at;
      EXPECT_GE(bounds.hi, entry) << trial << " " << theta << " " << at;
    }
  }
}

// Level ground at z: every line enters at z + rho, and the bounds are that
// within their rounding room (two rounds of it each way at most).
TEST(SurfaceIndex, LevelGroundClosesOnItsHeight) {
  const egm::ground_profile p{{-50.0, 0.0, 80.0}, {3.5, 3.5, 3.5}};
  const double rho = 42.0;
  const egm::tower_ground g = egm::tower_ground_of(p, rho);
  const egm::surface_index index = egm::surface_index_of(g.surface, g.bounded);
  ASSERT_TRUE(index.usable);
  egm::index_hints hints;
  for (const double theta : {0.3, 1.2, 1.5707963267948966, 2.9}) {
    const double k = std::cos(theta) / std::sin(theta);
    for (const double at : {-400.0, -10.0, 0.0, 55.5, 900.0}) {
      const double slack = room(g.magnitude, at, k);
      const egm::entry_range bounds = index.entry(k, at, slack, NAN, hints);
      EXPECT_LE(bounds.lo, 45.5);
      EXPECT_GE(bounds.hi, 45.5);
      EXPECT_LE(bounds.hi - bounds.lo, 4.0 * slack + 1e-12);
    }
  }
}

}  // namespace
