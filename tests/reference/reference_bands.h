// surface_bands (geometry/surface_bands.h) in its plain form, the one
// the fast form is held to, to the bit.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "geometry/ground_profile.h"
#include "geometry/surface_bands.h"

namespace egm_reference {

using egm::entry_range;
using egm::not_given;
using egm::piece_kind;
using egm::surface_piece;

// surface_bands as first written, the plain form it is held to: a bucket a
// vector of its own, every item built whole (and dropped again beyond the
// lines), std::fmin and std::fmax called, the index truncated straight to
// std::size_t.
class literal_bands {
 public:
  void prepare(const std::vector<surface_piece> &surface, bool bounded, double size, double k,
               double lo, double hi) {
    items_.clear();
    usable_ = bounded && lo <= hi && std::isfinite(lo) && std::isfinite(hi);
    if (!usable_) {
      return;
    }
    const double magnitude = std::fmax(std::fabs(lo), std::fabs(hi));
    slack_ = 1e-9 * (size + 2.0 * magnitude) * (1.0 + std::fabs(k));
    k_ = k;
    line_slack_ = 1e-7 * (size + 2.0 * magnitude) * (1.0 + std::fabs(k));
    lo_ = lo;
    width_ = (hi - lo) / static_cast<double>(bucket_count) + 1e-300;
    per_width_ = 1.0 / width_;
    const double spread = std::sqrt(1.0 + k * k);  // an arc's reach per unit radius
    // Where on an upper arc a line touches its circle (radians): the
    // normal (-1, k) / spread, the least ground position, for k >= 0; (1,
    // -k) / spread, the greatest, for k < 0. The other touching point is
    // on the lower half, so between its ends an arc's ground positions
    // change monotonically but at that one.
    const double touch = k >= 0.0 ? 3.141592653589793 - std::atan(k) : -std::atan(k);
    for (const surface_piece &p : surface) {
      // Filled where it is kept: an item built aside and pushed stalls on
      // every piece.
      item &it = items_.emplace_back();
      it = item{p.kind, 0.0, 0.0, 0.0, 0.0, p.y0, p.y1, p.cx, p.cy, p.r, p.x0, p.x1, 0.0};
      switch (p.kind) {
        case piece_kind::left_ray:
          it.g_lo = -HUGE_VAL;
          it.g_hi = it.g0 = p.x1 - p.y1 * k;
          break;
        case piece_kind::right_ray:
          it.g_lo = it.g0 = p.x0 - p.y0 * k;
          it.g_hi = HUGE_VAL;
          break;
        case piece_kind::segment:
          it.g0 = p.x0 - p.y0 * k;
          it.g1 = p.x1 - p.y1 * k;
          it.g_lo = std::fmin(it.g0, it.g1);
          it.g_hi = std::fmax(it.g0, it.g1);
          break;
        case piece_kind::arc: {
          // The lines that meet the arc: from its ends' to, when the arc
          // holds the point where a line touches its circle (angle touch),
          // that line's.
          const double centre = p.cx - p.cy * k;
          const double half = p.r * spread;
          const double g0 = p.x0 - p.y0 * k;
          const double g1 = p.x1 - p.y1 * k;
          it.g_lo = std::fmin(g0, g1);
          it.g_hi = std::fmax(g0, g1);
          if (touch >= p.a1 - 1e-9 && touch <= p.a0 + 1e-9) {
            it.g_lo = k >= 0.0 ? std::fmin(it.g_lo, centre - half) : it.g_lo;
            it.g_hi = k >= 0.0 ? it.g_hi : std::fmax(it.g_hi, centre + half);
          }
          const bool over_top = p.a1 <= 1.5707963267948966 && p.a0 >= 1.5707963267948966;
          it.y0 = std::fmin(p.y0, p.y1);
          it.y1 = over_top ? p.cy + p.r : std::fmax(p.y0, p.y1);
          break;
        }
      }
      // A piece wholly beyond the lines lo..hi bounds none of them.
      if (it.g_hi + slack_ >= lo_ && it.g_lo - slack_ <= lo_ + width_ * bucket_count) {
        it.tol = 1e-9 * (p.r + std::fabs(p.cx) + std::fabs(p.cy));
      } else {
        items_.pop_back();
      }
    }
    for (std::size_t b = 0; b < bucket_count; ++b) {
      buckets_[b].clear();
      top_[b] = -HUGE_VAL;
      bottom_[b] = HUGE_VAL;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const std::size_t a = bucket_of(items_[i].g_lo - slack_);
      const std::size_t b = bucket_of(items_[i].g_hi + slack_);
      const double y_lo = items_[i].y0 < items_[i].y1 ? items_[i].y0 : items_[i].y1;
      const double y_hi = items_[i].y0 < items_[i].y1 ? items_[i].y1 : items_[i].y0;
      for (std::size_t j = a; j <= b; ++j) {
        buckets_[j].push_back(i);
        top_[j] = y_hi > top_[j] ? y_hi : top_[j];
        bottom_[j] = y_lo < bottom_[j] ? y_lo : bottom_[j];
      }
    }
    a_ = 1.0 + k_ * k_;
    root_a_ = std::sqrt(a_);
    inverse_a_ = 1.0 / a_;
  }

