#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

#include "geometry/constants.h"
#include "geometry/ground_profile.h"

namespace egm {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A crossing this close to a tangent (relative) is taken as the tangent
// point: the two roots of a near-tangent carry the square root of the
// rounding, about 1e-8 relative, and would cut a sliver out of a piece.
constexpr double grazing = 1e-12;

// One edge of the profile: the left ray (t <= 0), a segment (0 <= t <= len)
// or the right ray (t >= 0), the points (ax + t ex, az + t ez); unit
// direction (ex, ez); upward normal (-ez, ex).
struct edge {
  double ax, az, ex, ez, t0, t1;
};

// The edges of the profile in order, repeated points dropped: the left
// ray, the segments, the right ray.
std::vector<edge> edges_of(const ground_profile &p) {
  std::vector<double> vx{p.x[0]};
  std::vector<double> vz{p.z[0]};
  vx.reserve(p.x.size());
  vz.reserve(p.x.size());
  for (std::size_t i = 1; i < p.x.size(); ++i) {
    if (p.x[i] != vx.back() || p.z[i] != vz.back()) {
      vx.push_back(p.x[i]);
      vz.push_back(p.z[i]);
    }
  }
  std::vector<edge> e;
  e.reserve(vx.size() + 1);
  e.push_back({vx[0], vz[0], 1.0, 0.0, -inf, 0.0});
  for (std::size_t i = 0; i + 1 < vx.size(); ++i) {
    const double dx = vx[i + 1] - vx[i];
    const double dz = vz[i + 1] - vz[i];
    const double len = std::sqrt(dx * dx + dz * dz);
    e.push_back({vx[i], vz[i], dx / len, dz / len, 0.0, len});
  }
  e.push_back({vx.back(), vz.back(), 1.0, 0.0, 0.0, inf});
  return e;
}

// The offset (dx, dy) (m) from the nearest point of edge e to (x, y).
void edge_offset(const edge &e, double x, double y, double &dx, double &dy) {
  const double t = std::clamp((x - e.ax) * e.ex + (y - e.az) * e.ez, e.t0, e.t1);
  dx = x - (e.ax + t * e.ex);
  dy = y - (e.az + t * e.ez);
}

// Bounds on the square dx^2 + dy^2 of an offset that settle how its
// hypot compares with a distance r (m) without taking it: a square above
// out (r^2 (1 + 1e-9)) makes the hypot greater than r, one below in
// (r^2 (1 - 1e-9)) makes it less; the squares and hypot round by a few
// parts in 1e16. Only for an r whose square neither underflows nor
// overflows (usable); for others the hypot is taken.
struct square_bounds {
  bool usable;
  double out, in;
};

square_bounds squares_of(double r) {
  if (r > 1e-100 && r < 1e100) {
    return {true, r * r * (1.0 + rounding_slack), r * r * (1.0 - rounding_slack)};
  }
  return {false, 0.0, 0.0};
}

// Whether the distance (m) from (x, y) to edge e, the hypot of its offset,
// is less than r, with b = squares_of(r).
bool edge_closer(const edge &e, double x, double y, double r, const square_bounds &b) {
  double dx = 0.0, dy = 0.0;
  edge_offset(e, x, y, dx, dy);
  if (b.usable) {
    const double d2 = dx * dx + dy * dy;
    if (d2 > b.out) {
      return false;
    }
    if (d2 < b.in) {
      return true;
    }
  }
  return std::hypot(dx, dy) < r;
}

// The edges' reach across x (m), both never decreasing along the edges:
// x_lo[i] at or below the least x of edge i and of every edge after it,
// x_hi[i] at or above the greatest x of edge i and of every edge before it,
// with room for the rounding of an end's x. z_lo[i] and z_hi[i] (m): at or
// below the least and at or above the greatest height of edge i alone,
// with the same room. size (m): the greatest |x| + |z| of an edge's start.
struct edge_span {
  std::vector<double> x_lo, x_hi, z_lo, z_hi;
  double size = 0.0;
};

edge_span span_of(const std::vector<edge> &edges) {
  edge_span s;
  s.x_lo.reserve(edges.size());
  s.x_hi.reserve(edges.size());
  s.z_lo.reserve(edges.size());
  s.z_hi.reserve(edges.size());
  double reach = -inf;
  for (const edge &e : edges) {
    const double a = e.t0 == -inf ? -inf : e.ax + e.t0 * e.ex;
    const double b = e.t1 == inf ? inf : e.ax + e.t1 * e.ex;
    const double lo = std::fmin(a, b), hi = std::fmax(a, b);
    reach = std::fmax(reach, hi + rounding_slack * (std::fabs(hi) + 1.0));
    s.x_lo.push_back(lo - rounding_slack * (std::fabs(lo) + 1.0));
    s.x_hi.push_back(reach);
    // A ray is level (ez = 0); a segment's ends are at t = 0 and t1.
    const double za = e.az, zb = std::isfinite(e.t1) && std::isfinite(e.t0) ? e.az + e.t1 * e.ez : e.az;
    const double z_lo = std::fmin(za, zb), z_hi = std::fmax(za, zb);
    s.z_lo.push_back(z_lo - rounding_slack * (std::fabs(z_lo) + 1.0));
    s.z_hi.push_back(z_hi + rounding_slack * (std::fabs(z_hi) + 1.0));
    s.size = std::fmax(s.size, std::fabs(e.ax) + std::fabs(e.az));
  }
  for (std::size_t i = s.x_lo.size(); i-- > 1;) {
    s.x_lo[i - 1] = std::fmin(s.x_lo[i - 1], s.x_lo[i]);
  }
  return s;
}

// Whether try_edge(i) holds for one of the edges from..to - 1 other than
// first..last, tried nearest these first (first - 1, last + 1, first - 2,
// last + 2, ...) and no further once one does.
template <class Try>
bool any_outward(std::size_t from, std::size_t to, std::size_t first, std::size_t last, Try &&try_edge) {
  to = std::max(to, from);
  std::size_t down = std::clamp(first, from, to), up = std::clamp(last + 1, from, to);
  while (down > from || up < to) {
    if (down > from && try_edge(--down)) {
      return true;
    }
    if (up < to && try_edge(up++)) {
      return true;
    }
  }
  return false;
}

// The same over the edges whose reach across x meets [lo, hi] (m): going
// down from first while x_hi is not below lo, up from last while x_lo is
// not above hi (both never decrease, so these are the edges the binary
// searches of x_hi for lo and of x_lo for hi bound, and with first..last
// outside them, a few beyond, tried to no effect: an edge out of reach
// holds nothing).
template <class Try>
bool any_outward_reaching(const edge_span &span, double lo, double hi, std::size_t first, std::size_t last,
                          Try &&try_edge) {
  const std::size_t n = span.x_lo.size();
  std::size_t down = std::min(first, n), up = last + 1;
  bool going_down = down > 0 && !(span.x_hi[down - 1] < lo);
  bool going_up = up < n && !(hi < span.x_lo[up]);
  while (going_down || going_up) {
    if (going_down) {
      if (try_edge(--down)) {
        return true;
      }
      going_down = down > 0 && !(span.x_hi[down - 1] < lo);
    }
    if (going_up) {
      if (try_edge(up++)) {
        return true;
      }
      going_up = up < n && !(hi < span.x_lo[up]);
    }
  }
  return false;
}

// Whether (x, y) lies inside the capsule of an edge other than first..last
// (m): closer than rho - tie to one, or, for an earlier edge, within
// rho + tie on its upward side, so that where the offsets of two faces
// overlap (a vertical face turned back on itself and up again) the earlier
// keeps the shared part. Edges whose reach across x is farther than
// rho + tie from x (with room for rounding) cannot hold the point and are
// not tried.
// Unless literal, an edge is measured (hypot) only where the square of its
// offset leaves the comparisons open.
// With close (not literal), the reach is widened by spare (m), and *close
// is set when an edge within it, other than first..last, is not found
// farther than rho + tie + spare from the point: when it stays clear, no
// point within spare / 2 of (x, y) lies inside another edge's capsule.
bool inside_other(const std::vector<edge> &edges, const edge_span &span, double x, double y,
                  std::size_t first, std::size_t last, double rho, double tie, bool literal,
                  bool *close = nullptr, double spare = 0.0) {
  const double far = (rho + tie) * (1.0 + rounding_slack) + length_slack + spare;
  const double inner = rho - tie, outer = rho + tie;
  // An edge whose offset's square settles that it lies beyond outer (plus
  // spare) is passed over, one within inner holds the point; the rest are
  // measured.
  const square_bounds beyond = squares_of(outer + spare), within = squares_of(inner);
  // The edges are tried nearest the point's own first: the one holding it,
  // if any, is most often a neighbour.
  const auto holds = [&](std::size_t i) {
    // An edge lying wholly more than far below or above the point is
    // farther than rho + tie (plus spare) from it.
    if (!literal && (span.z_hi[i] < y - far || span.z_lo[i] > y + far)) {
      return false;
    }
    const edge &e = edges[i];
    double dx = 0.0, dy = 0.0;
    edge_offset(e, x, y, dx, dy);
    if (!literal) {
      const double d2 = dx * dx + dy * dy;
      if (beyond.usable && d2 > beyond.out) {
        return false;
      }
      if (close != nullptr) {
        *close = true;
      }
      if (within.usable && d2 < within.in) {
        return true;
      }
    }
    const double d = std::hypot(dx, dy);
    return d < inner || (i < first && d <= outer && (y - e.az) * e.ex - (x - e.ax) * e.ez > 0.0);
  };
  if (!literal) {
    return any_outward_reaching(span, x - far, x + far, first, last, holds);
  }
  const auto from = static_cast<std::size_t>(
      std::lower_bound(span.x_hi.begin(), span.x_hi.end(), x - far) - span.x_hi.begin());
  const auto to = static_cast<std::size_t>(
      std::upper_bound(span.x_lo.begin(), span.x_lo.end(), x + far) - span.x_lo.begin());
  return any_outward(from, to, first, last, holds);
}

// The lowest height (m) of the profile at x: on a vertical face at x, its
// lower end. With span (may be null) only the edges whose reach across x
// holds x are tried: no other edge holds a point at x, and the least of
// the others' heights is the same number.
double ground_low(const std::vector<edge> &edges, const edge_span *span, double x) {
  double low = inf;
  std::size_t from = 0, to = edges.size();
  if (span != nullptr) {
    from = static_cast<std::size_t>(std::lower_bound(span->x_hi.begin(), span->x_hi.end(), x) - span->x_hi.begin());
    to = static_cast<std::size_t>(std::upper_bound(span->x_lo.begin(), span->x_lo.end(), x) - span->x_lo.begin());
  }
  for (std::size_t i = from; i < to; ++i) {
    const edge &e = edges[i];
    const double t = e.ex > 0.0 ? (x - e.ax) / e.ex : 0.0;
    if (e.ex > 0.0 ? (t >= e.t0 && t <= e.t1) : x == e.ax) {
      low = std::fmin(low, e.ex > 0.0 ? e.az + t * e.ez : std::fmin(e.az, e.az + e.t1 * e.ez));
    }
  }
  return low;
}

// Room for the crossings of one curve with another (at most two), kept on
// the stack: push_back, clear and a range, as a vector's.
struct few {
  double v[2] = {0.0, 0.0};
  std::size_t n = 0;
  void push_back(double x) { v[n++] = x; }
  void clear() { n = 0; }
  const double *begin() const { return v; }
  const double *end() const { return v + n; }
};

// Parameters t where the line (ax, ay) + t (ex, ey), (ex, ey) a unit
// vector, meets the circle of centre (cx, cy) and radius r: with h the
// distance from the centre to the line and b the foot's parameter,
// t = b -/+ sqrt(r^2 - h^2); one value, b, at a tangent (|r^2 - h^2| within
// grazing r^2), none at a miss.
template <class Out>
void line_circle(double ax, double ay, double ex, double ey, double cx, double cy, double r, Out &out) {
  const double wx = cx - ax;
  const double wy = cy - ay;
  const double b = wx * ex + wy * ey;
  const double h = wx * ey - wy * ex;
  const double q = r * r - h * h;
  if (q > grazing * r * r) {
    const double root = std::sqrt(q);
    out.push_back(b - root);
    out.push_back(b + root);
  } else if (q >= -grazing * r * r) {
    out.push_back(b);
  }
}

// The parameter t where the line (ax, ay) + t (ex, ey) crosses the line
// (bx, by) + s (fx, fy) with s in [s0, s1], both directions unit vectors;
// for parallel lines, the feet of the finite ends s0 and s1 instead (where
// two overlapping offsets of vertical faces part).
void line_line(double ax, double ay, double ex, double ey, double bx, double by, double fx,
               double fy, double s0, double s1, std::vector<double> &out) {
  const double den = ex * fy - ey * fx;
  const double wx = bx - ax;
  const double wy = by - ay;
  if (den == 0.0) {
    for (const double s : {s0, s1}) {
      if (std::isfinite(s)) {
        out.push_back((wx + s * fx) * ex + (wy + s * fy) * ey);
      }
    }
    return;
  }
  const double s = (wx * ey - wy * ex) / den;
  if (s >= s0 && s <= s1) {
    out.push_back((wx * fy - wy * fx) / den);
  }
}

// Angles (radians, -pi < a <= pi) on circle 1 where it crosses circle 2:
// d the distance of the centres, the crossings lie at +/- acos((d^2 + r1^2
// - r2^2) / (2 d r1)) about the direction to centre 2; one angle at a
// tangent (the cosine within grazing of +/-1), none at a miss or for
// concentric circles.
template <class Out>
void circle_circle(double c1x, double c1y, double r1, double c2x, double c2y, double r2, Out &out) {
  const double dx = c2x - c1x;
  const double dy = c2y - c1y;
  const double d = std::hypot(dx, dy);
  if (!(d > 0.0)) {
    return;
  }
  const double cosine = (d * d + r1 * r1 - r2 * r2) / (2.0 * d * r1);
  if (std::fabs(cosine) > 1.0 + grazing) {
    return;
  }
  const double base = std::atan2(dy, dx);
  if (std::fabs(cosine) >= 1.0 - grazing) {
    out.push_back(std::remainder(cosine > 0.0 ? base : base + pi, 2.0 * pi));
    return;
  }
  const double spread = std::acos(cosine);
  out.push_back(std::remainder(base - spread, 2.0 * pi));
  out.push_back(std::remainder(base + spread, 2.0 * pi));
}

// Angle of (x, y) about the arc's centre in the arc's range [a1, a0] within
// [0, pi]: a point just below the level at angle 0 stays near 0.
double arc_angle(double x, double y) {
  const double a = std::atan2(y, x);
  return a < -half_pi ? a + 2.0 * pi : a;
}

// A candidate piece: an offset edge (the edge moved by rho along its
// normal, same parameter range) or the arc round the corner between two
// edges, and the edges its own points are rho from.
struct candidate {
  bool is_arc;
  std::size_t edge_a, edge_b;     // arc: the edges before and after the corner
  double ax, ay, ex, ey, t0, t1;  // offset edge
  double cx, cy, a0, a1;          // arc, clockwise from a0 to a1
};

// The candidates in order along the profile, their shapes only: each
// edge's offset (its place, ax and ay, left 0 for offsets_at), preceded by
// the arc round the corner at its start when that corner is convex (from
// the normal of the edge before to the normal of this one). None of it
// depends on rho.
std::vector<candidate> candidate_shapes(const std::vector<edge> &edges) {
  std::vector<candidate> out;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const edge &e = edges[i];
    const double nx = -e.ez;
    const double nz = e.ex;
    if (i > 0) {
      // The corner at the start of edge i: convex when the profile turns
      // clockwise, or turns back from rising to falling on a vertical face.
      const edge &f = edges[i - 1];
      const double turn = f.ex * e.ez - f.ez * e.ex;
      const double along = f.ex * e.ex + f.ez * e.ez;
      if (turn < 0.0 || (turn == 0.0 && along < 0.0 && f.ez > 0.0)) {
        out.push_back({true, i - 1, i, 0, 0, 0, 0, 0, 0, e.ax, e.az, std::atan2(f.ex, -f.ez),
                       std::atan2(nz, nx)});
      }
    }
    out.push_back({false, i, i, 0, 0, e.ex, e.ez, e.t0, e.t1, 0, 0, 0, 0});
  }
  return out;
}

