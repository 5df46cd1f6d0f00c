#include "geometry/profile_landing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace egm {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace

std::vector<landing_piece> profile_landings(const ground_profile &p, double theta, double lo,
                                            double hi) {
  const double k = std::cos(theta) / std::sin(theta);
  const std::size_t n = p.x.size();
  std::vector<double> at(n);
  for (std::size_t i = 0; i < n; ++i) {
    at[i] = p.x[i] - p.z[i] * k;
  }
  std::vector<double> cuts;
  for (const double g : at) {
    if (g > lo && g < hi) {
      cuts.push_back(g);
    }
  }
  if (lo > -inf) {
    cuts.push_back(lo);
  }
  if (hi < inf) {
    cuts.push_back(hi);
  }
  if (cuts.empty()) {
    cuts.push_back(at[0]);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // The factor of the piece the line g lands on: the highest crossing of
  // the line with a segment or ray; a ray's when it is higher, the lower
  // segment's of equal ones. Asked for rising g: the segments whose bands
  // hold g are kept as an active list.
  std::vector<double> g_lo(n - 1), g_hi(n - 1);
  std::vector<std::size_t> order(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    g_lo[i] = at[i] < at[i + 1] ? at[i] : at[i + 1];
    g_hi[i] = at[i] < at[i + 1] ? at[i + 1] : at[i];
    order[i] = i;
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return g_lo[a] < g_lo[b]; });
  std::vector<std::size_t> active;
  std::size_t next = 0;
  const auto factor_at = [&](double g) {
    while (next < order.size() && g_lo[order[next]] <= g) {
      active.push_back(order[next++]);
    }
    active.erase(std::remove_if(active.begin(), active.end(), [&](std::size_t i) { return g_hi[i] < g; }),
                 active.end());
    double best = -inf;
    std::size_t best_i = n;
    double factor = 1.0;
    if (g <= at[0]) {  // the left ray, level at z_0
      best = p.z[0];
    }
    if (g >= at[n - 1] && p.z[n - 1] > best) {
      best = p.z[n - 1];
    }
    for (const std::size_t i : active) {
      if (g_lo[i] == g_hi[i]) {
        continue;
      }
      const double t = (g - at[i]) / (at[i + 1] - at[i]);
      const double y = p.z[i] + t * (p.z[i + 1] - p.z[i]);
      if (y > best || (y == best && best_i < n && i < best_i)) {
        best = y;
        best_i = i;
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

void landing_table::hold(const ground_profile &p, double theta) {
  if (!(profile_.x == p.x && profile_.z == p.z)) {
    profile_ = p;
    angles_.clear();
  }
  const auto found = angles_.find(theta);
  if (found != angles_.end()) {
    now_ = &found->second;
    return;
  }
  angle &a = angles_[theta];
  const double k = std::cos(theta) / std::sin(theta);
  const std::size_t n = p.x.size();
  a.at.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    a.at[i] = p.x[i] - p.z[i] * k;
  }
  a.cut = a.at;
  std::sort(a.cut.begin(), a.cut.end());
  a.cut.erase(std::unique(a.cut.begin(), a.cut.end()), a.cut.end());
  // Segment i's band runs over the stretches from its lower end's cut to
  // its upper end's; a segment of no band holds none.
  const std::size_t stretches = a.cut.size() > 0 ? a.cut.size() - 1 : 0;
  a.from.assign(stretches + 1, 0);
  const auto index = [&](double g) {
    return static_cast<std::size_t>(std::lower_bound(a.cut.begin(), a.cut.end(), g) - a.cut.begin());
  };
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::size_t> fill(a.from.begin(), a.from.end());
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const double lo = a.at[i] < a.at[i + 1] ? a.at[i] : a.at[i + 1];
      const double hi = a.at[i] < a.at[i + 1] ? a.at[i + 1] : a.at[i];
      for (std::size_t j = index(lo); j < index(hi); ++j) {
        if (pass == 0) {
          ++a.from[j + 1];
        } else {
          a.holding[fill[j]++] = i;
        }
      }
    }
    if (pass == 0) {
      for (std::size_t j = 0; j < stretches; ++j) {
        a.from[j + 1] += a.from[j];
      }
      a.holding.assign(a.from[stretches], 0);
    }
  }
  a.between.clear();
  for (std::size_t j = 0; j < stretches; ++j) {
    a.between.push_back(factor_at(a, a.cut[j] + (a.cut[j + 1] - a.cut[j]) / 2.0, j + 1));
  }
  a.joined.clear();
  a.joined_at.clear();
  for (std::size_t j = 0; j < stretches; ++j) {
    if (!a.joined.empty() && a.joined.back().factor == a.between[j]) {
      a.joined.back().to = a.cut[j + 1];
    } else {
      a.joined.push_back({a.cut[j], a.cut[j + 1], a.between[j]});
    }
    a.joined_at.push_back(a.joined.size() - 1);
  }
  now_ = &a;
}

// profile_landings' factor of the line g: the highest crossing with a
// segment whose band holds g (the lower-numbered of equals) or with a ray,
// a ray's when equal. Strictly within a stretch, the segments over it;
// beyond the points' positions (or NaN) none, so a ray's 1; elsewhere
// every segment. hint, when it is the index upper_bound gives for g among
// the cuts (cut[hint - 1] <= g < cut[hint]), spares the search.
double landing_table::factor_at(const angle &a, double g, std::size_t hint) const {
  if (!(g >= a.cut.front() && g <= a.cut.back())) {
    return 1.0;  // every segment's band lies within the cuts
  }
  const std::vector<double> &x = profile_.x, &z = profile_.z, &at = a.at;
  const std::size_t n = x.size();
  double best = -inf;
  std::size_t best_i = n;
  double factor = 1.0;
  if (g <= at[0]) {
    best = z[0];
  }
  if (g >= at[n - 1] && z[n - 1] > best) {
    best = z[n - 1];
  }
  const auto offer = [&](std::size_t i) {
    const double lo = at[i] < at[i + 1] ? at[i] : at[i + 1];
    const double hi = at[i] < at[i + 1] ? at[i + 1] : at[i];
    if (!(lo <= g) || hi < g || lo == hi) {
      return;
    }
    const double t = (g - at[i]) / (at[i + 1] - at[i]);
    const double y = z[i] + t * (z[i + 1] - z[i]);
    if (y > best || (y == best && best_i < n && i < best_i)) {
      best = y;
      best_i = i;
      const double dx = x[i + 1] - x[i];
      factor = z[i] == z[i + 1] ? 1.0 : dx == 0.0 ? 0.0 : dx / (at[i + 1] - at[i]);
    }
  };
  const auto upper =
      hint > 0 && hint < a.cut.size() && a.cut[hint - 1] <= g && g < a.cut[hint]
          ? hint
          : static_cast<std::size_t>(std::upper_bound(a.cut.begin(), a.cut.end(), g) - a.cut.begin());
  if (upper > 0 && upper < a.cut.size() && a.cut[upper - 1] < g && a.from.size() == a.cut.size()) {
    for (std::size_t m = a.from[upper - 1]; m < a.from[upper]; ++m) {
      offer(a.holding[m]);
    }
    return factor;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    offer(i);
  }
  return factor;
}

void landing_table::pieces(double lo, double hi, std::vector<landing_piece> &out) const {
  pieces_of(*now_, lo, hi, out);
}

bool landing_table::pieces_at(double theta, double lo, double hi, std::vector<landing_piece> &out) const {
  const auto found = angles_.find(theta);
  if (found == angles_.end()) {
    return false;
  }
  pieces_of(found->second, lo, hi, out);
  return true;
}

void landing_table::pieces_of(const angle &now, double lo, double hi, std::vector<landing_piece> &out) const {
  out.clear();
  const auto add = [&](double from, double to, double f) {
    if (!out.empty() && out.back().factor == f) {
      out.back().to = to;
    } else {
      out.push_back({from, to, f});
    }
  };
  // The cuts of profile_landings: the points' positions within lo..hi,
  // and lo and hi when finite (the first point's position for none); each
  // with its index among the sorted positions when it is one of them.
  const auto first = static_cast<std::size_t>(std::upper_bound(now.cut.begin(), now.cut.end(), lo) - now.cut.begin());
  const auto end = static_cast<std::size_t>(std::lower_bound(now.cut.begin(), now.cut.end(), hi) - now.cut.begin());
  thread_local std::vector<std::pair<double, std::size_t>> held_cuts;
  std::vector<std::pair<double, std::size_t>> &cuts = held_cuts;
  const std::size_t none = now.cut.size();
  if (lo < hi && lo > -inf && hi < inf) {
    // The cuts lo, cut[first] .. cut[end - 1], hi rise without repeats; only
    // the stretches between two of the table's cuts are stored.
    add(-inf, lo, factor_at(now, lo - 1.0 - std::fabs(lo)));
    if (first < end) {
      add(lo, now.cut[first], factor_at(now, lo + (now.cut[first] - lo) / 2.0, first));
      // Added one by one, the stretches first .. end - 2 would join just as
      // the table's joined pieces do from first + 1 on: stretch j joins the
      // last piece when its factor equals (==) that piece's, which equals
      // stretch j - 1's and so the factor of j - 1's joined piece (== is
      // transitive between numbers; a NaN equals nothing, so joins nothing
      // and is joined by nothing). So stretch first is added as before (it
      // may join the piece from lo) reaching to the end of its joined
      // piece, the joined pieces after that are copied whole, and the last
      // is cut back to cut[end - 1].
      if (first + 1 < end) {
        const std::size_t p = now.joined_at[first];
        const std::size_t q = now.joined_at[end - 2];
        add(now.cut[first], p == q ? now.cut[end - 1] : now.joined[p].to, now.between[first]);
        if (p < q) {
          out.insert(out.end(), now.joined.begin() + static_cast<std::ptrdiff_t>(p + 1),
                     now.joined.begin() + static_cast<std::ptrdiff_t>(q + 1));
          out.back().to = now.cut[end - 1];
        }
      }
      add(now.cut[end - 1], hi, factor_at(now, now.cut[end - 1] + (hi - now.cut[end - 1]) / 2.0, end));
    } else {
      add(lo, hi, factor_at(now, lo + (hi - lo) / 2.0, first));
    }
    add(hi, inf, factor_at(now, hi + 1.0 + std::fabs(hi)));
    return;
  }
  // Written member by member into place: a pair built aside and copied
  // in stalls on every point.
  cuts.resize(std::max<std::size_t>(1, (lo > -inf ? 1 : 0) + (end > first ? end - first : 0) + (hi < inf ? 1 : 0)));
  std::size_t filled = 0;
  const auto put = [&](double at, std::size_t index) {
    cuts[filled].first = at;
    cuts[filled].second = index;
    ++filled;
  };
  if (lo > -inf) {
    put(lo, none);
  }
  for (std::size_t j = first; j < end; ++j) {
    put(now.cut[j], j);
  }
  if (hi < inf) {
    put(hi, none);
  }
  if (filled == 0) {
    put(now.at[0], none);
  }
  if (!(lo < hi)) {
    std::sort(cuts.begin(), cuts.end(), [](const auto &u, const auto &v) { return u.first < v.first; });
    cuts.erase(std::unique(cuts.begin(), cuts.end(), [](const auto &u, const auto &v) { return u.first == v.first; }),
               cuts.end());
  }
  const double c0 = cuts.front().first;
  add(-inf, c0, factor_at(now, c0 - 1.0 - std::fabs(c0)));
  for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
    const double a = cuts[j].first, b = cuts[j + 1].first;
    const bool stored = cuts[j + 1].second != none && cuts[j + 1].second == cuts[j].second + 1;
    add(a, b, stored ? now.between[cuts[j].second] : factor_at(now, a + (b - a) / 2.0));
  }
  const double c1 = cuts.back().first;
  add(c1, inf, factor_at(now, c1 + 1.0 + std::fabs(c1)));
}

void landing_pieces(const ground_profile &p, const landing_table *shared, double theta, double lo,
                    double hi, std::vector<landing_piece> &out) {
  if (shared != nullptr && shared->pieces_at(theta, lo, hi, out)) {
    return;
  }
  thread_local landing_table table;
  table.hold(p, theta);
  table.pieces(lo, hi, out);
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
