// Lines counted per conductor and landing piece against the plain form:
// every line on its own, its piece found by looking at every piece, the
// counts of every piece summed in order. Random pieces and windows, runs
// cut anywhere, one counter kept across windows of every size, factors
// that are not finite.
#include "study/landing_counts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bits.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The plain weight of conductor k (0-based) whose lines are those of
// owner equal to k + 1: each line's piece by a look at every piece, then
// every piece's count times its factor in order, a piece of no lines left
// out unless its factor is not finite.
double plain_weight(const std::vector<egm::landing_piece> &pieces, const std::vector<int> &owner,
                    double start, double step, int k) {
  std::vector<long long> count(pieces.size(), 0);
  for (std::size_t i = 0; i < owner.size(); ++i) {
    const double g = static_cast<double>(i) * step + start;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      if (owner[i] == k + 1 && pieces[j].from <= g && g < pieces[j].to) {
        ++count[j];
      }
    }
  }
  double sum = 0.0;
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    if (count[j] != 0 || !std::isfinite(pieces[j].factor)) {
      sum += static_cast<double>(count[j]) * pieces[j].factor;
    }
  }
  return sum;
}

TEST(LandingCounts, RunsCutAnywhereGiveThePlainWeights) {
  std::mt19937_64 rng(1812);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  egm::landing_counts counts;
  for (int trial = 0; trial < 300; ++trial) {
    // Pieces from -inf to +inf, cut at random points of -100..100 m.
    const int m = 1 + static_cast<int>(unit(rng) * 60.0);
    std::vector<double> cuts;
    for (int j = 0; j + 1 < m; ++j) {
      cuts.push_back(-100.0 + 200.0 * unit(rng));
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<egm::landing_piece> pieces;
    for (int j = 0; j < m; ++j) {
      const double from = j == 0 ? -inf : cuts[static_cast<std::size_t>(j) - 1];
      const double to = j + 1 == m ? inf : cuts[static_cast<std::size_t>(j)];
      pieces.push_back({from, to, unit(rng) < 0.1 ? 0.0 : 0.2 + 3.0 * unit(rng)});
    }
    if (trial % 10 == 7) {
      pieces[static_cast<std::size_t>(unit(rng) * m)].factor = trial % 20 == 7 ? inf : NAN;
    }
    // Lines over part of the pieces, each owned by one of n conductors or
    // by none, in runs; each run handed over in pieces cut anywhere.
    const int n = 1 + static_cast<int>(unit(rng) * 6.0);
    const double step = 0.02 + 2.0 * unit(rng);
    const double start = -120.0 + 80.0 * unit(rng);
    const auto lines = static_cast<std::size_t>(unit(rng) * 250.0 / step);
    std::vector<int> owner(lines, 0);
    counts.start(pieces, n);
    std::size_t i = 0;
    while (i < lines) {
      const std::size_t length = std::min(lines - i, 1 + static_cast<std::size_t>(unit(rng) * 400.0));
      const int k = static_cast<int>(unit(rng) * (n + 1));
      for (std::size_t j = i; j < i + length; ++j) {
        owner[j] = k;
      }
      for (std::size_t a = i; k != 0 && a < i + length;) {
        const std::size_t b = std::min(i + length, a + 1 + static_cast<std::size_t>(unit(rng) * 60.0));
        counts.add(static_cast<long long>(a), static_cast<long long>(b) - 1, static_cast<std::size_t>(k) - 1,
                   start, step);
        a = b;
      }
      i += length;
    }
    for (int k = 0; k < n; ++k) {
      EXPECT_SAME_BITS(counts.weighted(static_cast<std::size_t>(k)), plain_weight(pieces, owner, start, step, k))
          << "trial " << trial << ", conductor " << k;
    }
  }
}

}  // namespace
