#include "geometry/ground_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/run_record.h"
#include "geometry/surface_bands.h"
#include "tests/reference/reference_surface.h"
#include "tests/support/bits.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using egm::ground_profile;
using egm::piece_kind;
using egm::surface_piece;

// --- Brute force, independent of the code under test ---------------------

// Distance from (x, y) to the segment (ax, az)-(bx, bz), by projection.
double brute_segment_distance(double x, double y, double ax, double az, double bx, double bz) {
  const double dx = bx - ax;
  const double dz = bz - az;
  const double len2 = dx * dx + dz * dz;
  const double t = len2 > 0.0 ? std::clamp(((x - ax) * dx + (y - az) * dz) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(x - ax - t * dx, y - az - t * dz);
}

// Distance to the profile: every segment, and the rays as segments 1e5 m
// long (far beyond every point tested).
double brute_distance(const ground_profile &p, double x, double y) {
  const std::size_t n = p.x.size();
  double best =
      std::min(brute_segment_distance(x, y, p.x[0] - 1e5, p.z[0], p.x[0], p.z[0]),
               brute_segment_distance(x, y, p.x[n - 1], p.z[n - 1], p.x[n - 1] + 1e5, p.z[n - 1]));
  for (std::size_t i = 0; i + 1 < n; ++i) {
    best = std::min(best, brute_segment_distance(x, y, p.x[i], p.z[i], p.x[i + 1], p.z[i + 1]));
  }
  return best;
}

// Where the line (theta, g) first comes within rho, stepping down from above
// the highest point in fine steps of height, then bisecting the last step.
double brute_entry(const ground_profile &p, double rho, double theta, double g) {
  const double k = std::cos(theta) / std::sin(theta);
  const double top = *std::max_element(p.z.begin(), p.z.end()) + rho + 1.0;
  const double bottom = *std::min_element(p.z.begin(), p.z.end()) - 1.0;
  const int steps = 15000;
  const double h = (top - bottom) / steps;
  auto inside = [&](double y) { return brute_distance(p, g + y * k, y) <= rho; };
  double above = top;
  for (int i = 1; i <= steps; ++i) {
    const double y = top - i * h;
    if (inside(y)) {
      double lo = y;
      for (int b = 0; b < 60; ++b) {
        const double mid = 0.5 * (lo + above);
        (inside(mid) ? lo : above) = mid;
      }
      return lo;
    }
    above = y;
  }
  return -inf;
}

// Whether (x, y) is captured by the ground or lies beneath it: within rho,
// or below the lowest height the profile takes at x.
bool brute_below_surface(const ground_profile &p, double rho, double x, double y) {
  if (brute_distance(p, x, y) <= rho) {
    return true;
  }
  const std::size_t n = p.x.size();
  double ground = x <= p.x[0] ? p.z[0] : (x >= p.x[n - 1] ? p.z[n - 1] : inf);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (p.x[i] <= x && x <= p.x[i + 1]) {
      const double z = p.x[i + 1] > p.x[i]
                           ? p.z[i] + (p.z[i + 1] - p.z[i]) * (x - p.x[i]) / (p.x[i + 1] - p.x[i])
                           : std::min(p.z[i], p.z[i + 1]);
      ground = std::min(ground, z);
    }
  }
  return y < ground;
}

// --- Random profiles -----------------------------------------------------

// A slope with bumps like the benchmark's, z = rise x + bump sin(x / wave)
// from x = -120 to 120 m, 2 to 61 points.
ground_profile bumpy_profile(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  ground_profile p;
  const int n = 2 + static_cast<int>(60.0 * unit(rng));
  const double rise = unit(rng) - 0.5, bump = 6.0 * unit(rng), wave = 2.0 + 10.0 * unit(rng);
  for (int i = 0; i < n; ++i) {
    const double x = -120.0 + 240.0 * i / std::max(1, n - 1);
    p.x.push_back(x);
    p.z.push_back(rise * x + bump * std::sin(x / wave));
  }
  return p;
}

// Hillsides, ridges, valleys, vertical faces, steps and rough ground: 2 to 50
// points, heights within a few hundred metres.
ground_profile random_profile(std::mt19937_64 &rng, int kind) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> count(2, 50);
  const int n = count(rng);
  ground_profile p;
  double x = -200.0 * unit(rng);
  double z = 100.0 * unit(rng) - 50.0;
  const double slope = 2.0 * unit(rng) - 1.0;
  for (int i = 0; i < n; ++i) {
    p.x.push_back(x);
    p.z.push_back(z);
    const double step = 5.0 + 40.0 * unit(rng);
    const double side = i < n / 2 ? 1.0 : -1.0;
    switch (kind % 5) {
      case 0:  // hillside
        x += step;
        z += slope * step * (0.5 + unit(rng));
        break;
      case 1:  // ridge
        x += step;
        z += side * step * unit(rng);
        break;
      case 2:  // valley
        x += step;
        z -= side * step * unit(rng);
        break;
      case 3:  // steps: level treads and vertical risers
        if (i % 2 == 0) {
          x += step;
        } else {
          z += (unit(rng) < 0.5 ? -1.0 : 1.0) * 30.0 * unit(rng);
        }
        break;
      default:  // rough: vertical faces, repeated points, spikes
        if (unit(rng) < 0.3) {
          z += 60.0 * unit(rng) - 30.0;
        } else if (unit(rng) > 0.1) {
          x += step;
          z += 40.0 * unit(rng) - 20.0;
        }
        break;
    }
  }
  return p;
}

std::string describe(const ground_profile &p) {
  std::string s;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    s += "(" + std::to_string(p.x[i]) + ", " + std::to_string(p.z[i]) + ") ";
  }
  return s;
}

// --- Validation ----------------------------------------------------------

