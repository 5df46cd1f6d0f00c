#include "models/striking_distance.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/bits.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Striking distances at 31 kA worked by hand: 10 * 31^0.65 and
// 1.63 * (5.015 * 31^0.578)^1.125, to the six decimals shown.
TEST(StrikingDistances, At31kA) {
  const egm::striking_distances s = egm::egm_striking_distances(31.0, 75.7);
  EXPECT_NEAR(s.phase, 93.193388, 5e-7);
  EXPECT_NEAR(s.shield, 93.271798, 5e-7);
  EXPECT_SAME_BITS(s.ground_factor, 0.55);
  EXPECT_NEAR(s.ground, 51.299489, 5e-7);
  EXPECT_SAME_BITS(s.ground, 0.55 * s.shield);
}

TEST(StrikingDistances, GroundFactorByHeightOfConductor1) {
  struct Case {
    double h, factor;
  };
  // 0.36 + 0.17 ln(43 - h) below 40 m, to the six decimals shown.
  const Case cases[] = {{40.0, 0.55}, {39.9, 0.552338}, {27.0, 0.831340}, {0.0, 0.999404},
                        {75.7, 0.55}, {nan, 0.55}};
  for (const Case &c : cases) {
    EXPECT_NEAR(egm::egm_striking_distances(31.0, c.h).ground_factor, c.factor, 5e-7) << c.h;
  }
}

// Striking distances of each model at 10 and 31 kA, from their formulas.
TEST(StrikingDistance, Models) {
  for (double i : {10.0, 31.0}) {
    const double p65 = std::pow(i, 0.65);
    struct Case {
      egm::distance_kind kind;
      double conductor, ground;
    };
    const Case cases[] = {
        {egm::distance_kind::love, 10 * p65, 10 * p65},
        {egm::distance_kind::ieee_1410, 10 * p65, 9 * p65},
        {egm::distance_kind::brown_whitehead, 7.1 * std::pow(i, 0.75), 6.4 * std::pow(i, 0.75)},
        {egm::distance_kind::armstrong_whitehead, 6.7 * std::pow(i, 0.8), 6.0 * std::pow(i, 0.8)},
        {egm::distance_kind::ieee_1243, 10 * p65, (0.36 + 0.168 * std::log(43.0 - 20.0)) * 10 * p65},
    };
    for (const Case &c : cases) {
      egm::striking_model m;
      m.kind = c.kind;
      const egm::striking_distances d = egm::model_distances(m, i, 20.0);
      EXPECT_NEAR(d.phase, c.conductor, 1e-12 * c.conductor) << egm::distance_kind_name(c.kind);
      EXPECT_NEAR(d.shield, c.conductor, 1e-12 * c.conductor) << egm::distance_kind_name(c.kind);
      EXPECT_NEAR(d.ground, c.ground, 1e-12 * c.ground) << egm::distance_kind_name(c.kind);
    }
    egm::striking_model high;
    high.kind = egm::distance_kind::ieee_1243;
    EXPECT_NEAR(egm::model_distances(high, i, 45.0).ground, 0.55 * 10 * p65, 1e-12 * p65);
  }
}

// Where each model takes its ground factor: IEEE Std 1243 at the height y
// of the phase assessed unless y is the first shield wire's; every other
// model at one height for all phases (egmshield's the shield wire's, the
// rest a fixed factor).
TEST(StrikingDistance, GroundFactorHeightByModel) {
  for (const egm::distance_model_entry &e : egm::distance_models) {
    for (bool from_shield : {false, true}) {
      egm::striking_model m;
      m.kind = e.kind;
      m.beta_from_shield = from_shield;
      EXPECT_EQ(egm::ground_depends_on_phase(m), e.kind == egm::distance_kind::ieee_1243 && !from_shield)
          << e.name << (from_shield ? ", y the shield wire's" : "");
    }
  }
}

// The sweep's window: egmshield's reaches its phase distance across and
// its shield distance up (93.193388 and 93.271798 m at 31 kA, above);
// every other model's the wider of its two conductor distances both ways
// (a table of phase 20 I^0.5 against shield 10 I^0.65: 111.355287 m
// against 93.193388 m at 31 kA).
TEST(StrikingDistance, WindowReach) {
  const egm::striking_model egmshield;
  const egm::striking_distances d = egm::model_distances(egmshield, 31.0, 75.7);
  const egm::window_pads own = egm::distance_model(egmshield.kind).pads(d);
  EXPECT_NEAR(own.horizontal, 93.193388, 5e-7);
  EXPECT_NEAR(own.vertical, 93.271798, 5e-7);
  egm::striking_model table;
  table.kind = egm::distance_kind::table;
  table.phase = {20.0, 0.5};
  const egm::window_pads widest = egm::distance_model(table.kind).pads(egm::model_distances(table, 31.0, 20.0));
  EXPECT_NEAR(widest.horizontal, 111.355287, 5e-7);
  EXPECT_SAME_BITS(widest.vertical, widest.horizontal);
}

}  // namespace