// Each offset edge of the candidates placed at distance rho (m): its
// start moved by rho along the edge's upward normal (-ez, ex).
void offsets_at(std::vector<candidate> &candidates, const std::vector<edge> &edges, double rho) {
  for (candidate &c : candidates) {
    if (!c.is_arc) {
      const edge &e = edges[c.edge_a];
      const double nx = -e.ez;
      const double nz = e.ex;
      c.ax = e.ax + rho * nx;
      c.ay = e.az + rho * nz;
    }
  }
}

// Point of candidate c at parameter u (offset edge: t; arc: the angle a0 - u).
void point_at(const candidate &c, double rho, double u, double &x, double &y) {
  if (c.is_arc) {
    x = c.cx + rho * std::cos(c.a0 - u);
    y = c.cy + rho * std::sin(c.a0 - u);
  } else {
    x = c.ax + u * c.ex;
    y = c.ay + u * c.ey;
  }
}

// The edges by direction, for finding those parallel to a given one: an
// edge's key is its direction's angle atan2(ez, ex) in units of 1e-9
// radians, rounded, or vertical for ex = 0 (up or down alike); sorted by
// key, then by edge. Two directions whose cross product ex fz - ez fx comes
// out exactly 0 are parallel to the rounding: their angles differ by a few
// parts in 1e16 (x never decreases, so ex >= 0 and only vertical edges can
// point opposite ways), and atan2 is within an ulp, so their keys differ by
// at most one.
struct direction_index {
  static constexpr long long vertical = std::numeric_limits<long long>::min();
  std::vector<std::pair<long long, std::size_t>> keyed;
  static long long key_of(double ex, double ez) {
    return ex == 0.0 ? vertical : std::llround(std::atan2(ez, ex) * 1e9);
  }
};