TEST(GroundProfile, FaultNamesThePoint) {
  struct Case {
    ground_profile p;
    const char *fault;
  } const cases[] = {
      {{{0, 1}, {0, 0}}, ""},
      {{{0, 0, 0}, {0, 5, 2}}, ""},
      {{{0}, {0}}, "fewer than two points"},
      {{{}, {}}, "fewer than two points"},
      {{{0, 1}, {0}}, "x and z have different numbers of points"},
      {{{0, nan, 2}, {0, 0, 0}}, "non-finite value at point 2"},
      {{{0, 1, 2}, {0, 0, inf}}, "non-finite value at point 3"},
      {{{0, 2, 1}, {0, 0, 0}}, "x decreases at point 3"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(egm::profile_fault(c.p), c.fault) << describe(c.p);
  }
}

// --- Distance ------------------------------------------------------------

TEST(GroundProfile, DistanceMatchesDenseSampling) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 60; ++trial) {
    const ground_profile p = random_profile(rng, trial);
    // The profile sampled every 2 cm, rays 400 m beyond the ends.
    std::vector<double> sx;
    std::vector<double> sz;
    const std::size_t n = p.x.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const double len = std::hypot(p.x[i + 1] - p.x[i], p.z[i + 1] - p.z[i]);
      const int m = std::max(1, static_cast<int>(len / 0.02));
      for (int j = 0; j <= m; ++j) {
        const double t = static_cast<double>(j) / m;
        sx.push_back(p.x[i] + t * (p.x[i + 1] - p.x[i]));
        sz.push_back(p.z[i] + t * (p.z[i + 1] - p.z[i]));
      }
    }
    for (int j = 1; j <= 20000; ++j) {
      sx.push_back(p.x[0] - 0.02 * j);
      sz.push_back(p.z[0]);
      sx.push_back(p.x[n - 1] + 0.02 * j);
      sz.push_back(p.z[n - 1]);
    }
    for (int q = 0; q < 5; ++q) {
      const double x = p.x[0] - 100.0 + (p.x[n - 1] - p.x[0] + 200.0) * unit(rng);
      const double y = -100.0 + 300.0 * unit(rng);
      double sampled = inf;
      for (std::size_t j = 0; j < sx.size(); ++j) {
        sampled = std::min(sampled, std::hypot(x - sx[j], y - sz[j]));
      }
      const double d = egm::profile_distance(p, x, y);
      // The nearest sample is at most 1 cm from the nearest point.
      EXPECT_LE(d, sampled + 1e-9) << describe(p) << " at " << x << ", " << y;
      EXPECT_GE(d, sampled - 0.0101) << describe(p) << " at " << x << ", " << y;
    }
  }
  const ground_profile level{{0, 10}, {0, 0}};
  EXPECT_SAME_BITS(egm::profile_distance(level, -50.0, 3.0), 3.0);  // over the left ray
  EXPECT_SAME_BITS(egm::profile_distance(level, 60.0, -4.0), 4.0);  // under the right ray
  EXPECT_SAME_BITS(egm::profile_distance(level, nan, 3.0), nan);
  EXPECT_SAME_BITS(egm::profile_distance(ground_profile{{0, 10}, {0, nan}}, 1.0, 3.0), nan);
}

// --- Entry height --------------------------------------------------------

// On level ground the entry height is rho to the bit, so that a capture
// height h counts against it exactly as against rho; a step far out of
// reach changes nothing.
TEST(GroundProfile, LevelGroundGivesRhoToTheBit) {
  const ground_profile profiles[] = {
      {{0, 1}, {0, 0}},
      {{-30, -30, 0, 5, 5, 80}, {0, 0, 0, 0, 0, 0}},          // repeated points
      {{2, 2}, {0, 0}},                                       // one point twice
      {{-5000, -1000, 1000, 1000, 5000}, {0, 0, 0, 60, 60}},  // a step 1000 m out
  };
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> angles{half_pi, 1e-3, pi - 1e-3, pi / 4, 3 * pi / 4};
  for (int i = 0; i < 200; ++i) {
    angles.push_back(0.3 + (pi - 0.6) * unit(rng));
  }
  for (const ground_profile &p : profiles) {
    for (const double theta : angles) {
      for (int j = 0; j < 20; ++j) {
        const double rho = 0.5 + 200.0 * unit(rng);
        const double g = 600.0 * unit(rng) - 300.0;
        if (p.x.back() == 5000) {
          // Keep the line more than rho short of the step below its top.
          const double k = std::cos(theta) / std::sin(theta);
          if (std::fabs(k) * 300.0 > 200.0) {
            continue;
          }
        }
        const double entry = egm::ground_entry_height(p, rho, theta, g);
        EXPECT_SAME_BITS(entry, rho)
            << describe(p) << " theta " << theta << " g " << g << " rho " << rho;
        for (const double h : {std::nextafter(rho, -inf), rho, std::nextafter(rho, inf)}) {
          EXPECT_EQ(egm::counted_capture(3, h, entry), egm::counted_capture(3, h, rho));
        }
      }
    }
  }
  // Level at 7 m: 7 + rho.
  EXPECT_SAME_BITS(egm::ground_entry_height(ground_profile{{0, 9}, {7, 7}}, 3.3, 1.1, 4.0),
                   7.0 + 3.3);
}

// A profile with slope s through the origin, its ends far away: the line
// enters where it meets the offset line y = x tan(s) + rho / cos(s).
TEST(GroundProfile, TiltedPlaneClosedForm) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const double s : {0.1, 0.5, -0.7, 1.2, -1.4}) {
    const double far = 1e5;
    const ground_profile p{{-far, far}, {-far * std::tan(s), far * std::tan(s)}};
    for (int i = 0; i < 300; ++i) {
      const double theta = 0.05 + (pi - 0.1) * unit(rng);
      const double g = 400.0 * unit(rng) - 200.0;
      const double rho = 1.0 + 100.0 * unit(rng);
      const double k = std::cos(theta) / std::sin(theta);
      const double denom = 1.0 - k * std::tan(s);
      if (denom < 0.05) {
        continue;  // the line runs nearly along the slope or under it
      }
      const double expected = (g * std::tan(s) + rho / std::cos(s)) / denom;
      if (std::fabs(expected) > 2000.0) {
        continue;
      }
      EXPECT_NEAR(egm::ground_entry_height(p, rho, theta, g), expected,
                  1e-9 * (1 + std::fabs(expected)))
          << "slope " << s << " theta " << theta << " g " << g << " rho " << rho;
    }
  }
}

