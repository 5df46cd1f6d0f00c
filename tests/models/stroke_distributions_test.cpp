#include "models/stroke_distributions.h"

#include <gtest/gtest.h>

#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"

namespace {

using egm_test::pi;

TEST(Weights, SumsOverTheDefaultGrid) {
  // The current weights of 5..105 kA (e = 31, p = 2.8) add up to 0.96417 and
  // the angle-step weights of 1..179 degrees to 1.0000000012.
  double currents = 0.0;
  for (int i = 0; i < 101; ++i) {
    currents += egm::egm_current_weight(5.0 + i, 31.0, 2.8);
  }
  EXPECT_NEAR(currents, 0.96417, 5e-6);
  double angles = 0.0;
  for (int l = 1; l <= 179; ++l) {
    angles += egm::egm_angle_weight(l / 180.0 * pi) * pi / 180.0;
  }
  EXPECT_NEAR(angles, 1.0000000012, 5e-11);
  // At the median current the distribution's density is p / (4 e).
  EXPECT_NEAR(egm::egm_current_weight(31.0, 31.0, 2.8), 2.8 / (4.0 * 31.0), 1e-15);
}

// The distributions: the weights of a fine grid add up to the integral of
// the density (1 over all currents or angles; one half above the median).
TEST(StrokeDistributions, IntegrateToTheirProbabilities) {
  for (egm::current_kind kind : {egm::current_kind::log_logistic, egm::current_kind::log_normal}) {
    egm::current_model m;
    m.kind = kind;
    double all = 0.0, above = 0.0;
    for (double current = 0.005; current < 5000.0; current += 0.01) {
      const double w = egm::current_weight(m, current, 0.01);
      all += w;
      above += current > m.median_kA ? w : 0.0;
    }
    EXPECT_NEAR(all, 1.0, 2e-3) << static_cast<int>(kind);
    EXPECT_NEAR(above, 0.5, 2e-3) << static_cast<int>(kind);
  }
  for (double power : {2.0, 3.0, 4.0, 5.0}) {
    double sum = 0.0;
    for (const egm::stroke_angle &a : egm::angle_grid({egm::angle_kind::cos_power, power, 0.5})) {
      sum += a.weight * a.factor / 180.0;
    }
    EXPECT_NEAR(sum, 1.0, 1e-3) << power;
  }
  EXPECT_SAME_BITS(egm::cos_power_constant(3.0), 0.75);
  EXPECT_SAME_BITS(egm::cos_power_constant(1.0), 0.5);
  EXPECT_NEAR(egm::cos_power_constant(2.0), 2.0 / pi, 1e-15);
}

}  // namespace
