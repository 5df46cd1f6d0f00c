#include "fourteen_conductor/get_EGM_expose_arc_section.h"
#include "fourteen_conductor/sweep_plan.h"

#include <limits>

#include <gtest/gtest.h>

#include "io/load_inputs.h"
#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"

namespace {

using egm_test::pi;
const double nan = std::numeric_limits<double>::quiet_NaN();

egm::conductor_xy built_in_tower() { return egm::default_inputs().xy; }

double degrees(int d) { return d / 180.0 * pi; }

struct WindowCase {
  int degrees;
  double start, end, step;
  int count;
};

// Windows of the built-in tower at 31 kA, slope 0: sweep_box is
// (-103.193388, 103.193388) by (-67.271798, 169.971798); the corners are
// projected along the stroke lines, to the six decimals shown.
const WindowCase window_cases[] = {
    {90, -103.193388, 103.193388, 1.0, 207},
    {60, -201.326652, 142.032779, 1.154700538, 298},
    {120, -142.032779, 201.326652, 1.154700538, 298},
};

TEST(SweepWindow, BuiltInTowerAt31kA) {
  const egm::striking_distances s = egm::egm_striking_distances(31.0, 75.7);
  const egm::conductor_table rotated = egm::egm_rotated_table(built_in_tower(), 0.0, s);
  for (const WindowCase &c : window_cases) {
    const egm::sweep_window w = egm::egm_sweep_window(rotated, degrees(c.degrees), s);
    EXPECT_NEAR(w.start, c.start, 5e-7) << c.degrees;
    EXPECT_NEAR(w.end, c.end, 5e-7) << c.degrees;
    EXPECT_NEAR(w.step, c.step, 5e-10) << c.degrees;
    EXPECT_EQ(w.count, c.count) << c.degrees;
  }
  // The vertical stroke needs no projection: the step is exactly 1.
  const egm::sweep_window w = egm::egm_sweep_window(rotated, pi / 2, s);
  EXPECT_SAME_BITS(w.step, 1.0);
  EXPECT_SAME_BITS(w.start, rotated[8] - s.phase - 1.0);
  EXPECT_NEAR(static_cast<double>(w.count - 1) * w.step + w.start, 102.806612, 5e-7);
}

TEST(SweepWindow, ANaNConductorDoesNotMoveTheWindow) {
  // Conductor 1 (the first element of each scanned row) made NaN, against a
  // tower where it is replaced by a copy of conductor 2: conductor 2 has the
  // same height and lies inside the range of positions, so the box is the
  // same.
  egm::conductor_xy with_nan = built_in_tower();
  egm::conductor_xy with_copy = with_nan;
  with_nan[0] = with_nan[14] = nan;
  with_copy[0] = with_copy[1];
  with_copy[14] = with_copy[15];
  const egm::striking_distances s = egm::egm_striking_distances(31.0, 75.7);
  const auto a = egm::egm_rotated_table(with_nan, 0.0, s);
  const auto b = egm::egm_rotated_table(with_copy, 0.0, s);
  for (int d : {30, 90, 150}) {
    const egm::sweep_window wa = egm::egm_sweep_window(a, degrees(d), s);
    const egm::sweep_window wb = egm::egm_sweep_window(b, degrees(d), s);
    EXPECT_SAME_BITS(wa.start, wb.start) << d;
    EXPECT_SAME_BITS(wa.end, wb.end) << d;
    EXPECT_EQ(wa.count, wb.count) << d;
  }
}

TEST(ExposeArcSection, EveryCallStartsFromZero) {
  const egm::conductor_xy xy = built_in_tower();
  egm::exposure_bounds fresh{};
  egm::get_EGM_expose_arc_section(31.0, degrees(90), 0.0, xy, fresh);
  egm::exposure_bounds used{};
  used.fill(123.0);
  egm::get_EGM_expose_arc_section(31.0, degrees(90), 0.0, xy, used);
  bool some_conductor_untouched = false;
  for (std::size_t e = 0; e < 28; ++e) {
    EXPECT_SAME_BITS(used[e], fresh[e]) << e;
  }
  for (std::size_t k = 0; k < 14; ++k) {
    if (fresh[k] == 0.0 && fresh[14 + k] == 0.0) {
      some_conductor_untouched = true;
    }
  }
  EXPECT_TRUE(some_conductor_untouched);  // the lower phases are shielded at 31 kA
}

TEST(ExposeArcSection, NoStrokeLineGivesAllZero) {
  struct Case {
    const char *name;
    egm::conductor_xy xy;
    int degrees;
  };
  egm::conductor_xy no_positions = built_in_tower();
  egm::conductor_xy no_heights = built_in_tower();
  egm::conductor_xy far_apart = built_in_tower();
  for (std::size_t k = 0; k < 14; ++k) {
    no_positions[k] = nan;
    no_heights[14 + k] = nan;
  }
  far_apart[0] = -1e300;
  far_apart[1] = 1e300;
  const Case cases[] = {
      {"all positions NaN", no_positions, 90},
      {"all heights NaN, slanting strokes", no_heights, 60},
      {"a window too wide to count", far_apart, 90},
  };
  for (const Case &c : cases) {
    egm::exposure_bounds bounds{};
    bounds.fill(5.0);
    egm::get_EGM_expose_arc_section(31.0, degrees(c.degrees), 0.0, c.xy, bounds);
    for (std::size_t e = 0; e < 28; ++e) {
      EXPECT_SAME_BITS(bounds[e], 0.0) << c.name << ", element " << e + 1;
    }
  }
}

TEST(ExposeArcSection, ShieldWiresTakeTheVerticalStrokesOverTheTower) {
  // At 31 kA and 90 degrees the shield wires take the middle of the sweep:
  // conductor 1 runs from the left up to the tower axis, conductor 2 after it.
  egm::exposure_bounds b{};
  egm::get_EGM_expose_arc_section(31.0, degrees(90), 0.0, built_in_tower(), b);
  EXPECT_LT(b[0], -4.6);
  EXPECT_LE(b[14], 0.0);
  EXPECT_GT(b[1], 0.0);
  EXPECT_GT(b[15], 4.6);
  EXPECT_LT(b[14], b[1]);
}

}  // namespace

namespace {

// Over the default grid (5..105 kA, 1..179 degrees) the sweeps hold about
// 6.8 million stroke lines, at most 634 in one sweep.
TEST(SweepWindow, LineCountsOverTheDefaultGrid) {
  const egm::conductor_xy xy = egm::default_inputs().xy;
  long long total = 0;
  int most = 0;
  for (int i = 0; i < 101; ++i) {
    const egm::striking_distances s = egm::egm_striking_distances(5.0 + i, xy[14]);
    const egm::conductor_table rotated = egm::egm_rotated_table(xy, 0.0, s);
    for (int l = 1; l <= 179; ++l) {
      const egm::sweep_window w = egm::egm_sweep_window(rotated, l / 180.0 * 3.141592653589793, s);
      total += w.count;
      most = w.count > most ? w.count : most;
    }
  }
  EXPECT_NEAR(static_cast<double>(total), 6.8e6, 0.05e6);
  EXPECT_EQ(most, 634);
}

}  // namespace
