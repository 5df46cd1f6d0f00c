// The exposure construction against its literal form, to the bit, over
// random towers, slopes, currents and angles.
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "fourteen_conductor/EGM_double_x.h"
#include "fourteen_conductor/get_EGM_expose_arc_section.h"
#include "fourteen_conductor/sweep_lines.h"
#include "fourteen_conductor/sweep_plan.h"
#include "io/load_inputs.h"
#include "tests/reference/reference_section.h"
#include "tests/support/bits.h"
#include "tests/support/built_in_case.h"
#include "tests/support/random_towers.h"

namespace {

using egm_test::pi;
const double nan = std::numeric_limits<double>::quiet_NaN();

void expect_same_section(double current, double theta, double slope, const egm::conductor_xy &xy,
                         const char *what, int trial) {
  egm::exposure_bounds fast{};
  egm::exposure_bounds literal{};
  const int e = egm_reference::section_mismatch(current, theta, slope, xy, fast, literal);
  ASSERT_EQ(e, -1) << what << ", trial " << trial << ", element " << e + 1 << ": "
                   << egm_test::describe(fast[static_cast<std::size_t>(e < 0 ? 0 : e)]) << " vs "
                   << egm_test::describe(literal[static_cast<std::size_t>(e < 0 ? 0 : e)])
                   << " (I " << current << " kA, theta " << theta << ", slope " << slope << ")";
}

TEST(FastSection, RandomTowersSlopesCurrentsAndAngles) {
  std::mt19937_64 rng(424242);
  std::uniform_real_distribution<double> slope(-40.0, 40.0);
  std::uniform_real_distribution<double> current(2.0, 200.0);
  std::uniform_int_distribution<int> degrees(1, 179);
  std::uniform_int_distribution<int> kind(0, 5);
  for (int trial = 0; trial < 400; ++trial) {
    egm::conductor_xy xy = egm_test::random_tower(rng, 12.0, 10.0, 80.0);
    const int k = kind(rng);
    if (k <= 1) {  // a symmetric tower, exact ties for vertical strokes on flat ground
      xy = egm_test::mirrored(xy);
    } else if (k == 2) {
      xy[6] = nan;
      xy[20] = nan;
    }
    const double s = k <= 1 ? 0.0 : slope(rng);
    const double theta = k == 0 ? pi / 2 : degrees(rng) / 180.0 * pi;
    const double i = trial % 10 == 0 ? std::floor(current(rng)) : current(rng);
    expect_same_section(i, theta, s, xy, "random", trial);
  }
}

TEST(FastSection, BuiltInTowerAcrossTheGrid) {
  const egm::conductor_xy xy = egm::default_inputs().xy;
  int trial = 0;
  for (int current = 5; current <= 105; current += 20) {
    for (int d = 1; d <= 179; d += 7) {
      expect_same_section(current, d / 180.0 * pi, 0.0, xy, "built-in", trial++);
    }
  }
}

TEST(FastSection, NaNAndOddInputs) {
  egm::conductor_xy xy = egm::default_inputs().xy;
  egm::conductor_xy one_nan = xy;
  one_nan[2] = nan;
  egm::conductor_xy low = xy;
  for (std::size_t k = 14; k < 28; ++k) {
    low[k] = -5.0;  // every conductor below the ground line
  }
  int trial = 0;
  for (double current : {0.0, -5.0, 31.0, nan}) {
    for (const egm::conductor_xy *t : {&xy, &one_nan, &low}) {
      for (int d : {1, 60, 90, 120, 179}) {
        for (double slope : {0.0, 90.0, 180.0, -720.0, nan}) {
          expect_same_section(current, d / 180.0 * pi, slope, *t, "odd", trial++);
        }
      }
    }
  }
}

// The four figures of the built-in case to the last bit for every thread
// count, by runs of lines and by every line's literal search: the cells are
// independent and the weighting order is fixed.
TEST(FastSection, BuiltInRatesForEveryThreadCount) {
  const egm::run_inputs in = egm::default_inputs();
  const egm::parameter_set &p = in.parameters;
  for (int threads : {1, 2, 3, 0}) {
    for (egm::line_decision d : {egm::line_decision::runs, egm::line_decision::literal}) {
      const egm::shielding_rates r = egm::fourteen_conductor_rates(
          p[0], p[1], p[2], p[3], in.xy, p[4], p[5], threads, d);
      EXPECT_SAME_BITS(r[1], egm_test::built_in_group1_rate) << threads << " threads";
      EXPECT_SAME_BITS(r[2], egm_test::built_in_group2_rate) << threads << " threads";
      EXPECT_SAME_BITS(r[3], egm_test::built_in_group3_rate) << threads << " threads";
      EXPECT_SAME_BITS(r[0], egm_test::built_in_total_rate) << threads << " threads";
    }
  }
}

}  // namespace