TEST(GroundProfile, EntryHeightMatchesBruteForce) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  for (int trial = 0; trial < 100; ++trial) {
    const ground_profile p = random_profile(rng, trial);
    const double left = p.x.front();
    const double right = p.x.back();
    for (int q = 0; q < 8; ++q) {
      const double rho = 2.0 + 80.0 * unit(rng);
      const double theta = q == 0 ? half_pi : 0.2 + (pi - 0.4) * unit(rng);
      const double g = left - 100.0 + (right - left + 200.0) * unit(rng);
      const double got = egm::ground_entry_height(p, rho, theta, g);
      const double want = brute_entry(p, rho, theta, g);
      EXPECT_NEAR(got, want, 1e-7)
          << describe(p) << " theta " << theta << " g " << g << " rho " << rho;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 800);
}

TEST(GroundProfile, EntryHeightRefusesBadInput) {
  const ground_profile p{{0, 10, 20}, {0, 5, 0}};
  struct Case {
    const char *name;
    ground_profile profile;
    double rho, theta, g;
  } const cases[] = {
      {"NaN theta", p, 5, nan, 1},
      {"NaN g", p, 5, 1, nan},
      {"NaN rho", p, nan, 1, 1},
      {"infinite g", p, 5, 1, inf},
      {"negative rho", p, -1, 1, 1},
      {"theta 0", p, 5, 0, 1},
      {"theta pi", p, 5, pi, 1},
      {"NaN in the profile", {{0, 10}, {0, nan}}, 5, 1, 1},
      {"x decreasing", {{0, 10, 5}, {0, 0, 0}}, 5, 1, 1},
      {"one point", {{0}, {0}}, 5, 1, 1},
  };
  for (const Case &c : cases) {
    EXPECT_SAME_BITS(egm::ground_entry_height(c.profile, c.rho, c.theta, c.g), nan) << c.name;
  }
  // rho 0: where the line meets the profile (the ridge top at 10, 5).
  EXPECT_NEAR(egm::ground_entry_height(p, 0.0, half_pi, 10.0), 5.0, 1e-12);
}

// --- Capture surface -----------------------------------------------------

// A point of piece s at fraction f of it (a ray: 0 to 500 m from its end).
void piece_point(const surface_piece &s, double f, double &x, double &y) {
  if (s.kind == piece_kind::arc) {
    const double a = s.a0 + f * (s.a1 - s.a0);
    x = s.cx + s.r * std::cos(a);
    y = s.cy + s.r * std::sin(a);
  } else if (s.kind == piece_kind::left_ray) {
    x = s.x1 - 500.0 * (1.0 - f);
    y = s.y1;
  } else if (s.kind == piece_kind::right_ray) {
    x = s.x0 + 500.0 * f;
    y = s.y0;
  } else {
    x = s.x0 + f * (s.x1 - s.x0);
    y = s.y0 + f * (s.y1 - s.y0);
  }
}

// The highest point of the surface on the vertical line at x, -inf when no
// piece spans x (vertical segments are skipped).
double surface_height(const std::vector<surface_piece> &surface, double x) {
  double best = -inf;
  for (const surface_piece &s : surface) {
    if (s.kind == piece_kind::arc) {
      const double u = (x - s.cx) / s.r;
      if (u < -1.0 || u > 1.0) {
        continue;
      }
      const double a = std::acos(u);
      if (a <= s.a0 && a >= s.a1) {
        best = std::max(best, s.cy + s.r * std::sin(a));
      }
    } else if (s.x0 <= x && x <= s.x1 && s.x1 > s.x0) {
      const double y = std::isinf(s.x0) || std::isinf(s.x1)
                           ? s.y0
                           : s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
      best = std::max(best, y);
    }
  }
  return best;
}

// Hand-made profiles first, then random ones.
struct FixedProfile {
  const char *name;
  ground_profile p;
  double rho;
};
const FixedProfile fixed_profiles[] = {
    // The offset of the face going down is tangent to the circle of the
    // face's foot at the same x.
    {"small step up, then a fall",
     {{-50, 10.37, 10.37, 10.37, 50}, {10.1, -0.3, 0.19, -20, -20}},
     7.3},
    // The offsets of the two rising faces overlap from 10 to 20 m.
    {"face turned back and up again", {{-40, 0, 0, 0, 0, 40}, {0, 0, 20, 10, 30, 30}}, 7},
    // The second rising face's offset lies under the plateau to its left.
    {"slot of no width", {{-40, 0, 0, 0, 40}, {40, 40, 10, 35, 35}}, 7},
    {"spike on a plain", {{-40, 0, 0, 0, 40}, {0, 0, 30, 0, 0}}, 7},
};

TEST(GroundProfile, SurfaceIsContinuousAtRhoAndItsEnvelopeIsTheEntryHeight) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int fixed = static_cast<int>(std::size(fixed_profiles));
  for (int trial = -fixed; trial < 120; ++trial) {
    const ground_profile p =
        trial < 0 ? fixed_profiles[trial + fixed].p : random_profile(rng, trial);
    const double rho = trial < 0 ? fixed_profiles[trial + fixed].rho : 2.0 + 80.0 * unit(rng);
    const std::vector<surface_piece> surface = egm::capture_surface(p, rho);
    ASSERT_GE(surface.size(), 2u) << describe(p);
    EXPECT_EQ(surface.front().kind, piece_kind::left_ray) << describe(p);
    EXPECT_EQ(surface.back().kind, piece_kind::right_ray) << describe(p);
    for (std::size_t i = 0; i < surface.size(); ++i) {
      const surface_piece &s = surface[i];
      if (i + 1 < surface.size()) {
        EXPECT_NEAR(s.x1, surface[i + 1].x0, 1e-9) << describe(p) << " piece " << i;
        EXPECT_NEAR(s.y1, surface[i + 1].y0, 1e-9) << describe(p) << " piece " << i;
      }
      for (int j = 0; j <= 10; ++j) {
        double x = 0.0;
        double y = 0.0;
        piece_point(s, j / 10.0, x, y);
        EXPECT_NEAR(brute_distance(p, x, y), rho, 1e-9) << describe(p) << " piece " << i;
      }
    }
    const double left = p.x.front() - rho - 20.0;
    const double right = p.x.back() + rho + 20.0;
    for (int q = 0; q < 100; ++q) {
      const double x = left + (right - left) * unit(rng);
      EXPECT_NEAR(surface_height(surface, x), egm::ground_entry_height(p, rho, half_pi, x), 1e-9)
          << describe(p) << " rho " << rho << " x " << x;
    }
  }
}

