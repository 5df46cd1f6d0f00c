#include "fourteen_conductor/EGM_double_x.h"

#include <limits>

#include <gtest/gtest.h>

#include "io/load_inputs.h"
#include "fourteen_conductor/rt_powd_snf.h"
#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(CurrentCount, WholeAndFractionalLowestCurrents) {
  struct Case {
    double lowest;
    int n;
  };
  // (1 - low) + (low + 100) in doubles: 101 for whole numbers; 31.7 loses
  // a bit in the sum and truncates to 100; NaN and inf evaluate nothing.
  const Case cases[] = {{5.0, 101},  {0.0, 101},   {-20.0, 101}, {1e15, 101},
                        {31.7, 100}, {nan, 0},     {std::numeric_limits<double>::infinity(), 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(egm::egm_current_count(c.lowest), c.n) << c.lowest;
  }
}

TEST(SlopeFactor, TenDegreesIsTheThreshold) {
  struct Case {
    double slope, factor;
  };
  const Case cases[] = {{0.0, 1.0 / 6.0},  {9.999, 1.0 / 6.0}, {10.0, 1.0 / 3.0},
                        {-30.0, 1.0 / 6.0}, {45.0, 1.0 / 3.0},  {nan, 1.0 / 3.0}};
  for (const Case &c : cases) {
    EXPECT_SAME_BITS(egm::egm_slope_factor(c.slope), c.factor) << c.slope;
  }
}

// The whole default run, once: the four rates of the built-in case.
TEST(EGMDoubleX, BuiltInTowerToTheLastBit) {
  const egm::run_inputs in = egm::default_inputs();
  const egm::parameter_set &p = in.parameters;
  double g1 = 0, g2 = 0, g3 = 0, total = 0;
  egm::EGM_double_x(p[0], p[1], p[2], p[3], in.xy, p[4], p[5], g1, g2, g3, total);
  EXPECT_SAME_BITS(g1, egm_test::built_in_group1_rate);
  EXPECT_SAME_BITS(g2, egm_test::built_in_group2_rate);
  EXPECT_SAME_BITS(g3, egm_test::built_in_group3_rate);
  EXPECT_SAME_BITS(total, egm_test::built_in_total_rate);
  // The three groups split conductors 3 to 14: they add up to the total.
  EXPECT_WITHIN_ULPS(g1 + g2 + g3, total, 4);
  // width_term 384.704857 and the scale 0.0466667 give total = 17.95289 W.
  const double width_term = egm::rt_powd_snf(75.7, 0.6) * 28.0 + 9.2;
  EXPECT_NEAR(width_term, 384.704857, 5e-7);
}

}  // namespace
