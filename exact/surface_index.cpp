/*
 * Bounds the heights at which a slanted line x = g + k y can meet a surface made of pieces,
 * without testing each piece. The index is built once, with sorted x limits and tables of lowest
 * and highest points over runs of pieces. A query turns a height range into an x range, finds the
 * pieces there and takes their heights as the next, narrower range.
 */
#include "exact/surface_index.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace egm {

namespace {

// The first index of the rising v whose value is at least x (at_least) or
// above x (above): std::lower_bound and std::upper_bound, walked from the
// last answer, since the lines asked for rise.
std::size_t walked(const std::vector<double> &v, double x, bool above, std::size_t &hint) {
  // A hint from any earlier call gives the same answer; a near one only shortens the walk.
  std::size_t i = hint < v.size() ? hint : v.size();
  const auto before = [&](double value) { return above ? !(x < value) : value < x; };
  while (i > 0 && !before(v[i - 1])) {
    --i;
  }
  while (i < v.size() && before(v[i])) {
    ++i;
  }
  hint = i;
  return i;
}

}  // namespace

surface_index surface_index_of(const std::vector<surface_piece> &surface, bool bounded) {
  surface_index s;
  const std::size_t n = surface.size();
  s.usable = bounded && n > 0;
  if (!s.usable) {
    return s;
  }
  s.x_from.resize(n);
  s.x_to.resize(n);
  std::vector<double> low(n), high(n);
  for (std::size_t i = 0; i < n; ++i) {
    const surface_piece &p = surface[i];
    // An arc through its top rises above both its ends, so the ends alone would set high too low.
    const bool over_top = p.kind == piece_kind::arc && p.a1 <= half_pi && p.a0 >= half_pi;
    low[i] = std::fmin(p.y0, p.y1);
    high[i] = over_top ? p.cy + p.r : std::fmax(p.y0, p.y1);
    s.x_from[i] = std::fmin(p.x0, p.x1);
    s.x_to[i] = std::fmax(p.x0, p.x1);
  }
  // Running maxima make x_to rise, as the walk requires: ends 3, 2, 5 become 3, 3, 5. This can
  // only add pieces to a query.
  for (std::size_t i = 1; i < n; ++i) {
    s.x_to[i] = std::fmax(s.x_to[i], s.x_to[i - 1]);
  }
  for (std::size_t i = n - 1; i-- > 0;) {
    s.x_from[i] = std::fmin(s.x_from[i], s.x_from[i + 1]);
  }
  s.y_min = *std::min_element(low.begin(), low.end());
  s.y_max = *std::max_element(high.begin(), high.end());
  s.usable = std::isfinite(s.y_min) && std::isfinite(s.y_max);
  s.low.push_back(std::move(low));
  s.high.push_back(std::move(high));
  // Row j covers runs of 2^j pieces; five pieces give rows of 5, 4 and 2 entries.
  for (std::size_t w = 1; 2 * w <= n; w *= 2) {
    const std::vector<double> &a = s.low.back(), &b = s.high.back();
    std::vector<double> lo(n + 1 - 2 * w), hi(n + 1 - 2 * w);
    for (std::size_t i = 0; i < lo.size(); ++i) {
      lo[i] = std::fmin(a[i], a[i + w]);
      hi[i] = std::fmax(b[i], b[i + w]);
    }
    s.low.push_back(std::move(lo));
    s.high.push_back(std::move(hi));
  }
  return s;
}

entry_range surface_index::entry(double k, double g, double slack, double height, index_hints &hints) const {
  if (!usable) {
    return {not_given, not_given};
  }
  double lo = y_min - slack, hi = y_max + slack;
  // Stops early once height falls outside the range, as further narrowing cannot bring it back in.
  for (std::size_t round = 0; round < 3 && !(height < lo) && !(height >= hi); ++round) {
    double xa = g + lo * k, xb = g + hi * k;
    if (xa > xb) {
      std::swap(xa, xb);
    }
    const std::size_t a = walked(x_to, xa - slack, false, hints.at[2 * round]);
    const std::size_t b = walked(x_from, xb + slack, true, hints.at[2 * round + 1]);
    if (!(a < b)) {
      return {not_given, not_given};
    }
    std::size_t level = 0;
    // Two overlapping runs cover a to b: for five pieces, level 2 and runs starting at a and a +
    // 1.
    while ((std::size_t{2} << level) <= b - a) {
      ++level;
    }
    const std::size_t other = b - (std::size_t{1} << level);
    const double la = low[level][a], lb = low[level][other];
    const double ha = high[level][a], hb = high[level][other];
    const double new_lo = (la < lb ? la : lb) - slack;
    const double new_hi = (ha > hb ? ha : hb) + slack;
    if (!(new_lo > lo) && !(new_hi < hi)) {
      break;
    }
    lo = new_lo > lo ? new_lo : lo;
    hi = new_hi < hi ? new_hi : hi;
  }
  return {lo, hi};
}

}  // namespace egm