direction_index direction_index_of(const std::vector<edge> &edges) {
  direction_index d;
  d.keyed.reserve(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    d.keyed.emplace_back(direction_index::key_of(edges[i].ex, edges[i].ez), i);
  }
  std::sort(d.keyed.begin(), d.keyed.end());
  return d;
}

// Calls each(i) for every edge i whose key lies within one of that of the
// direction (ex, ez) (the vertical key alone for ex = 0): every edge whose
// cross product with it is exactly 0 among them.
template <class Each>
void near_parallel(const direction_index &d, double ex, double ez, Each &&each) {
  const long long key = direction_index::key_of(ex, ez);
  const long long lo = key == direction_index::vertical ? key : key - 1;
  const long long hi = key == direction_index::vertical ? key : key + 1;
  auto it = std::lower_bound(d.keyed.begin(), d.keyed.end(), std::make_pair(lo, std::size_t{0}));
  for (; it != d.keyed.end() && it->first <= hi; ++it) {
    each(it->second);
  }
}

// An arc's middle direction (mx, mz), the cosine of its half turn less
// 1e-4 (limit), and whether its turn lies within (0, pi] (usable).
struct arc_view {
  bool usable;
  double mx, mz, limit;
};

arc_view view_of(const candidate &c) {
  const double half = 0.5 * (c.a0 - c.a1);
  if (!c.is_arc || !(half > 0.0 && half <= half_pi)) {
    return {false, 0.0, 0.0, 0.0};
  }
  return {true, std::cos(c.a0 - half), std::sin(c.a0 - half), std::cos(half) - 1e-4};
}

// Whether the circle of radius rho round (vx, vz) meets the arc c's circle
// (the same radius) only clearly off the arc, so that every angle
// circle_circle gives lies outside the arc's range: both crossings, from
// the centre at +/- h across the middle of the centres, more than about
// 1e-4 radians beyond the arc's ends (seen from the arc's middle
// direction). A tangent's one angle lies within 2e-6 of both. Never for
// concentric circles or an arc view not usable.
bool off_arc(const candidate &c, const arc_view &v, double rho, double vx, double vz) {
  if (!v.usable) {
    return false;
  }
  const double dx = vx - c.cx;
  const double dz = vz - c.cy;
  const double d2 = dx * dx + dz * dz;
  if (!(d2 > 0.0)) {
    return false;
  }
  const double q = rho * rho - 0.25 * d2;
  const double h = std::sqrt(q > 0.0 ? q : 0.0);
  const double d = std::sqrt(d2);
  for (const double side : {-1.0, 1.0}) {
    const double wx = 0.5 * dx + side * h * (-dz / d);
    const double wz = 0.5 * dz + side * h * (dx / d);
    if (!((wx * v.mx + wz * v.mz) < v.limit * std::sqrt(wx * wx + wz * wz))) {
      return false;
    }
  }
  return true;
}

