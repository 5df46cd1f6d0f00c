// Backflashover figures against values worked out from the published
// formulas at 40 digits, independently of this code (mpmath, the corona
// radius by a root finder, the footing resistance iterated to 1e-30), and
// against limits a reader can check without the code.
#include "models/backflash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace egm {
namespace {

backflash_input check_case() {
  backflash_input in;
  in.shields = {{0.0, 30.0}};
  in.phases = {{4.0, 22.0, 1200.0}};
  in.shield_radius_m = 0.0055;
  in.footing_ohm = 20.0;
  in.soil_resistivity_ohm_m = 400.0;
  in.span_m = 350.0;
  return in;
}

struct hand_case {
  const char *name;
  backflash_input in;
  double corona_m, impedance_ohm, coupling, impulse_ohm, critical_kA;
};

TEST(Backflash, HandWorkedCases) {
  backflash_input two = check_case();
  two.shields = {{-5.0, 30.0}, {5.0, 30.0}};
  backflash_input with_voltage = check_case();
  with_voltage.nominal_kV = 500.0;  // V_PF = 0.7 * 500 * sqrt(2/3) = 285.7738 kV
  const hand_case cases[] = {
      {"one shield wire", check_case(), 0.26569484374208012, 425.91267461605507, 0.24838616468470080,
       10.843426823219901, 160.69844236196417},
      {"two shield wires", two, 0.26569484374208012, 267.12010599769090, 0.37532214056081940,
       9.5936922145236822, 228.31293222832600},
      {"with power-frequency voltage", with_voltage, 0.26569484374208012, 425.91267461605507,
       0.24838616468470080, 12.620690972878152, 101.91239634508783},
  };
  const current_model currents;
  for (const hand_case &c : cases) {
    SCOPED_TRACE(c.name);
    const backflash_figures f = backflash(c.in, currents);
    ASSERT_EQ(f.phases.size(), 1u);
    const backflash_phase &p = f.phases[0];
    EXPECT_NEAR(p.corona_radius_m, c.corona_m, 1e-12);
    EXPECT_NEAR(p.shield_impedance_ohm, c.impedance_ohm, 1e-9);
    EXPECT_NEAR(p.coupling, c.coupling, 1e-13);
    EXPECT_NEAR(p.impulse_footing_ohm, c.impulse_ohm, 1e-9);
    EXPECT_NEAR(p.critical_kA, c.critical_kA, 1e-8);
  }
}

// N_L = Ng (28 h^0.6 + b) / 10: one wire at 30 m, Ng 1: 2.8 * 30^0.6 =
// 21.9669...; two at 30 and 34 m, 10 m apart: (28 * 32^0.6 + 10) / 10 = 9.0779...
TEST(Backflash, StrokesToTheLine) {
  EXPECT_NEAR(strokes_to_line({{0.0, 30.0}}, 1.0), 2.8 * std::pow(30.0, 0.6), 1e-12);
  EXPECT_NEAR(strokes_to_line({{-5.0, 30.0}, {5.0, 34.0}}, 2.0), 2.0 * (28.0 * 8.0 + 10.0) / 10.0, 1e-12);
}

// Without coupling the critical current is (CFO_NS - V_PF) / R_e; with an
// unbounded soil ionisation current R_i stays R_0.
TEST(Backflash, Limits) {
  backflash_input in = check_case();
  in.soil_resistivity_ohm_m = 1e300;
  const backflash_phase p = backflash(in, current_model{}).phases[0];
  EXPECT_EQ(p.impulse_footing_ohm, 20.0);
  EXPECT_NEAR(p.critical_kA, 95.228681000703260, 1e-9);  // same 40-digit working

  in.phases = {{1e7, 22.0, 1200.0}};  // so far away that Z_1p is about 1e-9 ohm
  const backflash_phase far = backflash(in, current_model{}).phases[0];
  const double zg = far.shield_impedance_ohm;
  const double tau = zg / 20.0 * (350.0 / 300.0);
  const double r_e = 20.0 * zg / (zg + 40.0);
  EXPECT_LT(far.coupling, 1e-11);
  EXPECT_NEAR(far.critical_kA, (0.977 + 2.82 / tau) * 1200.0 / r_e, 1e-9);
}

TEST(Backflash, RateRisesWithFootingResistanceAndFallsWithInsulation) {
  const current_model currents;
  double last = 0.0;
  for (double r0 : {5.0, 10.0, 20.0, 40.0, 80.0}) {
    backflash_input in = check_case();
    in.footing_ohm = r0;
    const double bfr = backflash(in, currents).bfr;
    EXPECT_GT(bfr, last) << r0;
    last = bfr;
  }
  last = INFINITY;
  for (double cfo : {600.0, 900.0, 1200.0, 1500.0}) {
    backflash_input in = check_case();
    in.phases[0].cfo_kV = cfo;
    const double bfr = backflash(in, currents).bfr;
    EXPECT_LT(bfr, last) << cfo;
    last = bfr;
  }
}

// BFR = 0.6 N_L P(I >= I_c) of the phase with the lowest I_c.
TEST(Backflash, TheWeakestPhaseFlashesFirst) {
  backflash_input in = check_case();
  in.phases = {{4.0, 22.0, 1200.0}, {4.0, 14.0, 1200.0}, {-4.0, 22.0, 900.0}};
  const current_model currents;
  const backflash_figures f = backflash(in, currents);
  ASSERT_EQ(f.phases.size(), 3u);
  EXPECT_EQ(f.first_phase, 2u);
  const double ic = f.phases[2].critical_kA;
  EXPECT_EQ(f.bfr, 0.6 * f.strokes_to_line * (1.0 / (1.0 + std::pow(ic / 31.0, 2.8))));
}

TEST(Backflash, NoCoronaRadiusIsAnError) {
  // R ln(2h/R) is at most 2h/e = 0.7358 m for h = 1 m; 1.8 CFO / E_c = 1.44 m.
  EXPECT_THROW(corona_radius(1.0, 0.0055, 1200.0, 1500.0), backflash_error);
  EXPECT_EQ(corona_radius(30.0, 0.5, 1200.0, 1500.0), 0.5);  // below the conductor: r itself
}

// Inputs outside what the method describes are errors, not figures: a phase
// 1 cm under the wire (Z_1p = 60 ln(59.99 / 0.01) = 522.0 ohm above Z_11 =
// 425.9 ohm, so C_p > 1), and V_PF = 0.7 * 2000 * sqrt(2/3) = 1143 kV
// against a CFO of 1200 kV: CFO_NS - V_PF = (0.977 + 2.82 / tau) * 0.81 *
// 1200 - 1143 < 0 for tau = (425.9 / 20) * 350 / 300 = 24.8.
TEST(Backflash, OutsideTheMethodIsAnError) {
  backflash_input close = check_case();
  close.phases = {{0.0, 29.99, 1200.0}};
  EXPECT_THROW(backflash(close, current_model{}), backflash_coupling_error);
  backflash_input high = check_case();
  high.nominal_kV = 2000.0;
  try {
    backflash(high, current_model{});
    ADD_FAILURE() << "no error";
  } catch (const backflash_coupling_error &) {
    ADD_FAILURE() << "not a coupling fault";
  } catch (const backflash_error &e) {
    EXPECT_NE(std::string(e.what()).find("power-frequency voltage"), std::string::npos);
  }
}

TEST(CurrentExceedance, BothDistributions) {
  current_model loglogistic;
  EXPECT_EQ(current_exceedance(loglogistic, 31.0), 0.5);
  EXPECT_EQ(current_exceedance(loglogistic, 0.0), 1.0);
  current_model lognormal;
  lognormal.kind = current_kind::log_normal;
  lognormal.median_kA = 31.1;
  EXPECT_EQ(current_exceedance(lognormal, 31.1), 0.5);
  // ln(62.2 / 31.1) / 0.484 = 1.43214 standard deviations: Q = 0.0760544 (mpmath).
  EXPECT_NEAR(current_exceedance(lognormal, 62.2), 0.07605442, 1e-8);
}

}  // namespace
}  // namespace egm