  // Looser bounds of the same (the whole pieces of the band's buckets),
  // cheaper: what a proof tries first.
  entry_range rough(double ga, double gb) const {
    if (!usable_ || !(ga >= lo_ && gb <= lo_ + width_ * bucket_count)) {
      return {not_given, not_given};
    }
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    for (std::size_t j = bucket_of(ga - slack_); j <= bucket_of(gb + slack_); ++j) {
      lo = bottom_[j] < lo ? bottom_[j] : lo;
      hi = top_[j] > hi ? top_[j] : hi;
    }
    if (!(lo <= hi)) {
      return {not_given, not_given};
    }
    return {lo - slack_, hi + slack_};
  }

  // The entry height of the one line g, within 1e-7 of the magnitudes:
  // the highest crossing of the line with the surface (every crossing lies
  // within rho of the profile, and the entry point is on the surface). NaN
  // near a tangent of an arc, and without the index. A line within the
  // slack of a ray's or segment's end (or along a segment) may pass it by:
  // the line goes on down beside it, and its end's height is no bound.
  // Such a piece counts only when it is lower than the highest crossing,
  // and makes the answer NaN otherwise.
  entry_range line(double g) const {
    if (!usable_ || !(g >= lo_ && g <= lo_ + width_ * bucket_count)) {
      return {not_given, not_given};
    }
    double top = -HUGE_VAL;
    double edge = -HUGE_VAL;  // the highest of the pieces met at an end
    for (const std::size_t i : buckets_[bucket_of(g)]) {
      const item &p = items_[i];
      if (p.g_hi < g - slack_ || p.g_lo > g + slack_) {
        continue;
      }
      const bool within = g >= p.g_lo + slack_ && g <= p.g_hi - slack_;
      switch (p.kind) {
        case piece_kind::left_ray:
        case piece_kind::right_ray:
          if (!within) {
            edge = p.y0 > edge ? p.y0 : edge;
            break;
          }
          top = p.y0 > top ? p.y0 : top;
          break;
        case piece_kind::segment: {
          if (!within) {
            edge = std::fmax(edge, std::fmax(p.y0, p.y1));
            break;
          }
          double t = (g - p.g0) / (p.g1 - p.g0);
          t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
          const double y = p.y0 + t * (p.y1 - p.y0);
          top = y > top ? y : top;
          break;
        }
        case piece_kind::arc: {
          // (g + y k - cx)^2 + (y - cy)^2 = r^2 in y.
          const double u = g - p.cx;
          const double a = a_;
          const double b = u * k_ - p.cy;
          const double c = u * u + p.cy * p.cy - p.r * p.r;
          const double disc = b * b - a * c;
          if (disc < 0.0) {
            if (disc > -1e-6 * (b * b + std::fabs(a * c))) {
              return {not_given, not_given};  // near a tangent
            }
            break;
          }
          const double q = std::sqrt(disc);
          if (q < 1e-4 * p.r * root_a_) {
            return {not_given, not_given};
          }
          // On the arc (an upper one, its ends at x0 and x1) when on the
          // upper half between the ends' x, within 1e-9 of the radius.
          // The lower root only when the upper is off the arc (the last
          // bit of either is far within the answer's 1e-7).
          const double tol = p.tol;
          const auto on_arc = [&](double y) {
            const double x = g + y * k_;
            return y >= p.cy - tol && x >= p.x0 - tol && x <= p.x1 + tol;
          };
          const double upper = (-b + q) * inverse_a_;
          if (on_arc(upper)) {
            top = upper > top ? upper : top;
          } else {
            const double lower = (-b - q) * inverse_a_;
            top = on_arc(lower) && lower > top ? lower : top;
          }
          break;
        }
      }
    }
    if (!std::isfinite(top) || edge > top) {
      return {not_given, not_given};
    }
    return {top - line_slack_, top + line_slack_};
  }