// The crossings of one candidate c with the boundaries of the edges'
// capsules, gathered into u as parameters on c (an offset edge's t, an
// arc's a0 - angle): the circles round the edges' ends and the edges' lines
// moved by +/- rho. The curves c touches by construction are left out (an
// offset edge's end circles, an arc's neighbouring offset lines): a
// tangent gives a crossing only to the square root of the rounding.
struct split_finder {
  const candidate &c;
  const std::vector<edge> &edges;
  const edge_span &span;
  double rho;
  bool literal;
  arc_view view;
  std::vector<double> &u;

  // The crossings of edge i's capsule with the offset edge c: of its
  // offset lines (lines) and of the circle round its end (end).
  void offset_crossings(std::size_t i, bool lines = true, bool end = true) const {
    const edge &e = edges[i];
    if (lines && i != c.edge_a) {
      for (const double side : {rho, -rho}) {
        line_line(c.ax, c.ay, c.ex, c.ey, e.ax - side * e.ez, e.az + side * e.ex, e.ex, e.ez, e.t0, e.t1, u);
      }
    }
    if (end && i + 1 < edges.size() && i != c.edge_a && i + 1 != c.edge_a) {
      // The circle round the end of edge i (the start of edge i + 1).
      line_circle(c.ax, c.ay, c.ex, c.ey, edges[i + 1].ax, edges[i + 1].az, rho, u);
    }
  }

  // The crossings of edge i's capsule with the arc c: of its offset lines
  // on the side +rho (upper) and -rho (lower) and of the circle round its
  // end, those asked for.
  void arc_crossings(std::size_t i, bool upper, bool lower, bool end) const {
    const edge &e = edges[i];
    few raw;
    if (i != c.edge_a && i != c.edge_b) {
      for (const double side : {rho, -rho}) {
        if (!(side > 0.0 ? upper : lower)) {
          continue;
        }
        const double bx = e.ax - side * e.ez;
        const double by = e.az + side * e.ex;
        raw.clear();
        line_circle(bx, by, e.ex, e.ez, c.cx, c.cy, rho, raw);
        for (const double s : raw) {
          if (s >= e.t0 && s <= e.t1) {
            const double wx = bx + s * e.ex - c.cx, wz = by + s * e.ez - c.cy;
            // A crossing seen from the centre more than about 1e-4 radians
            // beyond the arc's ends (as in off_arc) gives an angle outside
            // its range: not taken.
            if (!literal && view.usable && (wx * view.mx + wz * view.mz) < view.limit * std::sqrt(wx * wx + wz * wz)) {
              continue;
            }
            u.push_back(c.a0 - arc_angle(wx, wz));
          }
        }
      }
    }
    if (end && i + 1 < edges.size()) {
      end_circle_crossings(edges[i + 1].ax, edges[i + 1].az);
    }
  }

  // The crossings of the arc c with the circle of radius rho round the end
  // (vx, vz) of an edge.
  void end_circle_crossings(double vx, double vz) const {
    if (!literal && off_arc(c, view, rho, vx, vz)) {
      return;
    }
    few raw;
    circle_circle(c.cx, c.cy, rho, vx, vz, rho, raw);
    for (const double a : raw) {
      // Unless literal, an angle clearly outside the arc's range [a1, a0]
      // (within [0, pi]) is not taken: arc_angle(cos a, sin a) lies
      // within a few parts in 1e16 of a (of a + 2 pi below -pi / 2, near
      // -pi / 2 or 3 pi / 2 either way, far outside), so its parameter
      // would fall outside the arc's, where no cut is taken.
      if (!literal) {
        const double near_a = a < -half_pi ? a + 2.0 * pi : a;
        if (near_a < c.a1 - arc_end_slack || near_a > c.a0 + arc_end_slack) {
          continue;
        }
      }
      u.push_back(c.a0 - arc_angle(std::cos(a), std::sin(a)));
    }
  }

  // The x_hi and x_lo of the edges never decrease, so the edges whose
  // x_hi lies below a bound are the first ones (their count here) and those
  // whose x_lo lies above a bound the last ones (the first of them here).
  std::size_t first_reaching(double x) const {
    return static_cast<std::size_t>(std::lower_bound(span.x_hi.begin(), span.x_hi.end(), x) - span.x_hi.begin());
  }
  std::size_t first_beyond(double x) const {
    return static_cast<std::size_t>(std::upper_bound(span.x_lo.begin(), span.x_lo.end(), x) - span.x_lo.begin());
  }
};

// The splits of an offset edge (not literal). Its crossings that count lie
// on it, within its reach across x; an edge's offset lines within its
// range and the circle round its end lie within rho of its reach across x.
// An edge farther off than that, with room for rounding, gives only the
// feet of a parallel offset line's ends, which can lie anywhere: those are
// found through directions (direction_index_of(edges)).
void offset_splits(const split_finder &f, const direction_index &directions) {
  const candidate &c = f.c;
  const std::vector<edge> &edges = f.edges;
  const double rho = f.rho;
  const double end0 = c.ax + c.t0 * c.ex, end1 = c.ax + c.t1 * c.ex;
  const double far = rho * (1.0 + reach_room) + reach_room * (std::fabs(c.ax) + rho + 1.0);
  const double c_lo = std::fmin(end0, end1) - far, c_hi = std::fmax(end0, end1) + far;
  const std::size_t from = f.first_reaching(c_lo);
  const std::size_t to = std::max(from, f.first_beyond(c_hi));
  const auto feet = [&](std::size_t i) {
    const edge &e = edges[i];
    if (i != c.edge_a && c.ex * e.ez - c.ey * e.ex == 0.0) {
      for (const double side : {rho, -rho}) {
        line_line(c.ax, c.ay, c.ex, c.ey, e.ax - side * e.ez, e.az + side * e.ex, e.ex, e.ez, e.t0, e.t1, f.u);
      }
    }
  };
  // The feet of the parallel edges before from and from to on (the
  // values, not their order, are what the cuts take).
  near_parallel(directions, c.ex, c.ey, [&](std::size_t i) {
    if (i < from || i >= to) {
      feet(i);
    }
  });
  if (!std::isfinite(c.t0) || !std::isfinite(c.t1)) {
    for (std::size_t i = from; i < to; ++i) {
      f.offset_crossings(i);
    }
    return;
  }
  // An offset segment lies within the disk of radius half its length
  // round its middle m. A crossing that falls within its range lies on
  // it and within rho of edge i (on an offset line within its range)
  // or of its end (on the circle round it): an edge farther than rho
  // plus that radius from m gives no line crossing, an end farther off
  // no circle crossing. Each by a margin for rounding: a crossing of
  // two lines at a sine of 1e-3 or more lies within a few parts in
  // 1e13 of the magnitudes off both; lines nearer parallel are always
  // tried (their crossings can lie anywhere).
  const double mid = 0.5 * (c.t0 + c.t1), half = 0.5 * (c.t1 - c.t0);
  const double mx = c.ax + mid * c.ex, mz = c.ay + mid * c.ey;
  const double clear = rho + half + reach_room * (rho + half + 1.0) + rounding_slack * f.span.size, clear2 = clear * clear;
  for (std::size_t i = from; i < to; ++i) {
    const edge &e = edges[i];
    bool lines = true;
    if (std::fabs(c.ex * e.ez - c.ey * e.ex) >= 1e-3) {
      double dx = 0.0, dz = 0.0;
      edge_offset(e, mx, mz, dx, dz);
      lines = !(dx * dx + dz * dz > clear2);
    }
    bool end = true;
    if (i + 1 < edges.size()) {
      const double vx = edges[i + 1].ax - mx, vz = edges[i + 1].az - mz;
      end = !(vx * vx + vz * vz > clear2);
    }
    f.offset_crossings(i, lines, end);
  }
}