namespace {

// A tower split into two groups 200 km apart: a window of 400,000 lines,
// almost all of them out of reach of every circle.
TEST(FastSection, FarApartConductors) {
  egm::conductor_xy xy = egm::default_inputs().xy;
  for (std::size_t k = 8; k < 14; ++k) {
    xy[k] += 2e5;
  }
  for (int d : {30, 90, 150}) {
    expect_same_section(31.0, d / 180.0 * pi, 0.0, xy, "far apart", d);
  }
}

}  // namespace

namespace {

// The picture of a sweep decides every line literally and keeps its own
// runs; they are the bounds of the exposure construction, to the bit.
TEST(SweepLines, BoundsAreThoseOfTheConstruction) {
  const egm::conductor_xy xy = egm::default_inputs().xy;
  for (double slope : {0.0, 20.0}) {
    for (int d : {1, 45, 90, 135, 179}) {
      for (double current : {5.0, 31.0, 105.0}) {
        const egm::sweep_picture p = egm::sweep_lines(current, d, slope, xy);
        egm::exposure_bounds expected{};
        egm::get_EGM_expose_arc_section(current, d / 180.0 * pi, slope, xy, expected);
        for (std::size_t e = 0; e < 28; ++e) {
          const double got = e < 14 ? p.start[e] : p.end[e - 14];
          ASSERT_TRUE(egm_reference::same_bits(got, expected[e]))
              << current << " kA, " << d << " degrees, slope " << slope << ", element " << e + 1;
        }
        EXPECT_EQ(p.lines.size(), static_cast<std::size_t>(p.window.count));
      }
    }
  }
}

}  // namespace

namespace {

// Coincident conductors: circles with the same bits give the same heights,
// and the lower-numbered conductor takes the line. The fast construction
// agrees with the literal one, and settles nearly every line by its bounds
// (a tie for every line would send each to the literal search).
TEST(FastSection, CoincidentConductors) {
  egm::conductor_xy all_at_one = egm::default_inputs().xy;
  egm::conductor_xy doubled = all_at_one;
  for (std::size_t k = 0; k < 14; ++k) {
    all_at_one[k] = 1.5;
    all_at_one[14 + k] = 60.0;
  }
  for (std::size_t k = 1; k < 14; k += 2) {  // conductor k+1 on conductor k
    doubled[k] = doubled[k - 1];
    doubled[14 + k] = doubled[14 + k - 1];
  }
  int trial = 0;
  for (const egm::conductor_xy *xy : {&all_at_one, &doubled}) {
    long long lines = 0;
    long long literal = 0;
    for (double current : {5.0, 31.0, 105.0}) {
      for (int d = 1; d <= 179; d += 8) {
        const double theta = d / 180.0 * pi;
        expect_same_section(current, theta, 0.0, *xy, "coincident", trial++);
        const egm::sweep_plan plan(current, theta, 0.0, *xy);
        int hint = -1;
        for (int i = 0; i < plan.window.count; ++i) {
          bool by_literal = false;
          egm::sweep_capture(plan.setup, plan.line_position(i), hint, &by_literal);
          literal += by_literal ? 1 : 0;
          ++lines;
        }
      }
    }
    EXPECT_LT(literal * 100, lines) << literal << " of " << lines << " lines decided literally";
  }
}

}  // namespace
