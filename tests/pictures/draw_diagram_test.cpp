// The diagram over ground profiles that reach far beyond the picture: what
// it draws of the profile, the ground below it and its capture surface
// lies within the plot area and where the ground truly is.
#include "pictures/draw_diagram.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/ground_profile.h"
#include "study/study_picture.h"
#include "tests/support/hillside_case.h"

namespace {

// The hillside's tower at 10 kA, vertical strokes, over the hillside
// reaching 200 m and 1e4 m, and over ground level within 5 m of the tower
// rising 1 in 100 on both sides out to 1e4 m and 1e5 m. Every drawn point
// lies within the world the plot area shows (widened by the 10-pixel
// margin); the profile's line lies on the profile (its height by
// profile_height, to rounding) and each of its parts begins and ends on
// the world's border; the ground below lies below it; the capture
// surface's points lie at the ground striking distance from the profile
// (profile_distance, to rounding: the arcs' chords have their ends on the
// arc) and reach across the whole world (the surface is continuous and
// rises nowhere above the picture here). Cutting a piece's x alone, its y
// kept, put the valley's surface at the picture's edge hundreds of metres
// below the ground, and the hillside's a metre below its offset line.
TEST(Diagram, FarReachingProfilesAreCutToTheWindow) {
  const auto gentle = [](double far) {
    return egm_test::profile({-far, -5.0, 5.0, far}, {0.01 * far, 0.0, 0.0, 0.01 * far});
  };
  struct row {
    const char *name;
    egm::ground_profile ground;
  } const rows[] = {
      {"hillside", egm_test::hillside_case(egm::distance_kind::ieee_1243, egm::construction_kind::sweep).profile},
      {"hillside to 1e4 m", egm_test::hillside_case(egm::distance_kind::ieee_1243, egm::construction_kind::sweep, 1e4).profile},
      {"valley to 1e4 m", gentle(1e4)},
      {"valley to 1e5 m", gentle(1e5)},
  };
  for (const row &c : rows) {
    egm::study s = egm_test::hillside_case(egm::distance_kind::ieee_1243, egm::construction_kind::sweep);
    s.profile = c.ground;
    const egm::sweep_picture p = egm::study_sweep_lines(s, 10.0, 90.0);
    const egm::diagram_ground g = egm::diagram_ground_of(s);
    const egm::diagram_view v = egm::diagram_view_of(p, 1200, 800, g);
    const double rho = p.distances.ground;
    const egm::diagram_outline o = egm::diagram_outline_of(v, s.profile, rho, 10.0);
    const double m = 10.0 / v.scale;
    const double x0 = v.x0 - m, x1 = v.x0 + (v.right - v.left) / v.scale + m;
    const double y0 = v.y0 - (v.bottom - v.top) / v.scale - m, y1 = v.y0 + m;
    const double tol = 1e-7;
    const auto within = [&](const egm::plane_point &q) {
      return q[0] >= x0 - tol && q[0] <= x1 + tol && q[1] >= y0 - tol && q[1] <= y1 + tol;
    };
    const auto on_border = [&](const egm::plane_point &q) {
      return std::fabs(q[0] - x0) < tol || std::fabs(q[0] - x1) < tol || std::fabs(q[1] - y0) < tol ||
             std::fabs(q[1] - y1) < tol;
    };
    ASSERT_FALSE(o.profile.empty()) << c.name;
    for (const std::vector<egm::plane_point> &part : o.profile) {
      EXPECT_TRUE(on_border(part.front()) && on_border(part.back())) << c.name;
      for (const egm::plane_point &q : part) {
        EXPECT_TRUE(within(q)) << c.name << ": " << q[0] << ", " << q[1];
        EXPECT_NEAR(q[1], egm::profile_height(s.profile, q[0]), tol) << c.name << " at " << q[0];
      }
    }
    ASSERT_GE(o.below.size(), 3U) << c.name;
    for (const egm::plane_point &q : o.below) {
      EXPECT_TRUE(within(q)) << c.name << ": " << q[0] << ", " << q[1];
      EXPECT_LE(q[1], egm::profile_height(s.profile, q[0]) + tol) << c.name << " at " << q[0];
    }
    ASSERT_FALSE(o.surface.empty()) << c.name;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const std::vector<egm::plane_point> &part : o.surface) {
      for (const egm::plane_point &q : part) {
        EXPECT_TRUE(within(q)) << c.name << ": " << q[0] << ", " << q[1];
        EXPECT_NEAR(egm::profile_distance(s.profile, q[0], q[1]), rho, 1e-6) << c.name << " at " << q[0] << ", " << q[1];
        lo = std::min(lo, q[0]);
        hi = std::max(hi, q[0]);
      }
    }
    EXPECT_NEAR(lo, x0, tol) << c.name;
    EXPECT_NEAR(hi, x1, tol) << c.name;
  }
}

}  // namespace