// The edges from..to - 1 an arc's crossings are sought among. An arc's
// circle meets nothing of an edge (its offset lines within its range, the
// circle round its end) farther across x than 2 rho from the arc's
// centre, with room for rounding and the tangents let in. Unless literal,
// tighter: a crossing that falls within the arc's range lies on the arc,
// whose x runs between those of its ends (cx - rho ez of the edges either
// side, the arc lying within [0, pi]), and within rho of the edge's reach
// across x: an offset line within its range is rho from the edge, the
// circle round its end rho from the end. An edge farther off than that
// gives no angle within the range. The margin covers the rounding of the
// ends and of the crossings, the tangents let in among them (within about
// 3e-6 rho of the circles).
void arc_reach(const split_finder &f, std::size_t &from, std::size_t &to) {
  const candidate &c = f.c;
  const double rho = f.rho;
  const double reach = 2.0 * rho * (1.0 + reach_room) + rounding_slack * (std::fabs(c.cx) + 1.0);
  from = f.first_reaching(c.cx - reach);
  to = f.first_beyond(c.cx + reach);
  if (!f.literal) {
    const double ea = -f.edges[c.edge_a].ez, eb = -f.edges[c.edge_b].ez;
    const double margin = rho + 1e-4 * (rho + std::fabs(c.cx) + std::fabs(c.cy) + 1.0) + rounding_slack * f.span.size;
    from = std::max(from, f.first_reaching(c.cx + rho * std::fmin(ea, eb) - margin));
    to = std::min(to, f.first_beyond(c.cx + rho * std::fmax(ea, eb) + margin));
  }
}

// The splits of an arc of at most pi (not literal) from the edges
// from..to - 1. The arc lies within the disk on its chord (centre m the
// chord's middle, radius h half the chord). Every crossing that falls
// within its range lies on the arc and rho from edge i: on an offset
// line within its range, rho from the edge and rho across its line on
// that side; on the circle round its end, rho from the end. So an edge
// farther than rho + h from m gives none, an offset line farther than
// h across from m none, the circle round the end none when m is not
// within h of rho from the end: each by the margin for rounding (of
// the magnitudes of the arc and of the profile) and for the tangents
// let in (within about 3e-6 rho of the circles).
void arc_splits_by_chord(const split_finder &f, std::size_t from, std::size_t to) {
  const candidate &c = f.c;
  const std::vector<edge> &edges = f.edges;
  const double rho = f.rho;
  const edge &fa = edges[c.edge_a], &fb = edges[c.edge_b];
  const double mx = c.cx + 0.5 * rho * (-fa.ez - fb.ez), mz = c.cy + 0.5 * rho * (fa.ex + fb.ex);
  const double h = 0.5 * rho * std::hypot(fb.ez - fa.ez, fa.ex - fb.ex);
  const double margin = 1e-4 * (rho + std::fabs(c.cx) + std::fabs(c.cy) + 1.0) + rounding_slack * f.span.size;
  const double clear = rho + h + margin, clear2 = clear * clear;
  const double near = rho - h - margin, near2 = near > 0.0 ? near * near : -1.0;
  for (std::size_t i = from; i < to; ++i) {
    const edge &e = edges[i];
    double dx = 0.0, dz = 0.0;
    edge_offset(e, mx, mz, dx, dz);
    if (dx * dx + dz * dz > clear2) {
      continue;
    }
    const double across = (mz - e.az) * e.ex - (mx - e.ax) * e.ez;
    bool end = i + 1 < edges.size();
    if (end) {
      const double vx = edges[i + 1].ax - mx, vz = edges[i + 1].az - mz;
      const double v2 = vx * vx + vz * vz;
      end = !(v2 > clear2 || v2 < near2);
    }
    // Each part passed over only when found clear (a NaN tries it).
    f.arc_crossings(i, !(std::fabs(across - rho) > h + margin), !(std::fabs(across + rho) > h + margin), end);
  }
}

// The splits of candidate c into u (emptied first, kept from one
// candidate to the next): every edge within reach tried in full when
// literal, else the edges found able to give a crossing within c's range.
void splits_of(const candidate &c, const std::vector<edge> &edges, const edge_span &span,
               const direction_index &directions, double rho, bool literal, std::vector<double> &u) {
  u.clear();
  const split_finder f{c, edges, span, rho, literal, view_of(c), u};
  std::size_t from = 0, to = edges.size();
  if (c.is_arc) {
    arc_reach(f, from, to);
    if (!literal && f.view.usable) {
      arc_splits_by_chord(f, from, to);
      return;
    }
  } else if (!literal) {
    offset_splits(f, directions);
    return;
  }
  for (std::size_t i = from; i < to; ++i) {
    if (c.is_arc) {
      f.arc_crossings(i, true, true, true);
    } else {
      f.offset_crossings(i);
    }
  }
}

// Whether the points (x[m], y[m]), m < points, all lie closer than deep
// (m, deep < rho) to one edge other than first..last (edge_closer, which
// settles most by the squares of the offsets). Only an edge whose reach
// across x comes within rho of every point is tried (deep < rho), and an
// edge lying wholly more than deep (with room for rounding) below the
// highest point or above the lowest is farther than deep from one of them.
bool held_by_one(const std::vector<edge> &edges, const edge_span &span, const double *x, const double *y,
                 std::size_t points, std::size_t first, std::size_t last, double rho, double deep) {
  double lo = x[0], hi = x[0], top = y[0], bottom = y[0];
  for (std::size_t m = 1; m < points; ++m) {
    lo = std::fmin(lo, x[m]);
    hi = std::fmax(hi, x[m]);
    top = std::fmax(top, y[m]);
    bottom = std::fmin(bottom, y[m]);
  }
  const square_bounds deep_squares = squares_of(deep);
  const double far = deep * (1.0 + rounding_slack) + length_slack;
  return any_outward_reaching(span, hi - rho, lo + rho, first, last, [&](std::size_t i) {
    if (span.z_hi[i] < top - far || span.z_lo[i] > bottom + far) {
      return false;
    }
    for (std::size_t m = 0; m < points; ++m) {
      if (!edge_closer(edges[i], x[m], y[m], deep, deep_squares)) {
        return false;
      }
    }
    return true;
  });
}

