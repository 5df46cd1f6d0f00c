#include "geometry/profile_landing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace egm {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace

std::vector<landing_piece> profile_landings(const ground_profile &p, double theta) {
  const double k = std::cos(theta) / std::sin(theta);
  const std::size_t n = p.x.size();
  std::vector<double> at(n);
  for (std::size_t i = 0; i < n; ++i) {
    at[i] = p.x[i] - p.z[i] * k;
  }
  std::vector<double> cuts = at;
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // The factor of the piece the line g lands on: the highest crossing of
  // the line with a segment or ray; a ray's when it is higher.
  const auto factor_at = [&](double g) {
    double best = -inf;
    double factor = 1.0;
    if (g <= at[0]) {  // the left ray, level at z_0
      best = p.z[0];
    }
    if (g >= at[n - 1] && p.z[n - 1] > best) {
      best = p.z[n - 1];
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const double lo = std::fmin(at[i], at[i + 1]);
      const double hi = std::fmax(at[i], at[i + 1]);
      if (!(g >= lo && g <= hi) || lo == hi) {
        continue;
      }
      const double t = (g - at[i]) / (at[i + 1] - at[i]);
      const double y = p.z[i] + t * (p.z[i + 1] - p.z[i]);
      if (y > best) {
        best = y;
        const double dx = p.x[i + 1] - p.x[i];
        factor = p.z[i] == p.z[i + 1] ? 1.0 : dx == 0.0 ? 0.0 : dx / (at[i + 1] - at[i]);
      }
    }
    return factor;
  };
  std::vector<landing_piece> pieces;
  const auto add = [&](double from, double to, double f) {
    if (!pieces.empty() && pieces.back().factor == f) {
      pieces.back().to = to;
    } else {
      pieces.push_back({from, to, f});
    }
  };
  add(-inf, cuts[0], factor_at(cuts[0] - 1.0 - std::fabs(cuts[0])));
  for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
    add(cuts[j], cuts[j + 1], factor_at(cuts[j] + (cuts[j + 1] - cuts[j]) / 2.0));
  }
  add(cuts.back(), inf, factor_at(cuts.back() + 1.0 + std::fabs(cuts.back())));
  return pieces;
}

std::size_t landing_at(const std::vector<landing_piece> &pieces, double g) {
  std::size_t lo = 0;
  std::size_t hi = pieces.size() - 1;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (g < pieces[mid].to) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace egm
