// A fast form held to its plain one, to the bit, over hostile grounds:
// surface_bands against literal_bands (tests/reference/, the class as
// first written).
#include "geometry/surface_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "geometry/ground_profile.h"
#include "tests/reference/reference_bands.h"
#include "tests/support/bits.h"

namespace {

using egm::entry_range;
using egm::not_given;
using egm::piece_kind;
using egm::surface_piece;

constexpr double pi = 3.141592653589793;
const double nan = std::numeric_limits<double>::quiet_NaN();



// Hostile profiles of 2 to 40 points: each step a rise on a slope, a
// vertical face, a face 1e-9 m wide, a level run, a repeated point or a
// spike.
egm::ground_profile hostile_profile(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n = 2 + static_cast<int>(39.0 * unit(rng));
  egm::ground_profile p;
  double x = -100.0 * unit(rng);
  double z = 40.0 * unit(rng) - 20.0;
  for (int i = 0; i < n; ++i) {
    p.x.push_back(x);
    p.z.push_back(z);
    const double step = 1.0 + 30.0 * unit(rng);
    switch (static_cast<int>(6.0 * unit(rng))) {
      case 0:  // slope
        x += step;
        z += (2.0 * unit(rng) - 1.0) * step;
        break;
      case 1:  // vertical face
        z += 40.0 * unit(rng) - 20.0;
        break;
      case 2:  // a face 1e-9 m wide
        x += 1e-9;
        z += 30.0 * unit(rng) - 15.0;
        break;
      case 3:  // level run
        x += step;
        break;
      case 4:  // the same point again
        break;
      default:  // spike
        x += 1e-9 * unit(rng);
        z += 60.0 * unit(rng) - 20.0;
        break;
    }
  }
  return p;
}

// Made-up pieces: rays, segments (some along the strokes, some of no
// length) and upper arcs, their numbers drawn from a few values so that
// ends, heights and ground positions tie; -0 for +0 at times, a NaN at
// times.
std::vector<surface_piece> made_up_surface(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto value = [&] {
    const double u = unit(rng);
    return u < 0.1 ? 0.0 : u < 0.2 ? -0.0 : u < 0.3 ? 5.0 : u < 0.35 ? nan : 80.0 * unit(rng) - 40.0;
  };
  std::vector<surface_piece> s;
  const int n = 1 + static_cast<int>(30.0 * unit(rng));
  for (int i = 0; i < n; ++i) {
    surface_piece p{};
    const double u = unit(rng);
    p.kind = u < 0.1 ? piece_kind::left_ray
             : u < 0.2 ? piece_kind::right_ray
             : u < 0.6 ? piece_kind::segment
                       : piece_kind::arc;
    p.x0 = value();
    p.y0 = value();
    p.x1 = unit(rng) < 0.2 ? p.x0 : value();
    p.y1 = unit(rng) < 0.2 ? p.y0 : value();
    p.cx = value();
    p.cy = value();
    p.r = unit(rng) < 0.1 ? 0.0 : 30.0 * unit(rng);
    // Arcs from the angles about the top and the touching points.
    const double v = unit(rng);
    p.a0 = v < 0.2 ? pi : v < 0.4 ? pi / 2.0 : pi * unit(rng);
    p.a1 = v < 0.3 ? 0.0 : p.a0 * unit(rng);
    s.push_back(p);
  }
  return s;
}

// The same bits, or both NaN; counts the answers that are numbers.
void expect_same(const entry_range &got, const entry_range &want, const char *what, int trial, double g,
                 int &numbers) {
  EXPECT_SAME_BITS(got.lo, want.lo) << what << " trial " << trial << " g " << g;
  EXPECT_SAME_BITS(got.hi, want.hi) << what << " trial " << trial << " g " << g;
  numbers += std::isnan(want.lo) ? 0 : 1;
}

// Both prepared alike and asked the same lines and bands. The surfaces are
// the capture surfaces of hostile profiles and made-up pieces of every
// kind with ties, -0 and +0, and now and then a NaN; the angles run from
// near 0 to near pi (k = cot theta from about 1e8 to -1e8, and 0 and -0);
// the line ranges are random, start or end on or next to a piece's ground
// position, are empty, reversed, infinite or NaN, or not bounded; the
// lines fall anywhere, on the buckets' edges and next to the pieces'
// positions. One pair of objects is kept across all of it, large surfaces
// and small in turn, as a study keeps one per thread.
TEST(SurfaceBands, GiveTheirLiteralFormsBits) {
  std::mt19937_64 rng(20261219);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> power(-15, -1);
  egm::surface_bands fast;
  egm_reference::literal_bands literal;
  int lines_answered = 0, rough_answered = 0, bounds_answered = 0;
  for (int trial = 0; trial < 700; ++trial) {
    std::vector<surface_piece> surface;
    double size = 1.0;
    if (trial % 3 == 2) {
      surface = made_up_surface(rng);
      size = 100.0 * unit(rng);
    } else {
      const egm::ground_profile p = hostile_profile(rng);
      const double rho = unit(rng) < 0.2 ? 1e-3 + unit(rng) : 1.0 + 120.0 * unit(rng);
      surface = egm::capture_surface(p, rho);
      size = rho;
      for (std::size_t i = 0; i < p.x.size(); ++i) {
        size = std::fmax(size, std::fmax(std::fabs(p.x[i]), std::fabs(p.z[i])) + rho);
      }
    }
    const double t = unit(rng);
    const double theta = t < 0.1 ? 1e-8 * (1.0 + unit(rng))
                         : t < 0.2 ? pi - 1e-8 * (1.0 + unit(rng))
                         : t < 0.3 ? pi / 2.0
                                   : 0.02 + (pi - 0.04) * unit(rng);
    double k = std::cos(theta) / std::sin(theta);
    k = trial % 17 == 3 ? 0.0 : trial % 17 == 4 ? -0.0 : k;
    // The ground positions of the pieces' ends and touching points, and
    // numbers near them.
    std::vector<double> at;
    for (const surface_piece &s : surface) {
      at.push_back(s.x0 - s.y0 * k);
      at.push_back(s.x1 - s.y1 * k);
      at.push_back(s.cx - s.cy * k - s.r * std::sqrt(1.0 + k * k));
      at.push_back(s.cx - s.cy * k + s.r * std::sqrt(1.0 + k * k));
    }
    const auto some_at = [&] {
      const double g = at[static_cast<std::size_t>(unit(rng) * static_cast<double>(at.size()))];
      return unit(rng) < 0.5 ? g : g + (unit(rng) - 0.5) * std::pow(10.0, power(rng)) * (1.0 + std::fabs(g));
    };
    double lo = some_at();
    double hi = some_at();
    if (!(lo <= hi)) {
      std::swap(lo, hi);
    }
    const double r = unit(rng);
    if (r < 0.05) {
      hi = lo;
    } else if (r < 0.08) {
      std::swap(lo, hi);
    } else if (r < 0.10) {
      hi = HUGE_VAL;
    } else if (r < 0.12) {
      lo = nan;
    } else if (r < 0.5 || !std::isfinite(lo) || !std::isfinite(hi)) {
      lo = -200.0 - 2000.0 * std::fabs(k) * unit(rng) - 100.0 * unit(rng);
      hi = 200.0 + 2000.0 * std::fabs(k) * unit(rng) + 100.0 * unit(rng);
    }
    const bool bounded = unit(rng) > 0.05;
    fast.prepare(surface, bounded, size, k, lo, hi);
    literal.prepare(surface, bounded, size, k, lo, hi);
    // The lines: random, on and next to the pieces' positions, on the
    // buckets' edges, at and beyond the range's ends.
    std::vector<double> lines;
    const double width = (hi - lo) / 32.0 + 1e-300;
    for (int j = 0; j <= 32; ++j) {
      lines.push_back(lo + width * j);
    }
    lines.push_back(lo);
    lines.push_back(hi);
    lines.push_back(std::nextafter(lo, -HUGE_VAL));
    lines.push_back(std::nextafter(hi, HUGE_VAL));
    lines.push_back(nan);
    for (int q = 0; q < 40; ++q) {
      lines.push_back(lo + (hi - lo) * unit(rng));
      lines.push_back(some_at());
    }
    for (const double g : lines) {
      expect_same(fast.line(g), literal.line(g), "line", trial, g, lines_answered);
      // Bands of no width, within a bucket, over a few and over many.
      for (const double w : {0.0, width * unit(rng), 4.0 * width * unit(rng), (hi - lo) * unit(rng)}) {
        const double ga = g - w * unit(rng), gb = g + w * unit(rng);
        expect_same(fast.rough(ga, gb), literal.rough(ga, gb), "rough", trial, g, rough_answered);
        expect_same(fast.bounds(ga, gb), literal.bounds(ga, gb), "bounds", trial, g, bounds_answered);
        expect_same(fast.bounds(gb, ga), literal.bounds(gb, ga), "bounds reversed", trial, g, bounds_answered);
      }
    }
  }
  // Not NaN against NaN only: more than half the lines here get an answer
  // (about 49,000 of 82,600), a fifth of the bands (about 197,000 and
  // 389,000 of 1.32 million).
  EXPECT_GT(lines_answered, 40000);
  EXPECT_GT(rough_answered, 150000);
  EXPECT_GT(bounds_answered, 300000);
}

}  // namespace