// The bands' bounds of the entry height hold ground_entry_height itself:
// one line's (within 1e-7 of the magnitudes) and those of a few lines
// round it, on random lines and on the lines next to each piece's ends and
// to the points where a line touches an arc, at angles across the range.
TEST(GroundProfile, SurfaceBandsHoldTheEntryHeight) {
  std::mt19937_64 rng(1219);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> power(-12, -2);
  const int fixed = static_cast<int>(std::size(fixed_profiles));
  egm::surface_bands bands;
  for (int trial = -fixed; trial < 60; ++trial) {
    const ground_profile p =
        trial < 0 ? fixed_profiles[trial + fixed].p : random_profile(rng, trial);
    const double rho = trial < 0 ? fixed_profiles[trial + fixed].rho : 2.0 + 80.0 * unit(rng);
    const std::vector<surface_piece> surface = egm::capture_surface(p, rho);
    double size = rho;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      size = std::fmax(size, std::fmax(std::fabs(p.x[i]), std::fabs(p.z[i])) + rho);
    }
    for (const double theta : {0.1 + 0.3 * unit(rng), 0.5 + 1.0 * unit(rng), half_pi, 1.6 + 1.0 * unit(rng),
                               2.7 + 0.3 * unit(rng)}) {
      const double k = std::cos(theta) / std::sin(theta);
      const double lo = p.x.front() - 2.0 * rho - 50.0 * std::fabs(k) - 30.0;
      const double hi = p.x.back() + 2.0 * rho + 50.0 * std::fabs(k) + 30.0;
      bands.prepare(surface, true, size, k, lo, hi);
      std::vector<double> lines;
      for (int q = 0; q < 60; ++q) {
        lines.push_back(lo + (hi - lo) * unit(rng));
      }
      const double spread = std::sqrt(1.0 + k * k);
      for (const surface_piece &s : surface) {
        std::vector<double> at;
        if (s.kind != piece_kind::left_ray) {
          at.push_back(s.x0 - s.y0 * k);
        }
        if (s.kind != piece_kind::right_ray) {
          at.push_back(s.x1 - s.y1 * k);
        }
        if (s.kind == piece_kind::arc) {
          at.push_back(s.cx - s.cy * k - s.r * spread);
          at.push_back(s.cx - s.cy * k + s.r * spread);
        }
        for (const double g : at) {
          for (const double side : {-1.0, 1.0}) {
            lines.push_back(g + side * std::pow(10.0, power(rng)) * (1.0 + std::fabs(g)));
          }
        }
      }
      for (const double g : lines) {
        const double e = egm::ground_entry_height(p, rho, theta, g);
        const egm::entry_range one = bands.line(g);
        if (!std::isnan(one.lo)) {
          EXPECT_LE(one.lo, e) << describe(p) << " rho " << rho << " theta " << theta << " g " << g;
          EXPECT_GE(one.hi, e) << describe(p) << " rho " << rho << " theta " << theta << " g " << g;
        }
        const double w = (hi - lo) * 0.01 * unit(rng);
        for (const egm::entry_range band : {bands.rough(g - w, g + w), bands.bounds(g - w, g + w)}) {
          if (!std::isnan(band.lo)) {
            EXPECT_LE(band.lo, e) << describe(p) << " rho " << rho << " theta " << theta << " g " << g;
            EXPECT_GE(band.hi, e) << describe(p) << " rho " << rho << " theta " << theta << " g " << g;
          }
        }
      }
    }
  }
}

// Two surfaces alike piece by piece, every field to the bit.
void expect_same_pieces(const std::vector<surface_piece> &fast, const std::vector<surface_piece> &literal,
                        const std::string &context) {
  ASSERT_EQ(fast.size(), literal.size()) << context;
  for (std::size_t i = 0; i < fast.size(); ++i) {
    const surface_piece &a = fast[i], &b = literal[i];
    EXPECT_EQ(a.kind, b.kind) << context << " piece " << i;
    for (const auto field : {&surface_piece::x0, &surface_piece::y0, &surface_piece::x1, &surface_piece::y1,
                             &surface_piece::cx, &surface_piece::cy, &surface_piece::r, &surface_piece::a0,
                             &surface_piece::a1}) {
      EXPECT_SAME_BITS(a.*field, b.*field) << context << " piece " << i;
    }
  }
}

