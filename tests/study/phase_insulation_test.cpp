// Each conductor's insulation record (phase_insulation_of): the CFO it
// takes, its surge impedance Z = 60 ln(2h / r) and its shielding-failure
// critical current I_c = 2 CFO / Z against values worked at 40 digits
// (Python's decimal: 60 * ln(2h / r), 2 * CFO / Z) apart from the code, at
// the limits of r against h; the records of shield wires and objects; the
// words of a problem record.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/study.h"
#include "tests/support/bits.h"

namespace {

egm::study_conductor phase(double y, double radius_m, double cfo_kV = egm::not_given,
                           double critical_kA = egm::not_given) {
  egm::study_conductor c;
  c.name = "P";
  c.role = egm::conductor_role::phase;
  c.group = "phases";
  c.x = 3.0;
  c.y = y;
  c.radius_m = radius_m;
  c.cfo_kV = cfo_kV;
  c.shielding_failure_critical_kA = critical_kA;
  return c;
}

// One phase (with a shield wire first, so that the phase is conductor 1)
// under the study's [flashover] cfo_kV, on a level profile at foot m.
egm::study one_phase(const egm::study_conductor &p, double study_cfo_kV, double foot = 0.0) {
  egm::study s;
  egm::study_conductor shield;
  shield.name = "S";
  shield.role = egm::conductor_role::shield;
  shield.x = 0.0;
  shield.y = 40.0 + foot;
  s.conductors = {shield, p};
  s.groups = {"phases"};
  s.cfo_kV = study_cfo_kV;
  if (foot != 0.0) {
    s.profile.x = {-100.0, 100.0};
    s.profile.z = {foot, foot};
  }
  return s;
}

}  // namespace

// Z and I_c against the 40-digit values; the CFO its own, else the
// study's; an own critical current in place of 2 CFO / Z (Z still worked
// out); a radius all but the height (Z near 60 ln 2) and a micrometre at
// 10 km (the largest Z a study file allows).
TEST(PhaseInsulation, SurgeImpedanceAndCriticalCurrentByHand) {
  const double nan = egm::not_given;
  const struct {
    const char *name;
    egm::study_conductor conductor;
    double study_cfo_kV;
    double cfo_kV, z_ohm, critical_kA;  // expected, NaN where none
  } cases[] = {
      {"own CFO", phase(10.0, 0.01, 500.0), 1200.0, 500.0, 456.0541475725249416882723891306761514527,
       2.192722082065864687393476537366084240490},
      {"the study's CFO", phase(22.0, 0.0152), 1200.0, 1200.0, 478.2389691028900506424589906013933614948,
       5.018411620663341163662562450593665524532},
      {"radius all but the height", phase(1.0, 0.999, 500.0), nan, 500.0,
       41.64886085361173057504250622273469478218, 24.01026053305084352428438351709841366362},
      {"a micrometre at 10 km", phase(10000.0, 1e-6), 1200.0, 1200.0,
       1423.139886630024128975828800098109118645, 1.686411871768394684283776758524017222339},
      {"own critical current", phase(10.0, 0.01, 500.0, 7.5), nan, 500.0,
       456.0541475725249416882723891306761514527, 7.5},
      {"no CFO", phase(10.0, 0.01), nan, nan, 456.0541475725249416882723891306761514527, nan},
      {"no radius", phase(10.0, nan, 500.0), nan, 500.0, nan, nan},
  };
  for (const auto &c : cases) {
    const egm::study s = one_phase(c.conductor, c.study_cfo_kV);
    const egm::phase_insulation p = egm::phase_insulation_of(s, 1);
    EXPECT_SAME_BITS(p.cfo_kV, c.cfo_kV) << c.name;
    EXPECT_SAME_BITS(p.radius_m, c.conductor.radius_m) << c.name;
    for (const auto &[got, want] : {std::pair{p.surge_impedance_ohm, c.z_ohm},
                                    std::pair{p.shielding_failure_critical_kA, c.critical_kA}}) {
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << c.name << ": " << got;
      } else {
        EXPECT_NEAR(got, want, 4e-16 * want) << c.name;
      }
    }
    EXPECT_TRUE(std::isnan(p.backflash_critical_kA)) << c.name;  // the analysis sets it
    // The phase without a radius is the one whose I_c cannot be had.
    EXPECT_EQ(egm::phase_without_radius(s), std::string(c.name) == "no radius" ? 1 : -1) << c.name;
  }
}