// The depth (m) a part of a candidate must lie inside another edge's
// capsule to be found hidden: rho - tie less 1e-9 of the magnitudes of rho
// and of the part's points (the greatest |x| or |y|, big), room for the
// rounding of the points and of the stretches' middles surface_of tests.
double hidden_depth(double rho, double tie, const double *x, const double *y, std::size_t points) {
  double big = 0.0;
  for (std::size_t m = 0; m < points; ++m) {
    big = std::fmax(big, std::fmax(std::fabs(x[m]), std::fabs(y[m])));
  }
  return rho - tie - rounding_slack * (rho + big + 1.0);
}

// Whether candidate c lies wholly inside the capsule of one edge other
// than its own, deeper than rounding can explain, so that every stretch of
// it is inside another capsule and it gives no piece. The capsule (the
// points within rho - tie of the edge, less a margin of 1e-9 of the
// magnitudes) is convex: an offset segment lies in it when both its ends
// do, an arc of at most about 115 degrees when its ends and the meeting
// point of its end tangents do (the arc lies within their triangle). Rays
// are never found inside.
bool hidden_whole(const candidate &c, const std::vector<edge> &edges, const edge_span &span, double rho,
                  double tie) {
  std::array<double, 3> x{}, y{};
  std::size_t points = 2;
  if (c.is_arc) {
    const double turn = c.a0 - c.a1;
    if (!(turn > 0.0 && turn < 2.0)) {
      return false;
    }
    // The ends from the edges' unit normals na, nb (the directions of a0
    // and a1 to the rounding), the tangents' meeting point at
    // rho (na + nb) / (1 + na . nb) from the centre (the cosine of the
    // turn above -0.42): within a few parts in 1e16 of the magnitudes of
    // point_at's, far inside the margin below.
    const edge &fa = edges[c.edge_a], &fb = edges[c.edge_b];
    const double ax = -fa.ez, az = fa.ex, bx = -fb.ez, bz = fb.ex;
    x[0] = c.cx + rho * ax;
    y[0] = c.cy + rho * az;
    x[1] = c.cx + rho * bx;
    y[1] = c.cy + rho * bz;
    const double out = rho / (1.0 + ax * bx + az * bz);
    x[2] = c.cx + out * (ax + bx);
    y[2] = c.cy + out * (az + bz);
    points = 3;
  } else {
    if (!std::isfinite(c.t0) || !std::isfinite(c.t1)) {
      return false;
    }
    point_at(c, rho, c.t0, x[0], y[0]);
    point_at(c, rho, c.t1, x[1], y[1]);
  }
  const double deep = hidden_depth(rho, tie, x.data(), y.data(), points);
  return held_by_one(edges, span, x.data(), y.data(), points, c.edge_a, c.edge_b, rho, deep);
}

// Whether the part of candidate c from parameter u0 to u1 (u0 < u1, within
// its range) lies wholly inside the capsule of one edge other than its own,
// as hidden_whole: an offset segment's part by its ends (point_at), an
// arc's part, the angles from a0 - u1 to a0 - u0 (as point_at rounds them:
// every angle point_at gives between the part's ends lies between these),
// by its ends and its end tangents' meeting point, rho / cos(half) from the
// centre along the middle angle (half the part's turn, at most 1 radian
// here). A part whose numbers are not finite is not found inside.
bool part_hidden(const candidate &c, const std::vector<edge> &edges, const edge_span &span, double rho,
                 double tie, double u0, double u1) {
  std::array<double, 3> x{}, y{};
  std::size_t points = 2;
  if (c.is_arc) {
    const double b0 = c.a0 - u0, b1 = c.a0 - u1;
    const double half = 0.5 * (b0 - b1);
    if (!(half > 0.0 && half <= 1.0)) {
      return false;
    }
    x[0] = c.cx + rho * std::cos(b0);
    y[0] = c.cy + rho * std::sin(b0);
    x[1] = c.cx + rho * std::cos(b1);
    y[1] = c.cy + rho * std::sin(b1);
    const double out = rho / std::cos(half), middle = b1 + half;
    x[2] = c.cx + out * std::cos(middle);
    y[2] = c.cy + out * std::sin(middle);
    points = 3;
  } else {
    point_at(c, rho, u0, x[0], y[0]);
    point_at(c, rho, u1, x[1], y[1]);
  }
  for (std::size_t m = 0; m < points; ++m) {
    if (!std::isfinite(x[m]) || !std::isfinite(y[m])) {
      return false;
    }
  }
  const double deep = hidden_depth(rho, tie, x.data(), y.data(), points);
  return held_by_one(edges, span, x.data(), y.data(), points, c.edge_a, c.edge_b, rho, deep);
}

// Whether the part of c from u0 to u1 is covered by parts each inside one
// other edge's capsule: the part itself, else its two halves, each in
// turn, halving at most levels more times; false at the first part of the
// last level found not inside.
bool parts_hidden(const candidate &c, const std::vector<edge> &edges, const edge_span &span, double rho,
                  double tie, double u0, double u1, int levels) {
  if (part_hidden(c, edges, span, rho, tie, u0, u1)) {
    return true;
  }
  if (levels == 0) {
    return false;
  }
  const double mid = 0.5 * (u0 + u1);
  if (!(mid > u0 && mid < u1)) {
    return false;
  }
  return parts_hidden(c, edges, span, rho, tie, u0, mid, levels - 1) &&
         parts_hidden(c, edges, span, rho, tie, mid, u1, levels - 1);
}

// Whether every point of candidate c lies inside the capsule of some edge
// other than its own, deeper than rounding can explain: inside one
// (hidden_whole), or covered by parts (halves, quarters, ... down to a
// sixteenth of its range, arcs first cut in parts of at most 2 radians)
// each inside one, the capsules of several edges together hiding it.
// Every stretch surface_of would test then has its middle (a point between
// two cuts, point_at's rounding within the part's bounds) inside one
// capsule by more than the rounding of that test, so c gives no piece.
// Rays are never found inside.
// The least count of edges whose reach across x comes within rho of a
// candidate for its parts to be searched (a profile of fewer points never
// has them searched).
constexpr std::ptrdiff_t within_for_parts = 64;