// Profiles built to sit on the edges of the shortcuts: kind 0 a straight
// slope sampled unevenly, its points a part in 1e12 off the line or on it
// (edges parallel to the last bit or nearly); 1 faces and spikes 1e-9 m
// wide; 2 stacked vertical faces at one x turning down and up again (and
// repeated points); 3 features of a micrometre to a millimetre; 4 rough
// ground; 5 a hillside a million metres off the origin.
ground_profile hostile_profile(std::mt19937_64 &rng, int kind) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n = 2 + static_cast<int>(50.0 * unit(rng));
  const double slope = 2.0 * unit(rng) - 1.0;
  const double shift_x = kind == 5 ? 1e6 : 0.0, shift_z = kind == 5 ? -3e5 : 0.0;
  double x = -100.0 * unit(rng);
  double z = 20.0 * unit(rng) - 10.0;
  ground_profile p;
  for (int i = 0; i < n; ++i) {
    p.x.push_back(x + shift_x);
    p.z.push_back(z + shift_z);
    const double k = unit(rng);
    switch (kind) {
      case 0:
        x += 1.0 + 10.0 * unit(rng);
        z = slope * x + (unit(rng) < 0.5 ? 0.0 : 1e-12 * unit(rng));
        break;
      case 1:
        if (k < 0.3) {
          x += 1e-9;
          z += 40.0 * unit(rng) - 20.0;
        } else {
          x += 5.0 + 10.0 * unit(rng);
          z += 10.0 * unit(rng) - 5.0;
        }
        break;
      case 2:
        if (k < 0.5) {
          z += 30.0 * unit(rng) - 15.0;
        } else if (k >= 0.6) {
          x += 3.0 + 10.0 * unit(rng);
        }
        break;
      case 3:
        x += 1e-6 + 1e-3 * unit(rng);
        z += 1e-4 * (unit(rng) - 0.5);
        break;
      case 4:
        if (k < 0.3) {
          z += 60.0 * unit(rng) - 30.0;
        } else if (k < 0.9) {
          x += 5.0 + 40.0 * unit(rng);
          z += 40.0 * unit(rng) - 20.0;
        }
        break;
      default:
        x += 5.0 + 20.0 * unit(rng);
        z += 20.0 * unit(rng) - 10.0;
        break;
    }
  }
  return p;
}

// capture_surface leaves out early the candidate pieces lying deep inside
// another edge's capsule; held to its literal form, every field to the bit,
// over the hand-made profiles, random ones of every kind and bumpy slopes
// (many small convex corners, most of them hidden at a large rho), at
// distances from a fraction of the bumps to many times the profile; on the
// hand-made ones with a stop flag too.
TEST(GroundProfile, SurfaceGivesItsLiteralFormsBits) {
  std::mt19937_64 rng(20261219);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int fixed = static_cast<int>(std::size(fixed_profiles));
  for (int trial = -fixed; trial < 400; ++trial) {
    ground_profile p;
    if (trial < 0) {
      p = fixed_profiles[trial + fixed].p;
    } else if (trial % 6 == 5) {
      p = bumpy_profile(rng);
    } else {
      p = random_profile(rng, trial);
    }
    for (const double rho : {0.5 + 5.0 * unit(rng), 5.0 + 60.0 * unit(rng), 50.0 + 400.0 * unit(rng)}) {
      expect_same_pieces(egm::capture_surface(p, rho), egm::capture_surface_literal(p, rho),
                         describe(p) + " rho " + egm_test::describe(rho));
      if (trial < 0) {
        // A stop flag left unset changes no bit; one set leaves every piece out.
        const std::atomic<bool> running{false}, stopped{true};
        expect_same_pieces(egm::capture_surface(p, rho, &running), egm::capture_surface_literal(p, rho),
                           "not stopped: " + describe(p));
        EXPECT_TRUE(egm::capture_surface(p, rho, &stopped).empty()) << describe(p);
      }
    }
  }
}

// The same over the hostile profiles, at distances from 1e-9 m (far below
// every feature) to 1e8 m (the profile a speck): the shortcuts' margins
// (an arc's chord disk, a point's height window, the square of a distance
// against its bound) met at every scale.
TEST(GroundProfile, SurfaceGivesItsLiteralFormsBitsOnHostileProfiles) {
  std::mt19937_64 rng(20261220);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 600; ++trial) {
    const ground_profile p = hostile_profile(rng, trial % 6);
    for (const double scale : {1e-9, 1e-6, 1e-3, 0.37, 3.0, 17.0, 120.0, 1e4, 1e8}) {
      const double rho = scale * (0.7 + 0.6 * unit(rng));
      expect_same_pieces(egm::capture_surface(p, rho), egm::capture_surface_literal(p, rho),
                         "kind " + std::to_string(trial % 6) + " " + describe(p) + " rho " + egm_test::describe(rho));
    }
  }
}

// Profiles of few directions: 300 segments each along one of three
// directions (a steep one, its mirror, and vertical up or down) with
// random lengths, so that most edges are parallel to many others beyond
// their reach (their unit directions from different lengths, equal or a
// rounding apart): capture_surface finds those through their directions,
// the literal form by trying every edge. Held to it at distances from a
// fraction of a segment to many times the profile.
TEST(GroundProfile, SurfaceGivesItsLiteralFormsBitsOverRepeatedDirections) {
  std::mt19937_64 rng(20261221);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 12; ++trial) {
    ground_profile p{{0.0}, {0.0}};
    const double rise = 0.5 + 3.0 * unit(rng);
    for (int i = 0; i < 300; ++i) {
      const double length = 0.2 + 4.0 * unit(rng);
      const int way = static_cast<int>(rng() % 4);
      const double dx = way == 3 ? 0.0 : length;
      const double dz = way == 0 ? rise * length : way == 1 ? -rise * length : way == 2 ? 0.0 : (i % 2 == 0 ? length : -length);
      p.x.push_back(p.x.back() + dx);
      p.z.push_back(p.z.back() + dz);
    }
    for (const double rho : {0.1 + unit(rng), 3.0 + 10.0 * unit(rng), 100.0 + 900.0 * unit(rng)}) {
      expect_same_pieces(egm::capture_surface(p, rho), egm::capture_surface_literal(p, rho),
                         describe(p) + " rho " + egm_test::describe(rho));
    }
  }
}

