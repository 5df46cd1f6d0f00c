// The lines along the ground: their heights and who takes each, against
// values worked out by hand from the circles.
#include "sweep/sweep_along.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Circles (0, 30) r 20 and (5, 40) r 10 span heights 10 to 50; a circle at
// (0, 2) r 1 spans 1 to 3, and one with a NaN centre sets no bound. Lines
// 0.5 m apart at h = i * 0.5: from the ground distance 15.5 (i = 31) to 50
// (i = 100), 70 lines; from the bottom 10 (i = 20) when the ground distance
// (5) lies below it and above the small circle's top, 81 lines; from that
// circle's bottom 1 (i = 2) under a ground distance of 0, 99 lines; a ground
// distance of 15.3 starts at the next whole step, 15.5; one line at the
// top 50, none above it, nor for a spacing of 0 or NaN.
TEST(SweepAlong, LinesFromTheLowestHeightTakenToTheHighestTop) {
  const double x[] = {0.0, 5.0, 0.0, nan}, y[] = {30.0, 40.0, 2.0, 35.0}, r[] = {20.0, 10.0, 1.0, 5.0};
  const egm::circle_set c{x, y, r, 4};
  struct Case {
    double ground, spacing, first;
    int count;
  };
  for (const Case k : {Case{15.5, 0.5, 31.0, 70}, Case{5.0, 0.5, 20.0, 81}, Case{0.0, 0.5, 2.0, 99}, Case{15.3, 0.5, 31.0, 70},
                       Case{50.0, 0.5, 100.0, 1}, Case{50.1, 0.5, 0.0, 0}, Case{15.5, 0.0, 0.0, 0},
                       Case{15.5, nan, 0.0, 0}}) {
    const egm::along_lines lines = egm::along_lines_of(c, k.ground, k.spacing);
    EXPECT_EQ(lines.count, k.count) << k.ground << ", " << k.spacing;
    if (k.count > 0) {
      EXPECT_EQ(lines.first, k.first) << k.ground;
    }
  }
}

// Two circles of radius 10 side by side at the same height, (0, 30) and
// (15, 30), and a third one copying the first. From the left a line at 30 m
// enters the first at x = -10 before the second at 5: the first takes it;
// from the right the second, entered at 25 before the first at 10. At 38 m
// (d = 8, half chord 6) the first is entered at -6, the second at 9: the
// first from the left, the second (21 against 6) from the right. A line
// through the circles' top (tangent, 40 m) is taken; one above them
// misses; one below the ground distance (25 here) goes to the ground, one
// at it counts. The copy never wins: the lower-numbered of equals.
TEST(SweepAlong, TheFirstCircleMetFromUpstreamTakesTheLine) {
  const double x[] = {0.0, 15.0, 0.0}, y[] = {30.0, 30.0, 30.0}, r[] = {10.0, 10.0, 10.0};
  const egm::circle_set c{x, y, r, 3};
  struct Case {
    double h;
    int left, right;
  };
  for (const Case k : {Case{30.0, 1, 2}, Case{38.0, 1, 2}, Case{40.0, 1, 2}, Case{40.5, 0, 0}, Case{24.9, 0, 0},
                       Case{25.0, 1, 2}, Case{nan, 0, 0}}) {
    EXPECT_EQ(egm::along_capture(c, true, 25.0, k.h), k.left) << k.h;
    EXPECT_EQ(egm::along_capture(c, false, 25.0, k.h), k.right) << k.h;
  }
  // Upstream and lower against downstream and higher: at 21 m the low
  // circle (0, 15) r 10 is entered at -8, the high one (5, 28) r 10 at
  // 5 - sqrt(51) = -2.14: the low one from the left; from the right the
  // high one, at 12.14 against 8.
  const double x2[] = {5.0, 0.0}, y2[] = {28.0, 15.0}, r2[] = {10.0, 10.0};
  EXPECT_EQ(egm::along_capture({x2, y2, r2, 2}, true, 20.0, 21.0), 2);
  EXPECT_EQ(egm::along_capture({x2, y2, r2, 2}, false, 20.0, 21.0), 1);
}

}  // namespace