bool hidden(const candidate &c, const std::vector<edge> &edges, const edge_span &span, double rho, double tie) {
  if (hidden_whole(c, edges, span, rho, tie)) {
    return true;
  }
  const double hi = c.is_arc ? c.a0 - c.a1 : c.t1;
  const double lo = c.is_arc ? 0.0 : c.t0;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
    return false;
  }
  // The search of parts pays where many edges lie within reach (a dense
  // profile's small corners, each under its neighbours' capsules); over a
  // few edges it costs more than the full build it spares (counted in
  // instructions over the benchmark's profiles). Giving up is always safe:
  // the full build decides.
  const double at = c.is_arc ? c.cx : c.ax + 0.5 * (lo + hi) * c.ex;
  const auto beyond = std::upper_bound(span.x_lo.begin(), span.x_lo.end(), at + rho) - span.x_lo.begin();
  const auto before = std::lower_bound(span.x_hi.begin(), span.x_hi.end(), at - rho) - span.x_hi.begin();
  if (!(beyond - before >= within_for_parts)) {
    return false;
  }
  // Parts can cover c only if its middle point lies inside a capsule: a
  // candidate showing there (most of those not inside one) is given up on
  // after one look, not after a search of its parts.
  double px = 0.0, py = 0.0;
  point_at(c, rho, 0.5 * (lo + hi), px, py);
  if (!(std::isfinite(px) && std::isfinite(py)) ||
      !held_by_one(edges, span, &px, &py, 1, c.edge_a, c.edge_b, rho, hidden_depth(rho, tie, &px, &py, 1))) {
    return false;
  }
  constexpr int levels = 4;
  if (c.is_arc && hi > 2.0) {
    const double mid = 0.5 * hi;
    return parts_hidden(c, edges, span, rho, tie, 0.0, mid, levels - 1) &&
           parts_hidden(c, edges, span, rho, tie, mid, hi, levels - 1);
  }
  // The whole was tried: its halves next.
  const double mid = 0.5 * (lo + hi);
  if (!(mid > lo && mid < hi)) {
    return false;
  }
  return parts_hidden(c, edges, span, rho, tie, lo, mid, levels - 1) &&
         parts_hidden(c, edges, span, rho, tie, mid, hi, levels - 1);
}

// What a surface's build takes from its profile alone, whatever rho: the
// edges, their reach, the index by direction and the candidates' shapes;
// with the buffers of the splits and cuts. Kept per thread for the last
// profile built (a study's currents build theirs over one profile), known
// again by the bits of its x and z.
struct profile_work {
  std::vector<double> x, z;
  std::vector<edge> edges;
  edge_span span;
  direction_index directions;
  std::vector<candidate> candidates;
  std::vector<double> splits, cuts;
};

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The most points of a profile whose work is kept: about 320 bytes a
// point stay with each thread that built a surface (some 1.3 MB at most),
// and over more points the work that does not depend on rho is a small
// part of a build.
constexpr std::size_t kept_points = 4096;

// The work of a build over profile p: the literal form's, and any over
// more than kept_points points, made anew in fresh (the literal form's
// with no index by direction); the other's kept per thread, made anew
// only for a profile other than the last one built.
profile_work &work_for(const ground_profile &p, bool literal, profile_work &fresh) {
  thread_local profile_work kept;
  const bool keep = !literal && p.x.size() <= kept_points;
  profile_work &w = keep ? kept : fresh;
  if (!keep || !same_bits(w.x, p.x) || !same_bits(w.z, p.z)) {
    // Forgotten first: a build stopped by a throw leaves nothing kept.
    w.x.clear();
    w.z.clear();
    w.edges = edges_of(p);
    w.span = span_of(w.edges);
    w.directions = literal ? direction_index{} : direction_index_of(w.edges);
    w.candidates = candidate_shapes(w.edges);
    if (keep) {
      w.x = p.x;
      w.z = p.z;
    }
  }
  return w;
}

std::vector<surface_piece> surface_of(const ground_profile &p, double rho, bool literal,
                                      const std::atomic<bool> *stop);

}  // namespace

std::vector<surface_piece> capture_surface(const ground_profile &p, double rho, const std::atomic<bool> *stop) {
  return surface_of(p, rho, false, stop);
}

std::vector<surface_piece> capture_surface_literal(const ground_profile &p, double rho) {
  return surface_of(p, rho, true, nullptr);
}

namespace {

std::vector<surface_piece> surface_of(const ground_profile &p, double rho, bool literal,
                                      const std::atomic<bool> *stop) {
  std::vector<surface_piece> out;
  if (!(rho > 0.0) || !std::isfinite(rho) || !profile_fault(p).empty()) {
    return out;
  }
  profile_work fresh;
  profile_work &w = work_for(p, literal, fresh);
  offsets_at(w.candidates, w.edges, rho);
  const std::vector<edge> &edges = w.edges;
  const edge_span &span = w.span;
  const direction_index &directions = w.directions;
  const double tie = fine_rounding_slack * (rho + 1.0);
  const double step = rounding_slack * (rho + 1.0);
  std::vector<double> &splits = w.splits, &cuts = w.cuts;
  for (const candidate &c : w.candidates) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      return out;
    }
    if (!literal && hidden(c, edges, span, rho, tie)) {
      continue;
    }
    const double lo = c.is_arc ? 0.0 : c.t0;
    const double hi = c.is_arc ? c.a0 - c.a1 : c.t1;
    cuts.assign(1, lo);
    splits_of(c, edges, span, directions, rho, literal, splits);
    for (const double u : splits) {
      if (u > lo && u < hi) {
        cuts.push_back(u);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(hi);
    // Each stretch between two cuts is wholly inside or wholly outside the
    // other capsules (and wholly above or under the ground): tested at its
    // middle (on a ray's infinite stretch, rho + 1 m from its last cut).
    double kept_from = 0.0;
    bool keeping = false;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const double a = cuts[k];
      const double b = cuts[k + 1];
      const double mid = a == -inf ? b - (rho + 1.0) : (b == inf ? a + rho + 1.0 : 0.5 * (a + b));
      double x = 0.0;
      double y = 0.0;
      point_at(c, rho, mid, x, y);
      // A boundary point has free space beyond it: a step of `step` along
      // the piece's outward normal leaves every capsule (it does not on the
      // line where the offsets of two opposite walls exactly 2 rho apart
      // meet). An offset of a face turned back on itself (a vertical face
      // going down, then up at the same x) can lie under the ground beside
      // it.
      const double nx = c.is_arc ? (x - c.cx) / rho : -c.ey;
      const double ny = c.is_arc ? (y - c.cy) / rho : c.ex;
      // Unless literal, the stepped point is tried only when an edge comes
      // within twice the step (and the rounding of the points) of rho + tie
      // from the point: else it lies outside every other capsule too.
      const double spare = 2.0 * step + fine_rounding_slack * (std::fabs(x) + std::fabs(y) + 1.0);
      bool close = false;
      const bool outside =
          !inside_other(edges, span, x, y, c.edge_a, c.edge_b, rho, tie, literal, literal ? nullptr : &close,
                        literal ? 0.0 : spare) &&
          ((!literal && !close) ||
           !inside_other(edges, span, x + step * nx, y + step * ny, c.edge_a, c.edge_b, rho, tie, literal)) &&
          !(y < ground_low(edges, literal ? nullptr : &span, x));
      if (outside && !keeping) {
        kept_from = a;
        keeping = true;
      }
      const bool last = k + 2 == cuts.size();
      if (keeping && (!outside || last)) {
        const double until = outside ? b : a;
        keeping = false;
        if (!(until > kept_from)) {
          continue;
        }
        surface_piece s{};
        if (c.is_arc) {
          s.kind = piece_kind::arc;
          s.cx = c.cx;
          s.cy = c.cy;
          s.r = rho;
          s.a0 = c.a0 - kept_from;
          s.a1 = c.a0 - until;
          point_at(c, rho, kept_from, s.x0, s.y0);
          point_at(c, rho, until, s.x1, s.y1);
        } else {
          s.kind = c.t0 == -inf ? piece_kind::left_ray
                                : (c.t1 == inf ? piece_kind::right_ray : piece_kind::segment);
          if (s.kind == piece_kind::left_ray && kept_from == -inf) {
            s.x0 = -inf;
            s.y0 = c.ay;
          } else {
            point_at(c, rho, kept_from, s.x0, s.y0);
          }
          if (until == inf) {
            s.x1 = inf;
            s.y1 = c.ay;
          } else {
            point_at(c, rho, until, s.x1, s.y1);
          }
          // A ray cut at its far end keeps only a finite stretch: a segment.
          if ((s.kind == piece_kind::left_ray && kept_from != -inf) ||
              (s.kind == piece_kind::right_ray && until != inf)) {
            s.kind = piece_kind::segment;
          }
        }
        out.push_back(s);
      }
    }
  }
  return out;
}

