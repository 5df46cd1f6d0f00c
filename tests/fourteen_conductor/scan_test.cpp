#include "geometry/run_record.h"
#include "fourteen_conductor/scan.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bits.h"

namespace {

constexpr double half_pi = 1.5707963267948966;
const double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double ground_distance = 50.0;

struct ConductorRun {
  double start, end, opened, closed;
};

struct SweepCase {
  const char *name;
  std::vector<double> captures;  // capturing conductor per step, 0 for the ground
  std::vector<double> heights;   // capture height per step (above 50 when empty)
  double mode;
  std::vector<ConductorRun> runs;  // conductors 1, 2, 3, ...; unlisted ones stay untouched
  double last_opened, last_extended;
};

// Steps stand at ground positions 10, 20, 30, ...; the sequences and their
// outcomes are those of the opening, extension and closing rules.
const SweepCase sweep_cases[] = {
    {"1 1 1 2 2", {1, 1, 1, 2, 2}, {}, 0.0, {{10, 30, 1, 1}, {40, 50, 1, 0}}, 2, 2},
    {"1 ground 1", {1, 0, 1}, {}, 0.0, {{10, 30, 1, 0}}, 1, 1},
    {"1 2 1", {1, 2, 1}, {}, 0.0, {{10, 30, 1, 1}, {20, 20, 1, 0}}, 2, 1},
    {"1 1 2 1", {1, 1, 2, 1}, {}, 0.0, {{10, 20, 1, 1}, {30, 30, 1, 0}}, 2, 1},
    {"1 2 2 3", {1, 2, 2, 3}, {}, 0.0, {{10, 10, 1, 0}, {20, 30, 1, 1}, {40, 40, 1, 0}}, 3, 2},
    {"1 2 3", {1, 2, 3}, {}, 0.0, {{10, 10, 1, 0}, {20, 20, 1, 0}, {30, 30, 1, 0}}, 3, 0},
    {"mode 1: opening sets the start only", {1, 1, 2, 1}, {}, 1.0,
     {{10, 20, 1, 1}, {30, 0, 1, 0}}, 2, 1},
    {"height equal to the ground distance counts", {1}, {50.0}, 0.0, {{10, 10, 1, 0}}, 1, 0},
    {"below the ground distance: nothing", {1, 1}, {49.999, 60}, 0.0, {{20, 20, 1, 0}}, 1, 0},
    {"NaN height: nothing", {1, 2}, {nan, 60}, 0.0, {{0, 0, 0, 0}, {20, 20, 1, 0}}, 2, 0},
    {"conductor 14 is the last column", {14, 14}, {}, 0.0,
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
      {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
      {0, 0, 0, 0}, {10, 20, 1, 0}},
     14, 14},
};

TEST(ScanRules, CaptureSequences) {
  for (const SweepCase &c : sweep_cases) {
    egm::exposure_bounds bounds{};
    egm::capture_flags flags{};
    double last_opened = 0.0;
    double last_extended = 0.0;
    for (std::size_t s = 0; s < c.captures.size(); ++s) {
      const double g = 10.0 * static_cast<double>(s + 1);
      const double h = c.heights.empty() ? 60.0 : c.heights[s];
      egm::scan_rules(bounds, flags, g, egm::counted_capture(c.captures[s], h, ground_distance),
                      c.mode, last_opened, last_extended);
    }
    for (std::size_t k = 0; k < 14; ++k) {
      const ConductorRun r = k < c.runs.size() ? c.runs[k] : ConductorRun{0, 0, 0, 0};
      EXPECT_SAME_BITS(bounds[k], r.start) << c.name << ", conductor " << k + 1;
      EXPECT_SAME_BITS(bounds[14 + k], r.end) << c.name << ", conductor " << k + 1;
      EXPECT_SAME_BITS(flags[k], r.opened) << c.name << ", conductor " << k + 1;
      EXPECT_SAME_BITS(flags[14 + k], r.closed) << c.name << ", conductor " << k + 1;
    }
    EXPECT_SAME_BITS(last_opened, c.last_opened) << c.name;
    EXPECT_SAME_BITS(last_extended, c.last_extended) << c.name;
  }
}

// The engine's record carries the conductor numbers as int and the runs
// by name: the same sequences leave the same runs and the same carried
// numbers.
TEST(ScanRules, TheEnginesRecordLeavesTheSameRuns) {
  for (const SweepCase &c : sweep_cases) {
    std::array<egm::conductor_run, 14> runs{};
    int last_opened = 0;
    int last_extended = 0;
    const egm::run_opening opening =
        c.mode == 1.0 ? egm::run_opening::start_only : egm::run_opening::start_and_end;
    for (std::size_t s = 0; s < c.captures.size(); ++s) {
      const double g = 10.0 * static_cast<double>(s + 1);
      const double h = c.heights.empty() ? 60.0 : c.heights[s];
      const int k = egm::counted_capture(static_cast<int>(c.captures[s]), h, ground_distance);
      egm::record_line(runs.data(), g, k, opening, last_opened, last_extended);
    }
    for (std::size_t k = 0; k < 14; ++k) {
      const ConductorRun r = k < c.runs.size() ? c.runs[k] : ConductorRun{0, 0, 0, 0};
      EXPECT_SAME_BITS(runs[k].start, r.start) << c.name << ", conductor " << k + 1;
      EXPECT_SAME_BITS(runs[k].end, r.end) << c.name << ", conductor " << k + 1;
      EXPECT_EQ(runs[k].opened, r.opened == 1.0) << c.name << ", conductor " << k + 1;
      EXPECT_EQ(runs[k].closed, r.closed == 1.0) << c.name << ", conductor " << k + 1;
    }
    EXPECT_EQ(last_opened, static_cast<int>(c.last_opened)) << c.name;
    EXPECT_EQ(last_extended, static_cast<int>(c.last_extended)) << c.name;
  }
}

// The door's conversion between the program's two arrays and the engine's
// runs keeps every bit: positions of every kind (a NaN with a payload, -0,
// infinities, a subnormal, the largest double) and every pair of flags
// (0 or 1, the program's only values) through runs_of and put_runs, and
// runs of every kind back through the arrays. A flag written on the arrays
// lands on the conductor it names: conductor k's flags at k - 1 and 13 + k.
TEST(ScanRules, TheDoorsArraysRoundTripBitForBit) {
  const double odd[] = {egm_test::double_of(0x7FF800000000BEEF), -0.0, HUGE_VAL, -HUGE_VAL,
                        egm_test::double_of(1), 1.7976931348623157e308, -1000.0, 0.1};
  egm::exposure_bounds bounds{};
  egm::capture_flags flags{};
  for (std::size_t k = 0; k < 14; ++k) {
    bounds[k] = odd[k % 8];
    bounds[14 + k] = odd[(k + 3) % 8];
    flags[k] = (k & 1U) != 0 ? 1.0 : 0.0;
    flags[14 + k] = (k & 2U) != 0 ? 1.0 : 0.0;
  }
  const egm::conductor_runs runs = egm::runs_of(bounds, flags);
  for (std::size_t k = 0; k < 14; ++k) {
    EXPECT_EQ(egm_test::bits_of(runs[k].start), egm_test::bits_of(odd[k % 8])) << k + 1;
    EXPECT_EQ(egm_test::bits_of(runs[k].end), egm_test::bits_of(odd[(k + 3) % 8])) << k + 1;
    EXPECT_EQ(runs[k].opened, (k & 1U) != 0) << k + 1;
    EXPECT_EQ(runs[k].closed, (k & 2U) != 0) << k + 1;
  }
  egm::exposure_bounds bounds_back{};
  egm::capture_flags flags_back{};
  bounds_back.fill(7.0);
  flags_back.fill(7.0);
  egm::put_runs(runs, bounds_back, flags_back);
  for (std::size_t i = 0; i < 28; ++i) {
    EXPECT_EQ(egm_test::bits_of(bounds_back[i]), egm_test::bits_of(bounds[i])) << i;
    EXPECT_EQ(egm_test::bits_of(flags_back[i]), egm_test::bits_of(flags[i])) << i;
  }
  const egm::conductor_runs again = egm::runs_of(bounds_back, flags_back);
  for (std::size_t k = 0; k < 14; ++k) {
    EXPECT_EQ(egm_test::bits_of(again[k].start), egm_test::bits_of(runs[k].start)) << k + 1;
    EXPECT_EQ(egm_test::bits_of(again[k].end), egm_test::bits_of(runs[k].end)) << k + 1;
    EXPECT_EQ(again[k].opened, runs[k].opened) << k + 1;
    EXPECT_EQ(again[k].closed, runs[k].closed) << k + 1;
  }
  // The mode value: 1.0 alone opens with the start only.
  EXPECT_EQ(egm::opening_of(1.0), egm::run_opening::start_only);
  for (double mode : {0.0, -1.0, 2.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(egm::opening_of(mode), egm::run_opening::start_and_end) << mode;
  }
}

// scan itself: the capture comes from the circles. Conductor 1 (0, 60, 5)
// and conductor 2 (30, 60, 5); a line between them goes to the ground, a
// low conductor 3 (60, 20, 5) stays below the ground distance.
TEST(Scan, FindsTheCaptureAndRecordsIt) {
  egm::conductor_table t{};
  t[0] = 0;
  t[14] = 60;
  t[28] = 5;
  t[1] = 30;
  t[15] = 60;
  t[29] = 5;
  t[2] = 60;
  t[16] = 20;
  t[30] = 5;
  egm::exposure_bounds bounds{};
  egm::capture_flags flags{};
  double last_opened = 0.0;
  double last_extended = 0.0;
  const double positions[] = {-2, 2, 15, 28, 31, 60};
  for (double g : positions) {
    const egm::scan_control control{3.0, ground_distance, last_opened, last_extended, 0.0};
    egm::scan(bounds, flags, t, {half_pi, g}, control, last_opened, last_extended);
  }
  EXPECT_SAME_BITS(bounds[0], -2.0);
  EXPECT_SAME_BITS(bounds[14], 2.0);
  EXPECT_SAME_BITS(flags[14], 1.0);  // closed when conductor 2 opened
  EXPECT_SAME_BITS(bounds[1], 28.0);
  EXPECT_SAME_BITS(bounds[15], 31.0);
  EXPECT_SAME_BITS(flags[2], 0.0);  // conductor 3 never reaches 50 m
  EXPECT_SAME_BITS(last_opened, 2.0);
  EXPECT_SAME_BITS(last_extended, 2.0);
}

}  // namespace
