// Backflashover figures against values worked out from the published
// formulas at 40 digits, independently of this code (mpmath, the corona
// radius by a root finder, the footing resistance iterated to 1e-30), and
// against limits a reader can check without the code.
#include "models/backflash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/bits.h"

namespace egm {
namespace {

backflash_input check_case() {
  backflash_input in;
  in.shields = {{0.0, 30.0, 0.0055}};
  in.phases = {{4.0, 22.0, 1200.0}};
  in.footing_ohm = 20.0;
  in.soil_resistivity_ohm_m = 400.0;
  in.span_m = 350.0;
  return in;
}

struct hand_case {
  const char *name;
  backflash_input in;
  std::vector<double> corona_m;
  double impedance_ohm, coupling, impulse_ohm, critical_kA;
};

// check_case with these shield wires.
backflash_input wires(std::vector<backflash_wire> w) {
  backflash_input in = check_case();
  in.shields = std::move(w);
  return in;
}

// The shield wires' Z_g and C_p are 1 / (1^T Z^-1 1) and z_p^T Z^-1 1,
// worked with mpmath's LU solve of Z u = 1 (and Z_11 = 425.91267461605507,
// Z_12 = 60 ln(sqrt(10^2 + 60^2) / 10) = 108.32753737932673 ohm for wires at
// (+-5, 30) m) and, row by row, in a closed form:
// - one wire: Z_g = Z_11, C_p = Z_1p / Z_11;
// - two alike: Hileman's Z_g = (Z_11 + Z_12) / 2, C_p = (Z_1p + Z_2p) /
//   (Z_11 + Z_12);
// - two unlike (heights 30 and 34 m; radii 5.5 and 11 mm, where only Z_22
//   changes, to 409.72861623657478 ohm through ln(2h/r), the corona the
//   same; a wire of 0.5 m, its corona its own radius: Z_22 = 60 ln(60 / 0.5)
//   = 287.24950456692276 ohm; 6 cm apart, Z_12 = 414.46534673891322 ohm
//   above Z_22, nearly singular; 1e-9 m apart in height, a hair from the
//   alike pair's form): the 2x2 inverse, Z_g = (Z_11 Z_22 - Z_12^2) /
//   (Z_11 + Z_22 - 2 Z_12), C_p = (Z_1p (Z_22 - Z_12) + Z_2p (Z_11 -
//   Z_12)) / (Z_11 + Z_22 - 2 Z_12);
// - three in a row at (-6, 30), (0, 30), (6, 30) m, Z_11 = a, Z_12 = Z_23
//   = b, Z_13 = c: by symmetry u = (p, q, p) with D = a (a + c) - 2 b^2,
//   p = (a - b) / D, q = (a + c - 2 b) / D, so Z_g = D / (3a + c - 4b) and
//   C_p = (Z_1p + Z_3p) p + Z_2p q.
TEST(Backflash, HandWorkedCases) {
  backflash_input with_voltage = check_case();
  with_voltage.nominal_kV = 500.0;  // V_PF = 0.7 * 500 * sqrt(2/3) = 285.7738 kV
  const double rc = 0.26569484374208012;
  const hand_case cases[] = {
      {"one shield wire", check_case(), {rc}, 425.91267461605507, 0.24838616468470080, 10.843426823219901,
       160.69844236196417},
      {"two shield wires alike", wires({{-5.0, 30.0, 0.0055}, {5.0, 30.0, 0.0055}}), {rc, rc},
       267.12010599769090, 0.37532214056081940, 9.5936922145236822, 228.31293222832600},
      {"with power-frequency voltage", with_voltage, {rc}, 425.91267461605507, 0.24838616468470080,
       12.620690972878152, 101.91239634508783},
      {"two heights", wires({{-5.0, 30.0, 0.0055}, {5.0, 34.0, 0.0055}}), {rc, 0.25840006813282477},
       268.96717280303527, 0.33617053842100356, 9.9443125256713218, 208.17976728325682},
      {"two radii", wires({{-5.0, 30.0, 0.0055}, {5.0, 30.0, 0.011}}), {rc, rc}, 262.96830401256065,
       0.38240096157212839, 9.5212907645236109, 232.96681688563040},
      {"a wire thicker than its corona", wires({{-5.0, 30.0, 0.0055}, {5.0, 30.0, 0.5}}), {rc, 0.5},
       222.77294409676237, 0.46457683992614716, 8.6341739927073178, 299.46612642381499},
      {"two wires 6 cm apart", wires({{0.0, 30.0, 0.0055}, {0.06, 30.0, 0.011}}), {rc, rc},
       406.38515594553910, 0.26105164697078613, 10.729728463669000, 165.84488061538921},
      {"two heights 1e-9 m apart", wires({{-5.0, 30.0, 0.0055}, {5.0, 30.0 + 1e-9, 0.0055}}),
       {rc, 0.26569484374007627}, 267.12010599876979, 0.37532214054747785, 9.5936922146475759,
       228.31293222080251},
      {"three in a row", wires({{-6.0, 30.0, 0.0055}, {0.0, 30.0, 0.0055}, {6.0, 30.0, 0.0055}}),
       {rc, rc, rc}, 224.77823651511771, 0.44592964602923102, 8.8303251411434266, 283.57296624944680},
  };
  const current_model currents;
  for (const hand_case &c : cases) {
    SCOPED_TRACE(c.name);
    const backflash_figures f = backflash(c.in, currents);
    ASSERT_EQ(f.phases.size(), 1u);
    const backflash_phase &p = f.phases[0];
    ASSERT_EQ(p.corona_radius_m.size(), c.corona_m.size());
    for (std::size_t i = 0; i < c.corona_m.size(); ++i) {
      EXPECT_NEAR(p.corona_radius_m[i], c.corona_m[i], 1e-12) << i;
    }
    EXPECT_NEAR(p.shield_impedance_ohm, c.impedance_ohm, 1e-9);
    EXPECT_NEAR(p.coupling, c.coupling, 1e-13);
    EXPECT_NEAR(p.impulse_footing_ohm, c.impulse_ohm, 1e-9);
    EXPECT_NEAR(p.backflash_critical_kA, c.critical_kA, 1e-8);
  }
}

// The closed forms are evaluated as written: one wire's Z_g is Z_11 itself
// and its C_p Z_1p / Z_11, two alike give (Z_11 + Z_12) / 2 and (Z_1p +
// Z_2p) / (Z_11 + Z_12) to the bit, in this order of operations. Z_11, Z_12
// and Z_1p here are those of the one-wire and alike rows above, recomputed
// by the published formulas in doubles.
TEST(Backflash, ClosedFormsToTheBit) {
  const double rc = corona_radius(30.0, 0.0055, 1200.0, 1500.0);
  const double z11 = 60.0 * std::sqrt(std::log(60.0 / 0.0055) * std::log(60.0 / rc));
  const auto mutual = [](double dx, double yi, double yj) {
    return 60.0 * std::log(std::sqrt(dx * dx + (yi + yj) * (yi + yj)) / std::sqrt(dx * dx + (yi - yj) * (yi - yj)));
  };
  const backflash_phase one = backflash(check_case(), current_model{}).phases[0];
  EXPECT_SAME_BITS(one.shield_impedance_ohm, z11);
  EXPECT_SAME_BITS(one.coupling, mutual(-4.0, 30.0, 22.0) / z11);
  const backflash_phase two =
      backflash(wires({{-5.0, 30.0, 0.0055}, {5.0, 30.0, 0.0055}}), current_model{}).phases[0];
  const double z12 = mutual(-10.0, 30.0, 30.0);
  EXPECT_SAME_BITS(two.shield_impedance_ohm, (z11 + z12) / 2.0);
  EXPECT_SAME_BITS(two.coupling, (mutual(-9.0, 30.0, 22.0) + mutual(1.0, 30.0, 22.0)) / (z11 + z12));
}

// The order of the shield wires in the input changes no bit of any figure:
// every order of two unlike wires and of three unlike ones (different
// heights and radii, so no closed form applies), each wire keeping its own
// corona radius.
TEST(Backflash, TheWiresOrderChangesNoBit) {
  const std::vector<std::vector<backflash_wire>> sets = {
      {{-5.0, 30.0, 0.0055}, {5.0, 34.0, 0.0055}},
      {{-6.0, 30.0, 0.0055}, {0.0, 33.0, 0.008}, {7.0, 31.0, 0.0055}},
  };
  backflash_input base = check_case();
  base.phases = {{4.0, 22.0, 1200.0}, {-4.0, 20.0, 900.0}};
  for (const std::vector<backflash_wire> &set : sets) {
    std::vector<std::size_t> order(set.size());
    std::iota(order.begin(), order.end(), 0);
    backflash_input in = base;
    in.shields = set;
    const backflash_figures first = backflash(in, current_model{});
    while (std::next_permutation(order.begin(), order.end())) {
      in.shields.clear();
      for (std::size_t i : order) {
        in.shields.push_back(set[i]);
      }
      const backflash_figures f = backflash(in, current_model{});
      EXPECT_SAME_BITS(f.bfr, first.bfr);
      for (std::size_t p = 0; p < f.phases.size(); ++p) {
        EXPECT_SAME_BITS(f.phases[p].shield_impedance_ohm, first.phases[p].shield_impedance_ohm);
        EXPECT_SAME_BITS(f.phases[p].coupling, first.phases[p].coupling);
        EXPECT_SAME_BITS(f.phases[p].backflash_critical_kA, first.phases[p].backflash_critical_kA);
        for (std::size_t i = 0; i < order.size(); ++i) {
          EXPECT_SAME_BITS(f.phases[p].corona_radius_m[i], first.phases[p].corona_radius_m[order[i]]);
        }
      }
    }
  }
}

// Shield wires whose impedance matrix has no solution are an error naming
// them, never a NaN: two at one place (Z_12 infinite), two alike 4 cm apart
// (Z_12 = 60 ln(1500) = 438.8 ohm above Z_11 = 425.9 ohm, so Z_11 - Z_12 <
// 0: the alike pair's closed form would give a figure), and a third wire at
// the place of the first among unlike ones.
TEST(Backflash, WiresWithoutASolutionAreAnError) {
  struct no_case {
    const char *name;
    std::vector<backflash_wire> w;
    std::size_t wire, other;
  };
  const no_case cases[] = {
      {"one place", {{0.0, 30.0, 0.0055}, {0.0, 30.0, 0.0055}}, 1, 0},
      {"4 cm apart", {{0.0, 30.0, 0.0055}, {0.04, 30.0, 0.0055}}, 1, 0},
      {"one place among three", {{3.0, 30.0, 0.0055}, {-5.0, 34.0, 0.008}, {3.0, 30.0, 0.0055}}, 2, 0},
  };
  for (const no_case &c : cases) {
    SCOPED_TRACE(c.name);
    try {
      backflash(wires(c.w), current_model{});
      ADD_FAILURE() << "no error";
    } catch (const backflash_wires_error &e) {
      EXPECT_EQ(e.wire, c.wire);
      EXPECT_EQ(e.other, c.other);
      EXPECT_NE(std::string(e.what()).find("no solution"), std::string::npos) << e.what();
    }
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
  EXPECT_NEAR(p.backflash_critical_kA, 95.228681000703260, 1e-9);  // same 40-digit working

  in.phases = {{1e7, 22.0, 1200.0}};  // so far away that Z_1p is about 1e-9 ohm
  const backflash_phase far = backflash(in, current_model{}).phases[0];
  const double zg = far.shield_impedance_ohm;
  const double tau = zg / 20.0 * (350.0 / 300.0);
  const double r_e = 20.0 * zg / (zg + 40.0);
  EXPECT_LT(far.coupling, 1e-11);
  EXPECT_NEAR(far.backflash_critical_kA, (0.977 + 2.82 / tau) * 1200.0 / r_e, 1e-9);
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
  const double ic = f.phases[2].backflash_critical_kA;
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
