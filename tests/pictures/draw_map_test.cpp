// The map's frame: longitudes named within (-180, 180] and latitudes within
// [-90, 90], whatever the points' extent.
#include "pictures/draw_map.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bits.h"

namespace {

// Longitudes brought into (-180, 180], by hand: a turn off or on; one
// already there kept to the bit.
TEST(Map, WrappedLongitudes) {
  const struct {
    double in, out;
  } cases[] = {{0.0, 0.0},     {180.0, 180.0},  {-180.0, 180.0}, {190.0, -170.0},
               {-190.0, 170.0}, {540.0, 180.0}, {360.0, 0.0},    {179.9, 179.9},
               {-179.9, -179.9}};
  for (const auto &c : cases) {
    EXPECT_SAME_BITS(egm::wrapped_longitude(c.in), c.out) << c.in;
  }
}

// Labels by hemisphere, by hand: the letter follows the sign, 0 and -0
// have none.
TEST(Map, DegreeLabelsNameTheHemisphere) {
  const struct {
    double in;
    const char *out;
  } cases[] = {{179.99, "179.99\u00B0E"}, {-179.995, "179.995\u00B0W"}, {0.0, "0\u00B0"},
               {-0.0, "0\u00B0"},          {47.05, "47.05\u00B0E"},     {-16.5, "16.5\u00B0W"}};
  for (const auto &c : cases) {
    EXPECT_EQ(egm::degree_label(c.in, "E", "W"), c.out) << c.in;
  }
  EXPECT_EQ(egm::degree_label(-16.5, "N", "S"), "16.5\u00B0S");
}

// The label of a longitude tick as signed degrees east: its number,
// negative when it names the west.
double degrees(const egm::chart_tick &t) {
  const double size = std::strtod(t.label.c_str(), nullptr);
  return t.label.back() == 'W' ? -size : size;
}

// Points beside the antimeridian (179.95 east and 179.95 west, unwrapped
// to 180.05) and by the pole (89.95 and 89.999 north): the area reaches
// past 180 east and past 90 north, yet no label names more; a longitude
// past 180 is named on the other side, west (180.02 as 179.98°W), and 180
// itself without a letter.
TEST(Map, TicksNameOnlyValidDegrees) {
  std::vector<egm::map_point> points = {{179.95, 89.95, "A", 0.0, false},
                                        {180.05, 89.999, "B", 0.0, false}};
  const egm::map_layout m = egm::map_layout_of(points, egm::map_width, egm::map_height);
  ASSERT_GT(m.frame.x.high, 180.0);
  ASSERT_GT(m.frame.y.high, 90.0);
  bool west = false;
  for (const egm::chart_tick &t : m.frame.x.ticks) {
    EXPECT_TRUE(degrees(t) > -180.0 && degrees(t) <= 180.0) << t.label;
    EXPECT_NEAR(degrees(t), egm::wrapped_longitude(t.value), 1e-6) << t.label;
    west = west || degrees(t) < 0.0;
    if (degrees(t) == 180.0) {
      EXPECT_EQ(t.label, "180\u00B0");
    }
  }
  EXPECT_TRUE(west);
  ASSERT_FALSE(m.frame.y.ticks.empty());
  for (const egm::chart_tick &t : m.frame.y.ticks) {
    EXPECT_LE(std::fabs(t.value), 90.0) << t.label;
  }
}

}  // namespace
