// The charts' frame: where a value lands in pixels on each axis, and the
// round ticks' labels.
#include "pictures/chart_frame.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bits.h"

namespace {

egm::chart_frame frame() {
  egm::chart_frame f{80.0, 100.0, 1080.0, 600.0, {}, {}, {}, "", {}};
  f.x.low = 0.0;
  f.x.high = 100.0;
  f.y.low = 0.0;
  f.y.high = 2.0;
  f.y2.low = 0.0;
  f.y2.high = 0.5;
  return f;
}

// x from 80 to 1080 px over 0 to 100, y from 600 px up to 100 px over 0 to 2,
// y2 over the same pixels over 0 to 0.5: each pixel by hand, exact in
// doubles (quarters of the spans).
TEST(ChartFrame, ValuesLandOnTheirPixels) {
  const egm::chart_frame f = frame();
  struct Case {
    const char *name;
    double pixel, expected;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"x low at the left edge", f.px(0.0), 80.0},
      {"x high at the right edge", f.px(100.0), 1080.0},
      {"x a quarter in", f.px(25.0), 330.0},
      {"x below low, outside to the left", f.px(-10.0), -20.0},
      {"y low at the bottom", f.py(0.0), 600.0},
      {"y high at the top", f.py(2.0), 100.0},
      {"y rises upwards", f.py(0.5), 475.0},
      {"y2 by its own range", f.py2(0.125), 475.0},
      {"y2 high at the top", f.py2(0.5), 100.0},
      {"NaN stays NaN", f.py(nan), nan},
  };
  for (const Case &c : cases) {
    EXPECT_SAME_BITS(c.pixel, c.expected) << c.name;
  }
}

// The plot and the route's bars placed their values by these literal forms
// before they shared the frame; the frame keeps their bits, so that the
// pictures keep theirs (values of awkward binary fractions, brute force).
TEST(ChartFrame, KeepsTheChartsLiteralPixels) {
  const double left = 80.0, top = 64.0, right = 1110.0, bottom = 680.0;
  const double x_lo = 4.7, x_hi = 105.3, y_top = 0.30871, towers = 37.0;
  egm::chart_frame plot{left, top, right, bottom, {}, {}, {}, "", {}};
  plot.x.low = x_lo;
  plot.x.high = x_hi;
  plot.y.high = y_top;
  egm::chart_frame route{left, top, right, bottom, {}, {}, {}, "", {}};
  route.x.high = towers;
  for (int k = 0; k <= 1000; ++k) {
    const double x = x_lo + k * 0.1013, y = k * 0.000317, i = k % 37;
    EXPECT_SAME_BITS(plot.px(x), left + (x - x_lo) / (x_hi - x_lo) * (right - left)) << k;
    EXPECT_SAME_BITS(plot.py(y), bottom - y / y_top * (bottom - top)) << k;
    EXPECT_SAME_BITS(route.px(i + 0.5), left + (i + 0.5) / towers * (right - left)) << k;
  }
}

// Ticks of 0 to 1 by about 4: step 0.5 (1, 2, 5 times a power of ten, the
// first not below 1/4), each label the number and the unit.
TEST(ChartFrame, RoundTicksCarryTheUnit) {
  const std::vector<egm::chart_tick> ticks = egm::round_ticks(0.0, 1.0, 4, "\u00B0");
  ASSERT_EQ(ticks.size(), 3U);
  const double values[3] = {0.0, 0.5, 1.0};
  const char *const labels[3] = {"0\u00B0", "0.5\u00B0", "1\u00B0"};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_SAME_BITS(ticks[k].value, values[k]);
    EXPECT_EQ(ticks[k].label, labels[k]);
  }
  EXPECT_TRUE(egm::round_ticks(1.0, 1.0, 4).empty());
}

}  // namespace