// Dense profiles of many points, most of whose corners and edges lie
// inside the region under the capsules of several neighbours together
// (left out early in parts: halves, quarters, ... each inside one capsule):
// rough terrain 0.5 m apart, zigzags, steep faces and vertical steps
// (repeated x), at distances from about the roughness to far beyond it.
// Held to the literal form, which cuts and tests every candidate, to the bit.
TEST(GroundProfile, SurfaceOfDenseProfilesGivesItsLiteralFormsBits) {
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 16; ++trial) {
    ground_profile p;
    const int kind = trial % 4;
    double x = -100.0 * unit(rng), z = 10.0 * unit(rng);
    for (int i = 0; i < 400; ++i) {
      p.x.push_back(x);
      p.z.push_back(z);
      switch (kind) {
        case 0:  // rough terrain on a rolling slope
          x += 0.5;
          z = 0.1 * x + 2.0 * std::sin(x / 15.0) + 0.6 * (unit(rng) - 0.5);
          break;
        case 1:  // zigzag of random amplitude
          x += 0.2 + unit(rng);
          z += (i % 2 == 0 ? 1.0 : -1.0) * (0.1 + 3.0 * unit(rng));
          break;
        case 2:  // steep faces between rough benches
          x += i % 7 == 0 ? 0.05 * unit(rng) : 0.5;
          z += i % 7 == 0 ? 20.0 * (unit(rng) - 0.5) : 0.6 * (unit(rng) - 0.5);
          break;
        default:  // rough terrain with vertical steps up and down
          if (i % 5 != 0) {
            x += 0.5;
          }
          z += i % 5 == 0 ? 6.0 * (unit(rng) - 0.5) : 0.8 * (unit(rng) - 0.5);
          break;
      }
    }
    for (const double rho : {0.3 + unit(rng), 5.0 + 20.0 * unit(rng), 30.0 + 60.0 * unit(rng)}) {
      expect_same_pieces(egm::capture_surface(p, rho), egm::capture_surface_literal(p, rho),
                         "dense kind " + std::to_string(kind) + " rho " + egm_test::describe(rho));
    }
  }
}

// What a build keeps of its profile for the next (the edges, their
// reach, the candidates' shapes) is known again by the profile's bits:
// surfaces built in turn over profiles that differ in every height by an
// ulp, in the sign of a zero, in their length or not at all, at changing distances, and
// after a build stopped at its first candidate, each held to its literal
// form, which keeps nothing.
TEST(GroundProfile, SurfacesBuiltInTurnOverNearProfilesGiveTheirLiteralFormsBits) {
  std::mt19937_64 rng(20261223);
  const ground_profile base = bumpy_profile(rng);
  ground_profile ulp = base, zero = base, shorter = base;
  for (double &z : ulp.z) {
    z = std::nextafter(z, inf);
  }
  zero.x.insert(zero.x.begin(), zero.x.front() - 1.0);
  zero.z.insert(zero.z.begin(), 0.0);
  ground_profile negative = zero;
  negative.z.front() = -0.0;
  shorter.x.pop_back();
  shorter.z.pop_back();
  const std::atomic<bool> stopped{true};
  const ground_profile *const order[] = {&base, &ulp, &base, &zero, &negative, &zero, &shorter, &base, &base};
  double rho = 3.0;
  for (const ground_profile *p : order) {
    EXPECT_TRUE(egm::capture_surface(*p, rho, &stopped).empty());
    for (int k = 0; k < 2; ++k) {
      expect_same_pieces(egm::capture_surface(*p, rho), egm::capture_surface_literal(*p, rho),
                         describe(*p) + " rho " + egm_test::describe(rho));
      rho *= 1.7;
    }
  }
}

// A corner just at the edge of mattering: peaks A (-3, 0) and B (3, 0)
// whose circles of radius 5 meet at (0, 4) (3^2 + 4^2 = 5^2), deep
// trenches beside them, and between them a small peak M (0, zm) whose
// arc's top (0, zm + 5) touches that meeting point at zm = -1, pokes
// through above it, or stays under it by a little (the trenches' steep
// walls and M's shallow flanks stay more than 5 from the top; at
// zm = -1 - 1e-3 M's arc is hidden by A's and B's circles together, by
// neither alone). Hand-worked: at zm = -1 + 1e-3 the arc shows (M's top at 4.001
// above the envelope's 4), at zm = -1 - 1e-3 it does not; between them the
// rounding decides, the same for both forms. Held to the literal form to
// the bit at every one.
TEST(GroundProfile, SurfaceOfACornerAtTheEdgeOfMatteringGivesItsLiteralFormsBits) {
  for (const double d : {-1e-3, -1e-6, -1e-9, -1e-12, 0.0, 1e-12, 1e-9, 1e-6, 1e-3}) {
    const double zm = -1.0 + d;
    // The trenches' floors at -20 from |x| = 2.9 to 1 hold points 0.01 m
    // apart, many edges within reach, as on a dense profile.
    ground_profile p{{-13, -3}, {-10, 0}};
    for (int i = 0; i <= 190; ++i) {
      p.x.push_back(-2.9 + 0.01 * i);
      p.z.push_back(-20.0);
    }
    for (const double x : {-0.1, 0.0, 0.1}) {
      p.x.push_back(x);
      p.z.push_back(x == 0.0 ? zm : zm - 0.05);
    }
    for (int i = 190; i >= 0; --i) {
      p.x.push_back(2.9 - 0.01 * i);
      p.z.push_back(-20.0);
    }
    p.x.insert(p.x.end(), {3, 13});
    p.z.insert(p.z.end(), {0, -10});
    for (const double rho : {std::nextafter(5.0, 0.0), 5.0, std::nextafter(5.0, 10.0)}) {
      const std::vector<surface_piece> fast = egm::capture_surface(p, rho);
      expect_same_pieces(fast, egm::capture_surface_literal(p, rho),
                         "zm " + egm_test::describe(zm) + " rho " + egm_test::describe(rho));
      // M's arc is the one centred at x = 0.
      const bool shows = std::any_of(fast.begin(), fast.end(), [](const surface_piece &s) {
        return s.kind == piece_kind::arc && s.cx == 0.0;
      });
      if (d >= 1e-3) {
        EXPECT_TRUE(shows) << zm;
      } else if (d <= -1e-3) {
        EXPECT_FALSE(shows) << zm;
      }
    }
  }
}

