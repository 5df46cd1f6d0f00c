// The diagram over ground profiles that reach far beyond the picture: what
// it draws of the profile, the ground below it and its capture surface
// lies within the plot area and where the ground truly is.
#include "pictures/draw_diagram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/constants.h"
#include "geometry/ground_profile.h"
#include "study/analyse_study.h"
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

// The diagram at the stroke angle that runs along a whole-degree slope:
// a shield wire at (0, 60) and a phase at (-10, 52) on a 30 degree slope,
// Brown and Whitehead's distances at 10 kA (conductor r = 7.1 I^0.75 =
// 39.926 m, ground rho = 6.4 I^0.75 = 35.990 m), strokes from the true
// vertical at 150 degrees, and the mirror image (x -> -x, slope -30,
// strokes at 30 degrees). In the turned frame the lines are level and come
// from upstream (from the left on the 30 degree slope); worked by hand
// (as AnalyseStudy.LinesAlongAWholeDegreeSlopeGoToTheFirstCircleTheyMeet):
// the phase takes the lines from rho to the upstream crossing X of the two
// circles (60.339 m), the shield wire from X to its top (91.888 m). Each
// band the diagram marks lies across the lines (one turned-frame x for
// both ends), upstream of both circles, from the height the cell's run
// starts at to where it ends (the cell's own heights, to the rounding of
// the turn and back; the hand's to a line, 0.05 m), within the plot area;
// each line the picture draws is taken where it enters its circle on the
// upstream side, and the lines each conductor takes span its run exactly.
// Bars along the ground line from a run's start to its end, as for lines
// that meet the ground, would lie at height 0 and fail every height here.
TEST(Diagram, LinesAlongTheSlopeShowTheirRunsAcrossThem) {
  const double current = 10.0;
  const double rc = 7.1 * std::pow(current, 0.75), rg = 6.4 * std::pow(current, 0.75);
  for (const double side : {1.0, -1.0}) {
    const double degrees = 30.0 * side, a = degrees / 180.0 * egm::pi;
    const auto turned = [&](double x, double y) {
      return std::array<double, 2>{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
    };
    const std::array<double, 2> ws = turned(0.0, 60.0), wp = turned(-10.0 * side, 52.0);
    const double dx = ws[0] - wp[0], dy = ws[1] - wp[1], dist = std::hypot(dx, dy);
    const double hc = std::sqrt(rc * rc - dist * dist / 4.0);
    const double xy = (ws[1] + wp[1]) / 2.0 + hc * std::fabs(dx) / dist;
    // Hand runs across the lines: the shield wire's, then the phase's.
    const double from[2] = {xy, std::fmax(rg, wp[1] - rc)};
    const double to[2] = {ws[1] + rc, xy};
    egm::study s;
    s.conductors = {{"S", egm::conductor_role::shield, "", 0.0, 60.0},
                    {"P", egm::conductor_role::phase, "phases", -10.0 * side, 52.0}};
    s.groups = {"phases"};
    s.distance_model.kind = egm::distance_kind::brown_whitehead;
    s.spacing_m = 0.05;
    s.slope_mode = egm::slope_treatment::vertical;
    s.slope_degrees = degrees;
    const double angle = side > 0.0 ? 150.0 : 30.0;
    const egm::sweep_picture p = egm::study_sweep_lines(s, current, angle);
    const egm::study_cell cell = egm::study_cell_runs(s, current, angle / 180.0 * egm::pi);
    ASSERT_TRUE(p.along) << degrees;
    EXPECT_EQ(p.from_left, side > 0.0);
    const egm::diagram_view v = egm::diagram_view_of(p, 1200, 800);
    const std::vector<egm::diagram_run> runs = egm::diagram_runs_of(v, p);
    ASSERT_EQ(runs.size(), 2U) << degrees;
    const double upstream_edge = side > 0.0 ? std::fmin(ws[0] - rc, wp[0] - rc) : std::fmax(ws[0] + rc, wp[0] + rc);
    for (const egm::diagram_run &run : runs) {
      const std::size_t k = run.conductor;
      const std::array<double, 2> f = turned(run.from[0], run.from[1]), t = turned(run.to[0], run.to[1]);
      EXPECT_NEAR(f[1], cell.start[k], 1e-9) << degrees << " " << k;
      EXPECT_NEAR(t[1], cell.end[k], 1e-9) << degrees << " " << k;
      EXPECT_NEAR(f[1], from[k], 0.05) << degrees << " " << k;
      EXPECT_NEAR(t[1], to[k], 0.05) << degrees << " " << k;
      EXPECT_NEAR(f[0], t[0], 1e-9) << degrees << " " << k;
      EXPECT_TRUE(side > 0.0 ? f[0] < upstream_edge : f[0] > upstream_edge) << degrees << " " << k;
      for (const egm::plane_point &q : {run.from, run.to}) {
        const egm::plane_point px = egm::diagram_pixel(v, q[0], q[1]);
        EXPECT_TRUE(px[0] > v.left && px[0] < v.right && px[1] > v.top && px[1] < v.bottom) << degrees << " " << k;
      }
    }
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const egm::along_line &line : p.along_lines) {
      if (line.conductor == 0) {
        EXPECT_TRUE(std::isnan(line.taken_at));
        continue;
      }
      const auto k = static_cast<std::size_t>(line.conductor) - 1;
      const std::array<double, 2> c = k == 0 ? ws : wp;
      EXPECT_NEAR(std::hypot(line.taken_at - c[0], line.height - c[1]), rc, 1e-9) << degrees;
      EXPECT_TRUE(side > 0.0 ? line.taken_at <= c[0] : line.taken_at >= c[0]) << degrees;
      lo[k] = std::fmin(lo[k], line.height);
      hi[k] = std::fmax(hi[k], line.height);
    }
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(lo[k], cell.start[k]) << degrees << " " << k;
      EXPECT_EQ(hi[k], cell.end[k]) << degrees << " " << k;
    }
  }
}
