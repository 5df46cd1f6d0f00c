// The pieces of a capture surface (geometry/ground_profile.h) at one stroke
// angle as bands of ground positions (m), indexed by buckets over the lines
// from lo to hi:
//  * bounds(ga, gb): every line from ga to gb meets the surface, all of
//    whose points lie within rho of the profile, and enters the region at
//    a point of the surface: its entry height lies between the lowest and
//    the highest point of the pieces within the band (a segment clipped to
//    the band, an arc or a ray whole), widened by 1e-9 of the magnitudes;
//  * line(g): the entry height of one line is its highest crossing with
//    the surface, given within 1e-7 of the magnitudes (NaN near a tangent
//    of an arc, and where the line may pass a higher piece by at its end).
// Both are NaN when the surface is not known to be continuous (bounded
// false), outside lo..hi, or when nothing bounds them. size is the
// largest |x|, |z| of the profile plus rho (m); k = cot(theta).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "geometry/ground_profile.h"
#include "numeric/constants.h"
#include "numeric/tolerances.h"

namespace egm {

struct entry_range {
  double lo, hi;  // m
};

class surface_bands {
 public:
  void prepare(const std::vector<surface_piece> &surface, bool bounded, double size, double k,
               double lo, double hi) {
    count_ = 0;
    usable_ = bounded && lo <= hi && std::isfinite(lo) && std::isfinite(hi);
    if (!usable_) {
      return;
    }
    const double magnitude = std::fmax(std::fabs(lo), std::fabs(hi));
    slack_ = rounding_slack * (size + 2.0 * magnitude) * (1.0 + std::fabs(k));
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
    const double touch = k >= 0.0 ? pi - std::atan(k) : -std::atan(k);
    // Room for every piece in every bucket, kept from call to call: a
    // bucket's pieces are slots_[b * stride_] on, filled_[b] of them.
    const std::size_t n = surface.size();
    if (items_.size() < n) {
      items_.resize(n);
    }
    if (slots_.size() < n * bucket_count) {
      slots_.resize(n * bucket_count);
    }
    stride_ = n;
    filled_.fill(0);
    top_.fill(-HUGE_VAL);
    bottom_.fill(HUGE_VAL);
    // The members read in the loop, held aside: the items written there
    // might otherwise be taken to overwrite them.
    const double slack = slack_, start = lo_, per_width = per_width_;
    const double end = lo_ + width_ * bucket_count;
    const auto bucket = [&](double g) { return bucket_at((g - start) * per_width); };
    std::size_t *const slots = slots_.data();
    std::size_t kept = 0;
    for (const surface_piece &p : surface) {
      double g_lo = 0.0, g_hi = 0.0, g0 = 0.0, g1 = 0.0, y0 = p.y0, y1 = p.y1;
      switch (p.kind) {
        case piece_kind::left_ray:
          g_lo = -HUGE_VAL;
          g_hi = g0 = p.x1 - p.y1 * k;
          break;
        case piece_kind::right_ray:
          g_lo = g0 = p.x0 - p.y0 * k;
          g_hi = HUGE_VAL;
          break;
        case piece_kind::segment:
          g0 = p.x0 - p.y0 * k;
          g1 = p.x1 - p.y1 * k;
          g_lo = least(g0, g1);
          g_hi = most(g0, g1);
          break;
        case piece_kind::arc: {
          // The lines that meet the arc: from its ends' to, when the arc
          // holds the point where a line touches its circle (angle touch),
          // that line's.
          const double centre = p.cx - p.cy * k;
          const double half = p.r * spread;
          const double e0 = p.x0 - p.y0 * k;
          const double e1 = p.x1 - p.y1 * k;
          g_lo = least(e0, e1);
          g_hi = most(e0, e1);
          if (touch >= p.a1 - angle_slack && touch <= p.a0 + angle_slack) {
            g_lo = k >= 0.0 ? least(g_lo, centre - half) : g_lo;
            g_hi = k >= 0.0 ? g_hi : most(g_hi, centre + half);
          }
          const bool over_top = p.a1 <= half_pi && p.a0 >= half_pi;
          y0 = least(p.y0, p.y1);
          y1 = over_top ? p.cy + p.r : most(p.y0, p.y1);
          break;
        }
      }
      // A piece wholly beyond the lines lo..hi bounds none of them.
      if (!(g_hi + slack >= start && g_lo - slack <= end)) {
        continue;
      }
      // Only what line() and bounds() read of the piece's kind: a ray's or
      // a segment's item keeps the arc's fields (centre, radius, ends and
      // tolerance) an earlier call wrote, read for arcs only.
      item &it = items_[kept];
      it.kind = p.kind;
      it.g_lo = g_lo;
      it.g_hi = g_hi;
      it.g0 = g0;
      it.g1 = g1;
      it.y0 = y0;
      it.y1 = y1;
      if (p.kind == piece_kind::arc) {
        it.cx = p.cx;
        it.cy = p.cy;
        it.r = p.r;
        it.x0 = p.x0;
        it.x1 = p.x1;
        it.tol = rounding_slack * (p.r + std::fabs(p.cx) + std::fabs(p.cy));
      }
      const std::size_t a = bucket(g_lo - slack);
      const std::size_t b = bucket(g_hi + slack);
      const double y_lo = y0 < y1 ? y0 : y1;
      const double y_hi = y0 < y1 ? y1 : y0;
      for (std::size_t j = a; j <= b; ++j) {
        slots[j * n + filled_[j]++] = kept;
        top_[j] = y_hi > top_[j] ? y_hi : top_[j];
        bottom_[j] = y_lo < bottom_[j] ? y_lo : bottom_[j];
      }
      ++kept;
    }
    count_ = kept;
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
    const std::size_t at = bucket_of(g);
    const std::size_t *const slot = slots_.data() + at * stride_;
    for (std::size_t m = 0; m < filled_[at]; ++m) {
      const item &p = items_[slot[m]];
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
            if (disc > -tangent_discriminant * (b * b + std::fabs(a * c))) {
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
      const std::size_t count = all ? count_ : filled_[j];
      for (std::size_t m = 0; m < count; ++m) {
        const item &p = items_[all ? m : slots_[j * stride_ + m]];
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
  // std::fmin and std::fmax to the bit, as the x86-64 GNU C library gives
  // them (minsd and maxsd: the second operand of two equals, -0 and +0
  // among them; the other operand when one is a quiet NaN, the first when
  // both are), without the call.
  static double least(double a, double b) {
    return !std::isunordered(a, b) ? (a < b ? a : b) : b == b ? b : a;
  }
  static double most(double a, double b) {
    return !std::isunordered(a, b) ? (a > b ? a : b) : b == b ? b : a;
  }
  // Never decreasing in g, which is all the bounds need of it.
  std::size_t bucket_of(double g) const { return bucket_at((g - lo_) * per_width_); }
  // The bucket of the position at (in widths from lo): 0 for NaN and
  // below, the last from bucket_count on. Within, at is truncated through a
  // signed integer (the same as straight to std::size_t for 0 < at < 32,
  // and cheaper).
  static std::size_t bucket_at(double at) {
    return !(at > 0.0) ? 0
           : at >= static_cast<double>(bucket_count)
               ? bucket_count - 1
               : static_cast<std::size_t>(static_cast<int>(at));
  }
  std::vector<item> items_;           // the pieces kept, count_ of them, the room kept
  std::size_t count_ = 0;
  std::vector<std::size_t> slots_;    // bucket b's pieces from slots_[b * stride_] on
  std::size_t stride_ = 0;
  std::array<std::size_t, bucket_count> filled_{};      // how many pieces each bucket holds
  std::array<double, bucket_count> top_{}, bottom_{};  // of each bucket's whole pieces
  bool usable_ = false;
  double slack_ = 0.0, line_slack_ = 0.0, lo_ = 0.0, width_ = 1.0, k_ = 0.0;
  double per_width_ = 1.0;
  double a_ = 1.0, root_a_ = 1.0, inverse_a_ = 1.0;  // 1 + k^2, its root and its inverse
};

}  // namespace egm