// Hand-worked surfaces: a valley's inner offsets cut where they meet, a
// cliff's vertical offset face, a spike's half circle.
TEST(GroundProfile, SurfacePiecesOfKnownShapes) {
  const double r2 = std::sqrt(2.0);
  struct Case {
    const char *name;
    ground_profile p;
    double rho;
    std::vector<piece_kind> kinds;
    std::vector<double> ends;  // x1, y1 of each piece but the last
  };
  const piece_kind L = piece_kind::left_ray, S = piece_kind::segment, A = piece_kind::arc,
                   R = piece_kind::right_ray;
  const Case cases[] = {
      {"V valley",
       {{-10, 0, 10}, {10, 0, 10}},
       5,
       {L, A, S, S, A, R},
       {-10, 15, -10 + 5 / r2, 10 + 5 / r2, 0, 5 * r2, 10 - 5 / r2, 10 + 5 / r2, 10, 15}},
      {"cliff up", {{0, 0}, {0, 20}}, 5, {L, S, A, R}, {-5, 5, -5, 20, 0, 25}},
      {"spike", {{0, 0, 0}, {0, 20, 0}}, 5, {L, S, A, S, R}, {-5, 5, -5, 20, 5, 20, 5, 5}},
      // Walls 4 m apart with rho 5: the floor's offset is hidden, the walls'
      // offsets cut at y = 10 + sqrt(25 - 4) by the corner arcs.
      {"narrow slot",
       {{0, 0, 4, 4}, {10, 0, 0, 10}},
       5,
       {L, A, A, R},
       {0, 15, 2, 10 + std::sqrt(21.0), 4, 15}},
      // Walls exactly 2 rho apart: their offsets meet on the centre line,
      // inside the region; the corner arcs meet above it.
      {"walls 2 rho apart",
       {{-20, 0, 0, 10, 10, 30}, {30, 30, 0, 0, 30, 30}},
       5,
       {L, S, A, A, S, R},
       {-20, 35, 0, 35, 5, 30, 10, 35, 30, 35}},
  };
  for (const Case &c : cases) {
    const std::vector<surface_piece> s = egm::capture_surface(c.p, c.rho);
    ASSERT_EQ(s.size(), c.kinds.size()) << c.name;
    for (std::size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].kind, c.kinds[i]) << c.name << " piece " << i;
      if (i + 1 < s.size()) {
        EXPECT_NEAR(s[i].x1, c.ends[2 * i], 1e-12) << c.name << " piece " << i;
        EXPECT_NEAR(s[i].y1, c.ends[2 * i + 1], 1e-12) << c.name << " piece " << i;
      }
    }
  }
  EXPECT_TRUE(egm::capture_surface(ground_profile{{0, 1}, {0, nan}}, 5).empty());
  EXPECT_TRUE(egm::capture_surface(ground_profile{{0, 1}, {0, 0}}, 0).empty());
  EXPECT_TRUE(egm::capture_surface(ground_profile{{0, 1}, {0, 0}}, nan).empty());
}

// --- Circle crossings ----------------------------------------------------

TEST(GroundProfile, CircleCrossingsLieOnBothAndNoneIsMissed) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 80; ++trial) {
    const ground_profile p = random_profile(rng, trial);
    const double rho = 2.0 + 60.0 * unit(rng);
    const std::vector<surface_piece> surface = egm::capture_surface(p, rho);
    for (int q = 0; q < 4; ++q) {
      const double cx = p.x.front() + (p.x.back() - p.x.front()) * unit(rng);
      const double cy = *std::max_element(p.z.begin(), p.z.end()) + 60.0 * unit(rng) - 30.0;
      const double r = 5.0 + 80.0 * unit(rng);
      const std::vector<egm::surface_crossing> got =
          egm::circle_surface_crossings(surface, cx, cy, r);
      for (const egm::surface_crossing &c : got) {
        EXPECT_NEAR(std::hypot(c.x - cx, c.y - cy), r, 1e-9) << describe(p);
        EXPECT_NEAR(brute_distance(p, c.x, c.y), rho, 1e-9) << describe(p);
        EXPECT_NEAR(std::atan2(c.y - cy, c.x - cx), c.angle, 1e-12);
        EXPECT_LT(c.piece, surface.size());
      }
      for (std::size_t i = 1; i < got.size(); ++i) {
        EXPECT_LE(got[i - 1].angle, got[i].angle);
      }
      // Every change between captured and free along the circle has a
      // crossing close by.
      const int m = 20000;
      bool was = brute_below_surface(p, rho, cx - r, cy);
      for (int j = 1; j <= m; ++j) {
        const double a = -pi + 2.0 * pi * j / m;
        const bool is = brute_below_surface(p, rho, cx + r * std::cos(a), cy + r * std::sin(a));
        if (is != was) {
          const double before = a - 2.0 * pi / m;
          const bool found =
              std::any_of(got.begin(), got.end(), [&](const egm::surface_crossing &c) {
                return c.angle >= before - 1e-9 && c.angle <= a + 1e-9;
              });
          EXPECT_TRUE(found) << describe(p) << " rho " << rho << " circle " << cx << ", " << cy
                             << ", " << r << " near angle " << a;
        }
        was = is;
      }
    }
  }
  const std::vector<surface_piece> level = egm::capture_surface(ground_profile{{0, 1}, {0, 0}}, 5);
  EXPECT_TRUE(egm::circle_surface_crossings(level, 0, 5, nan).empty());
  EXPECT_TRUE(egm::circle_surface_crossings(level, nan, 5, 3).empty());
  // A circle through the junction of the left ray and the offset segment
  // at (0, 5) is counted there once; its other crossing is at (2, 5).
  const std::vector<egm::surface_crossing> junction = egm::circle_surface_crossings(level, 1, 5, 1);
  ASSERT_EQ(junction.size(), 2u);
  EXPECT_NEAR(junction[0].x, 2.0, 1e-12);
  EXPECT_NEAR(junction[1].x, 0.0, 1e-12);
}