// Whether piece s lies wholly outside the circle of centre (cx, cy) and
// radius r (m), or wholly inside it, clear of it by a margin, so that no
// crossing is found on it. Its box: a segment's ends; a ray's finite end
// and its level out to infinity; an arc's ends and the top of its circle
// (its x runs between those of its ends and its lowest point is an end,
// its angles lying within [0, pi]). A crossing found lies within a few
// parts in 1e16 of the magnitudes (m) of the piece and the circle off
// both, or, near a tangent let in, within about 2e-6 of them; the margin
// is 1e-4 of them. A piece of a non-finite field or an arc outside
// [0, pi] is never clear.
bool clear_of(const surface_piece &s, double cx, double cy, double r) {
  double x_lo = 0.0, x_hi = 0.0, y_lo = 0.0, y_hi = 0.0, size = 0.0;
  switch (s.kind) {
    case piece_kind::left_ray:
      x_lo = -inf;
      x_hi = s.x1;
      y_lo = y_hi = s.y1;
      size = std::fabs(s.x1) + std::fabs(s.y1);
      break;
    case piece_kind::right_ray:
      x_lo = s.x0;
      x_hi = inf;
      y_lo = y_hi = s.y0;
      size = std::fabs(s.x0) + std::fabs(s.y0);
      break;
    case piece_kind::segment:
      x_lo = std::min(s.x0, s.x1);
      x_hi = std::max(s.x0, s.x1);
      y_lo = std::min(s.y0, s.y1);
      y_hi = std::max(s.y0, s.y1);
      size = std::fabs(s.x0) + std::fabs(s.y0) + std::fabs(s.x1) + std::fabs(s.y1);
      break;
    case piece_kind::arc:
      if (!(s.a1 >= 0.0 && s.a0 <= pi)) {
        return false;
      }
      x_lo = std::min(s.x0, s.x1);
      x_hi = std::max(s.x0, s.x1);
      y_lo = std::min(s.y0, s.y1);
      y_hi = s.cy + s.r;
      size = std::fabs(s.cx) + std::fabs(s.cy) + s.r + std::fabs(s.x0) + std::fabs(s.y0) + std::fabs(s.x1) +
             std::fabs(s.y1);
      break;
  }
  const double margin = 1e-4 * (size + std::fabs(cx) + std::fabs(cy) + r);
  // A NaN among the fields used makes the margin NaN: then never clear,
  // and the box below (std::min and std::max) has no NaN.
  if (!std::isfinite(margin)) {
    return false;
  }
  // The gaps from the centre to the box across x and y.
  const double gx = std::max(std::max(x_lo - cx, cx - x_hi), 0.0);
  const double gy = std::max(std::max(y_lo - cy, cy - y_hi), 0.0);
  if (gx > r + margin || gy > r + margin) {
    return true;
  }
  // The box's farthest corner from the centre (none for a ray).
  const double fx = std::max(std::fabs(x_lo - cx), std::fabs(x_hi - cx));
  const double fy = std::max(std::fabs(y_lo - cy), std::fabs(y_hi - cy));
  const double inner = r - margin;
  return inner > 0.0 && fx * fx + fy * fy < inner * inner;
}

}  // namespace

std::vector<surface_crossing> circle_surface_crossings(const std::vector<surface_piece> &surface,
                                                       double cx, double cy, double r) {
  std::vector<surface_crossing> out;
  if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(cx) || !std::isfinite(cy)) {
    return out;
  }
  few raw;
  // Room for a few crossings taken at the first.
  const auto add = [&out](const surface_crossing &x) {
    if (out.empty()) {
      out.reserve(4);
    }
    out.push_back(x);
  };
  for (std::size_t i = 0; i < surface.size(); ++i) {
    const surface_piece &s = surface[i];
    if (clear_of(s, cx, cy, r)) {
      continue;
    }
    raw.clear();
    if (s.kind == piece_kind::arc) {
      circle_circle(s.cx, s.cy, s.r, cx, cy, r, raw);
      for (const double a : raw) {
        const double on_arc = arc_angle(std::cos(a), std::sin(a));
        // The arc owns its start angle a0, not its end a1.
        if (on_arc <= s.a0 && on_arc > s.a1) {
          const double x = s.cx + s.r * std::cos(on_arc);
          const double y = s.cy + s.r * std::sin(on_arc);
          add({x, y, std::atan2(y - cy, x - cx), i});
        }
      }
      continue;
    }
    // A level ray, or a segment from (x0, y0) to (x1, y1): t from the start
    // (the finite end of a left ray) along the unit direction.
    double ax = s.x0;
    double ay = s.y0;
    double ex = 1.0;
    double ey = 0.0;
    double t0 = 0.0;
    double t1 = inf;
    if (s.kind == piece_kind::left_ray) {
      ax = s.x1;
      ay = s.y1;
      t0 = -inf;
      t1 = 0.0;
    } else if (s.kind == piece_kind::segment) {
      const double dx = s.x1 - s.x0;
      const double dy = s.y1 - s.y0;
      t1 = std::sqrt(dx * dx + dy * dy);
      ex = dx / t1;
      ey = dy / t1;
    }
    line_circle(ax, ay, ex, ey, cx, cy, r, raw);
    for (const double t : raw) {
      const bool owned = s.kind == piece_kind::right_ray ? t >= t0 : (t >= t0 && t < t1);
      if (owned) {
        const double x = ax + t * ex;
        const double y = ay + t * ey;
        add({x, y, std::atan2(y - cy, x - cx), i});
      }
    }
  }
  std::sort(out.begin(), out.end(),
            [](const surface_crossing &a, const surface_crossing &b) { return a.angle < b.angle; });
  return out;
}

}  // namespace egm
