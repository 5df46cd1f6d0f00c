#include "fourteen_conductor/single_circle_line_crosspoint.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"

namespace {

constexpr double half_pi = 1.5707963267948966;
using egm_test::pi;
const double nan = std::numeric_limits<double>::quiet_NaN();

struct CrossCase {
  const char *name;
  egm::capture_circle circle;
  egm::stroke_line line;
  egm::crossing_points expected;
  bool exact;  // compare by bits; otherwise to within 1e-13 m
};

// Expected points are the exact geometric answers worked by hand; "exact"
// rows are the ones where the double arithmetic lands on them to the bit
// (a miss, an exact tangent, a line through the centre).
const CrossCase cross_cases[] = {
    {"vertical, centre left of the line", {0, 10, 5}, {half_pi, 3}, {3, 6, 3, 14}, false},
    {"vertical, centre right of the line", {0, 10, 5}, {half_pi, -3}, {-3, 14, -3, 6}, false},
    {"45 degrees through (-5, 0)", {0, 10, 5}, {pi / 4, -5}, {0, 5, 5, 10}, false},
    {"135 degrees through (5, 0)", {0, 10, 5}, {3 * pi / 4, 5}, {-5, 10, 0, 5}, false},
    {"clear miss", {0, 10, 5}, {half_pi, 6}, {-1000, -1000, -1000, -1000}, true},
    // The cotangent of the double pi/2 is about 6e-17, so d = 10 k + 5 is one
    // ulp above 5: a miss, not a tangent.
    {"one-ulp miss at g = 5", {0, 10, 5}, {half_pi, 5}, {-1000, -1000, -1000, -1000}, true},
    // With the centre on the ground, d = 5 exactly: the tangent point twice.
    {"exact tangent", {0, 0, 5}, {half_pi, 5}, {5, 0, 5, 0}, true},
    // d == 0 takes the base angle theta - pi/2: first point below, second above.
    {"line through the centre", {2, 0, 1}, {half_pi, 2}, {2, -1, 2, 1}, true},
    {"horizontal line", {0, 10, 5}, {0.0, 3}, {nan, nan, nan, nan}, true},
    {"NaN radius", {0, 10, nan}, {half_pi, 3}, {nan, nan, nan, nan}, true},
    {"NaN centre", {nan, 10, 5}, {half_pi, 3}, {nan, nan, nan, nan}, true},
    {"NaN ground position", {0, 10, 5}, {half_pi, nan}, {nan, nan, nan, nan}, true},
};

TEST(SingleCircleLineCrosspoint, Cases) {
  for (const CrossCase &c : cross_cases) {
    egm::crossing_points got{1, 2, 3, 4};
    egm::single_circle_line_crosspoint(c.circle, c.line, got);
    for (std::size_t e = 0; e < 4; ++e) {
      if (c.exact) {
        EXPECT_SAME_BITS(got[e], c.expected[e]) << c.name << ", output " << e + 1;
      } else {
        EXPECT_NEAR(got[e], c.expected[e], 1e-13) << c.name << ", output " << e + 1;
      }
    }
  }
}

}  // namespace