// circle_surface_crossings passes over the pieces lying clear of the
// circle; held to the plain form (tests/reference) that meets every piece,
// every crossing to the bit and in the same order, over surfaces of the
// random, bumpy and hostile profiles at distances from 1e-6 m to 1e5 m.
// The circles: random ones of every size about the profile, and for a few
// pieces of each surface circles placed at a part in 1e12 to 1e-3 (either
// way) of touching it: through its ends (where its box's corners are),
// tangent to a segment or a ray, concentric with an arc or tangent to it
// from outside and inside at a point of it; and circles whose radius is
// that of the margin's edge, from the piece's box.
TEST(GroundProfile, CircleCrossingsGiveThePlainFormsBits) {
  std::mt19937_64 rng(20261221);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_real_distribution<double> power(-3.0, 3.0);
  const double nudges[] = {0.0,   1e-12, -1e-12, 1e-9, -1e-9, 3e-8, -3e-8, 3e-7, -3e-7,
                           1e-6, -1e-6, 1e-5,  -1e-5, 1e-4, -1e-4, 1e-3, -1e-3};
  std::size_t compared = 0, crossings = 0;
  const auto compare = [&](const std::vector<surface_piece> &surface, double cx, double cy, double r,
                           const std::string &context) {
    const std::vector<egm::surface_crossing> got = egm::circle_surface_crossings(surface, cx, cy, r);
    const std::vector<egm::surface_crossing> want = egm_reference::reference_surface_crossings(surface, cx, cy, r);
    const std::string where = context + " circle " + egm_test::describe(cx) + ", " + egm_test::describe(cy) +
                              ", " + egm_test::describe(r);
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_SAME_BITS(got[i].x, want[i].x) << where << " crossing " << i;
      EXPECT_SAME_BITS(got[i].y, want[i].y) << where << " crossing " << i;
      EXPECT_SAME_BITS(got[i].angle, want[i].angle) << where << " crossing " << i;
      EXPECT_EQ(got[i].piece, want[i].piece) << where << " crossing " << i;
    }
    ++compared;
    crossings += got.size();
  };
  for (int trial = 0; trial < 240; ++trial) {
    ground_profile p;
    if (trial % 3 == 0) {
      p = hostile_profile(rng, trial / 3 % 6);
    } else if (trial % 3 == 1) {
      p = random_profile(rng, trial);
    } else {
      p = bumpy_profile(rng);
    }
    const double rho = std::pow(10.0, -6.0 + 11.0 * unit(rng));
    const std::vector<surface_piece> surface = egm::capture_surface(p, rho);
    const std::string context = describe(p) + " rho " + egm_test::describe(rho);
    const double x_lo = p.x.front(), x_hi = p.x.back();
    const double z_lo = *std::min_element(p.z.begin(), p.z.end()), z_hi = *std::max_element(p.z.begin(), p.z.end());
    const double size = std::max({x_hi - x_lo, z_hi - z_lo, rho, 1e-6});
    for (int q = 0; q < 20; ++q) {
      const double cx = x_lo - size + (x_hi - x_lo + 2.0 * size) * unit(rng);
      const double cy = z_lo - size + (z_hi - z_lo + 2.0 * size + rho) * unit(rng);
      compare(surface, cx, cy, size * std::pow(10.0, power(rng)), context);
    }
    for (int q = 0; q < 6 && !surface.empty(); ++q) {
      const std::size_t k = static_cast<std::size_t>(unit(rng) * static_cast<double>(surface.size())) % surface.size();
      const surface_piece &s = surface[k];
      const double r = (s.kind == piece_kind::arc ? s.r : rho) * std::pow(10.0, power(rng));
      const double turn = 2.0 * pi * unit(rng);
      const double ux = std::cos(turn), uy = std::sin(turn);
      for (const double nudge : nudges) {
        const double grown = r * (1.0 + nudge);
        // Through (or by) the piece's ends.
        for (const auto &[ex, ey] : {std::pair{s.x0, s.y0}, std::pair{s.x1, s.y1}}) {
          if (std::isfinite(ex)) {
            compare(surface, ex + grown * ux, ey + grown * uy, r, context);
          }
        }
        if (s.kind == piece_kind::arc) {
          const double a = s.a1 + (s.a0 - s.a1) * unit(rng);
          const double ax = std::cos(a), ay = std::sin(a);
          compare(surface, s.cx, s.cy, s.r * (1.0 + nudge), context);
          compare(surface, s.cx + (s.r + grown) * ax, s.cy + (s.r + grown) * ay, r, context);
          compare(surface, s.cx + (r - s.r) * (1.0 + nudge) * ax, s.cy + (r - s.r) * (1.0 + nudge) * ay, r,
                  context);
          // Tangent from outside at its ends and at the top of its circle,
          // where its box meets it.
          for (const double at : {s.a0, s.a1, half_pi}) {
            compare(surface, s.cx + (s.r + grown) * std::cos(at), s.cy + (s.r + grown) * std::sin(at), r, context);
          }
        } else {
          // Tangent to the piece's line at a point of it.
          const double fx = std::isfinite(s.x0) ? s.x0 : s.x1 - 1.0, fy = std::isfinite(s.x0) ? s.y0 : s.y1;
          const double tx = std::isfinite(s.x1) ? s.x1 : s.x0 + 1.0, ty = std::isfinite(s.x1) ? s.y1 : s.y0;
          const double len = std::hypot(tx - fx, ty - fy);
          if (len > 0.0) {
            const double w = unit(rng);
            const double px = fx + w * (tx - fx), py = fy + w * (ty - fy);
            const double nx = -(ty - fy) / len, ny = (tx - fx) / len;
            for (const double side : {-1.0, 1.0}) {
              compare(surface, px + side * grown * nx, py + side * grown * ny, r, context);
            }
          }
        }
        // At the margin's edge from the box: its lowest and highest sides
        // and its first end, 1e-4 of the magnitudes off r.
        const double lowest = std::isfinite(s.x0) ? std::min(s.y0, s.y1) : s.y1;
        const double spread = 1e-4 * (std::fabs(s.x0 + s.x1) + std::fabs(s.y0) + std::fabs(s.y1) + r);
        const double mid = std::isfinite(s.x0) && std::isfinite(s.x1) ? 0.5 * (s.x0 + s.x1)
                                                                       : (std::isfinite(s.x0) ? s.x0 : s.x1);
        if (std::isfinite(spread)) {
          compare(surface, mid, lowest - r - spread * (1.0 + nudge), r, context);
          compare(surface, mid, lowest - r - spread * nudge * 1e4, r, context);
        }
      }
    }
  }
  // Most circles meet the surface somewhere.
  EXPECT_GT(crossings, compared);
}

}  // namespace