  entry_range bounds(double ga, double gb) const {
    if (!usable_ || !(ga >= lo_ && gb <= lo_ + width_ * bucket_count)) {
      return {not_given, not_given};
    }
    const double lo_g = ga - slack_;
    const double hi_g = gb + slack_;
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    const std::size_t a = bucket_of(lo_g);
    const std::size_t b = bucket_of(hi_g);
    // A wide band looks at every piece once rather than at its buckets'.
    const bool all = b - a > 4;
    for (std::size_t j = all ? 0 : a; j <= (all ? 0 : b); ++j) {
      const std::size_t count = all ? items_.size() : buckets_[j].size();
      for (std::size_t m = 0; m < count; ++m) {
        const item &p = items_[all ? m : buckets_[j][m]];
        if (p.g_hi < lo_g || p.g_lo > hi_g) {
          continue;
        }
        double y0 = p.y0;
        double y1 = p.y1;
        if (p.kind == piece_kind::segment && std::fabs(p.g1 - p.g0) > slack_) {
          double ta = (lo_g - p.g0) / (p.g1 - p.g0);
          double tb = (hi_g - p.g0) / (p.g1 - p.g0);
          if (ta > tb) {
            std::swap(ta, tb);
          }
          ta = std::fmax(ta, 0.0);
          tb = std::fmin(tb, 1.0);
          y0 = p.y0 + ta * (p.y1 - p.y0);
          y1 = p.y0 + tb * (p.y1 - p.y0);
        }
        const double low = y0 < y1 ? y0 : y1;
        const double high = y0 < y1 ? y1 : y0;
        lo = low < lo ? low : lo;
        hi = high > hi ? high : hi;
      }
    }
    if (!(lo <= hi)) {
      return {not_given, not_given};
    }
    return {lo - slack_, hi + slack_};
  }

 private:
  static constexpr std::size_t bucket_count = 32;
  struct item {
    piece_kind kind;
    double g_lo, g_hi, g0, g1, y0, y1;
    double cx, cy, r, x0, x1;  // an arc's centre, radius and ends
    double tol;                // m, how far off the arc a crossing may be
  };
  // Never decreasing in g, which is all the bounds need of it.
  std::size_t bucket_of(double g) const {
    const double at = (g - lo_) * per_width_;
    return !(at > 0.0) ? 0 : at >= static_cast<double>(bucket_count) ? bucket_count - 1 : static_cast<std::size_t>(at);
  }
  std::vector<item> items_;
  std::array<std::vector<std::size_t>, bucket_count> buckets_;
  std::array<double, bucket_count> top_{}, bottom_{};  // of each bucket's whole pieces
  bool usable_ = false;
  double slack_ = 0.0, line_slack_ = 0.0, lo_ = 0.0, width_ = 1.0, k_ = 0.0;
  double per_width_ = 1.0;
  double a_ = 1.0, root_a_ = 1.0, inverse_a_ = 1.0;  // 1 + k^2, its root and its inverse
};

}  // namespace egm_reference
