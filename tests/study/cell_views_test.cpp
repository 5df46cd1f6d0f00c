// One cell, every view: the rates' exposures are the sums of study_cell_runs'
// widths, the diagram's widths, runs, intervals and lines are the same
// cell's, over a ground profile with an object, for both constructions;
// and the hillside's widths at 10 kA against the closed form of its
// circles and its capture surface.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/analyse_study.h"
#include "study/study_picture.h"
#include "tests/support/bits.h"
#include "tests/support/hillside_case.h"

namespace {

constexpr egm::construction_kind both[] = {egm::construction_kind::sweep,
                                           egm::construction_kind::exact};
constexpr double pi = 3.14159265358979323846;

const char *name_of(egm::construction_kind k) {
  return k == egm::construction_kind::exact ? "exact" : "sweep";
}

// The hillside with a cos^m grid of 30-degree steps (strokes from 30 to
// 150 degrees) and three currents, each model's ground distance.
egm::study hillside_grid(egm::distance_kind model, egm::construction_kind kind) {
  egm::study s = egm_test::hillside_case(model, kind);
  s.angles.kind = egm::angle_kind::cos_power;
  s.angles.step_degrees = 30.0;
  s.lowest_kA = 6.0;
  s.step_kA = 8.0;
  s.count = 3;
  s.spacing_m = 0.05;
  return s;
}

// The analysis's exposure of every conductor at every current is the sum,
// in angle order, of the cell's widths times the angle's weight: the cell
// is the rates' own, to the bit.
TEST(CellViews, TheRatesAreSumsOfTheCellsWidths) {
  for (const egm::construction_kind kind : both) {
    for (const egm::distance_kind model : {egm::distance_kind::ieee_1243, egm::distance_kind::love}) {
      const egm::study s = hillside_grid(model, kind);
      const egm::study_result r = egm::analyse_study(s, 1);
      double any = 0.0;
      for (std::size_t i = 0; i < r.current.size(); ++i) {
        std::vector<double> sum(s.conductors.size(), 0.0);
        for (const egm::stroke_angle &a : egm::angle_grid(s.angles)) {
          const egm::study_cell cell = egm::study_cell_runs(s, r.current[i], a.theta);
          for (std::size_t k = 0; k < sum.size(); ++k) {
            sum[k] += cell.width[k] == 0.0 ? 0.0 : cell.width[k] * a.weight * a.factor / 180.0;
          }
        }
        for (std::size_t k = 0; k < sum.size(); ++k) {
          EXPECT_SAME_BITS(r.exposure[k][i], sum[k]) << name_of(kind) << ", " << k << ", " << i;
          any += sum[k];
        }
      }
      EXPECT_GT(any, 0.0);
    }
  }
}

// The diagram's picture of a cell over the profile is that cell: its
// legend's widths are the cell's of the study's construction, its runs the
// stroke lines' cell's, its exact intervals the exact cell's, bit for bit;
// and its lines, decided one by one, start and end each run where the
// cell's runs do (a line decided against level ground instead would not).
TEST(CellViews, TheDiagramShowsTheRatesCell) {
  for (const egm::construction_kind kind : both) {
    for (const egm::distance_kind model : {egm::distance_kind::ieee_1243, egm::distance_kind::love}) {
      const egm::study s = hillside_grid(model, kind);
      egm::study lines = s;
      lines.construction = egm::construction_kind::sweep;
      for (const double current : {6.0, 10.0, 22.0}) {
        for (const double degrees : {30.0, 60.0, 90.0, 125.0}) {
          const std::string at = std::string(name_of(kind)) + ", " + std::to_string(current) +
                                 " kA, " + std::to_string(degrees) + " deg";
          const double theta = degrees / 180.0 * pi;
          const egm::study_cell cell = egm::study_cell_runs(s, current, theta);
          const egm::study_cell runs = egm::study_cell_runs(lines, current, theta);
          const egm::sweep_picture p = egm::study_sweep_lines(s, current, degrees);
          ASSERT_EQ(p.width.size(), cell.width.size()) << at;
          for (std::size_t k = 0; k < cell.width.size(); ++k) {
            EXPECT_SAME_BITS(p.width[k], cell.width[k]) << at << ", " << k;
            EXPECT_SAME_BITS(p.start[k], runs.start[k]) << at << ", " << k;
            EXPECT_SAME_BITS(p.end[k], runs.end[k]) << at << ", " << k;
          }
          ASSERT_EQ(p.exact.size(), cell.intervals.size()) << at;
          for (std::size_t j = 0; j < p.exact.size(); ++j) {
            EXPECT_SAME_BITS(p.exact[j].from, cell.intervals[j].from) << at << ", " << j;
            EXPECT_SAME_BITS(p.exact[j].to, cell.intervals[j].to) << at << ", " << j;
            EXPECT_EQ(p.exact[j].conductor, cell.intervals[j].conductor) << at << ", " << j;
          }
          // The first construction credits S, A, B and the trees (C has
          // its own height's with ieee-1243): their lines' ends.
          for (const std::size_t k : {0U, 1U, 2U, 4U}) {
            double first = NAN, last = NAN;
            for (const egm::line_capture &l : p.lines) {
              if (l.conductor == static_cast<int>(k) + 1) {
                first = std::isnan(first) ? l.g : first;
                last = l.g;
              }
            }
            if (!std::isnan(first)) {
              EXPECT_SAME_BITS(first, runs.start[k]) << at << ", " << k;
              EXPECT_SAME_BITS(last, runs.end[k]) << at << ", " << k;
            } else {
              EXPECT_EQ(runs.width[k], 0.0) << at << ", " << k;
            }
          }
        }
      }
    }
  }
}

// The hillside at 10 kA, vertical strokes, worked by hand. Every circle
// has r = 10 I^0.65 = 44.668 m (IEEE 1243 and Love alike, shield wires,
// phases and objects); the ground distance is rho = beta r with beta = 0.36
// + 0.168 ln(43 - 24) = 0.85466 for IEEE 1243 (the height of A, and of the
// first construction that credits the trees, above the foot at 0) and 1
// for Love. Over the plane z = t x the ground's capture region is bounded
// above by the offset line z = t x + rho sqrt(1 + t^2); a vertical line x
// goes to the circle whose top there, cy + sqrt(r^2 - (x - cx)^2), is the
// highest, when that lies at or above the offset line.
//  A (-3, 24) ends on the right where its upper arc crosses S's (0, 32):
//  equal radii, so on the bisector, at x = -1.5 - 8 h / sqrt(73), h =
//  sqrt(r^2 - 73 / 4); on the left at its own reach, x = -3 - r, when the
//  offset line lies below its centre there (IEEE 1243: 23.28 m < 24 m),
//  else where its arc meets the line (Love), the lower root of (x + 3)^2 +
//  (t x + c - 24)^2 = r^2.
//  The trees (18, 26.55) begin where their arc crosses S's (on the
//  bisector, x = 9 + 5.45 h' / d, d = |(18, -5.45)|, h' = sqrt(r^2 -
//  d^2 / 4)) and end where the arc meets the offset line, the upper root.
// Worked through in those steps: A 4.5358 m and trees 27.532 m (IEEE
// 1243), A 4.0821 m and trees 21.710 m (Love). The exact construction's
// widths are those to rounding, the lines' within one line (1 cm).
TEST(CellViews, HillsideWidthsAtTenKiloampsAreTheClosedForm) {
  const double t = egm_test::hillside_rise;
  const double r = 10.0 * std::pow(10.0, 0.65);
  const auto roots = [&](double cx, double cy, double c) {
    const double a = 1.0 + t * t, b = 2.0 * (t * (c - cy) - cx),
                 e = cx * cx + (c - cy) * (c - cy) - r * r;
    const double d = std::sqrt(b * b - 4.0 * a * e);
    return std::array<double, 2>{(-b - d) / (2.0 * a), (-b + d) / (2.0 * a)};
  };
  const double h_as = std::sqrt(r * r - 73.0 / 4.0);
  const double a_right = -1.5 - 8.0 * h_as / std::sqrt(73.0);
  const double d_st = std::hypot(18.0, -5.45);
  const double trees_left = 9.0 + 5.45 * std::sqrt(r * r - d_st * d_st / 4.0) / d_st;
  struct row {
    egm::distance_kind model;
    double beta;
    double a_width, trees_width;  // the hand working's, m
  } const rows[] = {
      {egm::distance_kind::ieee_1243, 0.36 + 0.168 * std::log(43.0 - 24.0), 4.5358, 27.532},
      {egm::distance_kind::love, 1.0, 4.0821, 21.710},
  };
  for (const row &w : rows) {
    const double c = w.beta * r * std::sqrt(1.0 + t * t);
    const bool a_tangent = t * (-3.0 - r) + c <= 24.0;
    const double a_left = a_tangent ? -3.0 - r : roots(-3.0, 24.0, c)[0];
    const double a_width = a_right - a_left;
    const double trees_width = roots(18.0, 26.55, c)[1] - trees_left;
    EXPECT_NEAR(a_width, w.a_width, 1e-4);
    EXPECT_NEAR(trees_width, w.trees_width, 1e-3);
    for (const egm::construction_kind kind : both) {
      const egm::study s = egm_test::hillside_case(w.model, kind);
      const egm::study_cell cell = egm::study_cell_runs(s, 10.0, pi / 2.0);
      const double tolerance = kind == egm::construction_kind::exact ? 1e-9 : s.spacing_m;
      EXPECT_NEAR(cell.width[1], a_width, tolerance) << name_of(kind);
      EXPECT_NEAR(cell.width[4], trees_width, tolerance) << name_of(kind);
    }
  }
}

}  // namespace