// The record holds the bits of the literal forms it replaces, 60.0 *
// log(2.0 * (y - foot) / r) and 2.0 * cfo / z, heights above the foot of
// a profile (15 m over a foot at 5 m is 10 m, exactly).
TEST(PhaseInsulation, LiteralFormsToTheBit) {
  for (const double foot : {0.0, 5.0}) {
    const egm::study s = one_phase(phase(10.0 + foot, 0.0152, 1500.0), egm::not_given, foot);
    const egm::phase_insulation p = egm::phase_insulation_of(s, 1);
    const double z = 60.0 * std::log(2.0 * ((10.0 + foot) - foot) / 0.0152);
    EXPECT_SAME_BITS(p.surge_impedance_ohm, z) << foot;
    EXPECT_SAME_BITS(p.shielding_failure_critical_kA, 2.0 * 1500.0 / z) << foot;
  }
  const egm::study level = one_phase(phase(10.0, 0.0152, 1500.0), egm::not_given);
  const egm::study raised = one_phase(phase(15.0, 0.0152, 1500.0), egm::not_given, 5.0);
  EXPECT_SAME_BITS(egm::phase_insulation_of(raised, 1).surge_impedance_ohm,
                   egm::phase_insulation_of(level, 1).surge_impedance_ohm);
}

// A shield wire and an object have no insulation: every figure NaN, the
// study's CFO and a radius notwithstanding; a critical current given a
// shield wire as its own stays its own.
TEST(PhaseInsulation, ShieldWiresAndObjectsHaveNone) {
  egm::study s = one_phase(phase(22.0, 0.0152), 1200.0);
  s.conductors[0].radius_m = 0.0055;
  egm::study_conductor mast;
  mast.name = "mast";
  mast.role = egm::conductor_role::object;
  mast.x = 40.0;
  mast.y = 35.0;
  s.conductors.push_back(mast);
  const std::vector<egm::phase_insulation> records = egm::phase_insulations(s);
  ASSERT_EQ(records.size(), 3U);
  for (const std::size_t k : {std::size_t{0}, std::size_t{2}}) {
    const egm::phase_insulation &p = records[k];
    for (const double v : {p.cfo_kV, p.radius_m, p.surge_impedance_ohm, p.shielding_failure_critical_kA,
                           p.backflash_critical_kA}) {
      EXPECT_TRUE(std::isnan(v)) << k << ": " << v;
    }
  }
  EXPECT_FALSE(std::isnan(records[1].shielding_failure_critical_kA));
  s.conductors[0].shielding_failure_critical_kA = 12.0;
  EXPECT_SAME_BITS(egm::phase_insulation_of(s, 0).shielding_failure_critical_kA, 12.0);
  EXPECT_TRUE(std::isnan(egm::phase_insulation_of(s, 0).surge_impedance_ohm));
}

// A problem's words: the source, its line and the key each left out when
// there is none; a moved key reads on into its reason.
TEST(Problem, WordsOfEachPart) {
  using kind = egm::problem_kind;
  const struct {
    egm::study_problem problem;
    const char *text;
  } cases[] = {
      {{kind::former_name, "study file \"a.toml\"", 4, "model.angles", -1, "", "specified", "read as that"},
       "study file \"a.toml\", line 4: model.angles: read as that"},
      {{kind::moved_key, "study file \"a.toml\"", 6, "backflash.span_m", -1, "", "400", "is read as site.span_m"},
       "study file \"a.toml\", line 6: backflash.span_m is read as site.span_m"},
      {{kind::long_run, "study file \"a.toml\"", 0, "", -1, "", "", "this study will take long"},
       "study file \"a.toml\": this study will take long"},
      {{kind::setting_not_used, "", 0, "ground_profile", -1, "", "p.csv", "not used"}, "ground_profile: not used"},
      {{kind::backflash_unavailable, "", 0, "", -1, "", "", "not available"}, "not available"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(egm::problem_text(c.problem), c.text);
  }
  const egm::study_problem p = egm::conductor_problem(kind::missing_cfo, 12, "cfo_kV", "missing");
  EXPECT_EQ(p.key, "tower.conductors[12].cfo_kV");
  EXPECT_EQ(p.conductor, 12);
  EXPECT_EQ(p.field, "cfo_kV");
  EXPECT_EQ(egm::problem_text(p), "tower.conductors[12].cfo_kV: missing");
  EXPECT_EQ(egm::conductor_problem(kind::phase_coupled, 0, "", "coupled").key, "tower.conductors[0]");
}
