// The ground as a profile: a polyline of points (x_i, z_i) (m), at least
// two, x never decreasing (a repeated x is a vertical face), level beyond
// its ends (a horizontal ray to -infinity at z_0, one to +infinity at the
// last z). The ground captures a stroke whose leader comes within the
// ground striking distance rho (m) of the profile; the points within rho
// make the capture region, and the part of its boundary a descending
// leader can meet is the capture surface: offset segments (a segment moved
// by rho along its upward normal), arcs of radius rho round the convex
// corners, and the two offset rays.
//
// Stroke lines are those of circle_line_crossing.h: angle theta (radians,
// 0 < theta < pi), ground position g (m), the points
// (g + y cos(theta) / sin(theta), y), descended from y = +infinity. The
// routines here take cos / sin, not circle_line_crossing's 1 / tan; the two
// can differ in the last bit.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "numeric/constants.h"

namespace egm {

struct ground_profile {
  std::vector<double> x;  // m, never decreasing
  std::vector<double> z;  // m, one height per x
};

// "" for a usable profile, else a short reason naming the first fault
// found (points counted from 1): rows of different lengths, fewer than two
// points, a non-finite x or z at point k, x decreasing at point k.
std::string profile_fault(const ground_profile &p);

// The Euclidean distance (m) from (x, y) to the profile, end rays included.
// NaN in x, y or the profile gives NaN; the profile must otherwise pass
// profile_fault (fewer than two points gives NaN).
double profile_distance(const ground_profile &p, double x, double y);

// The height (m) of the profile at x: linear between the points, level
// beyond the ends; on a vertical face at x, its top. NaN for NaN x or a
// profile of fewer than two points.
double profile_height(const ground_profile &p, double x);

// The height y (m) of the highest point of the stroke line (theta, g)
// within rho of the profile: where the descending stroke enters the
// ground's capture region. Worked exactly from the pieces of the region
// (each vertex's disk, each sloping or vertical segment's strip of half
// width rho, each level run of the profile with its rays as one strip),
// highest candidate kept, a piece skipped when its top (highest z + rho)
// cannot beat the best so far or the line passes farther than rho from
// it; a point on a piece's boundary (a tangent) counts as inside. A level profile at height z gives z + rho to the bit for
// every line, so a level profile at 0 gives rho. The line always meets
// the profile, so there is no miss. NaN (or infinite) theta, g or rho,
// theta outside (0, pi), a negative rho or a profile that profile_fault
// refuses give NaN.
double ground_entry_height(const ground_profile &p, double rho, double theta, double g);

enum class piece_kind { left_ray, segment, arc, right_ray };

// One piece of the capture surface, from its start (x0, y0) to its end
// (x1, y1) (m) in order along the surface (left to right). A left ray
// starts at x0 = -infinity and a right ray ends at x1 = +infinity, both
// level. An arc is on the circle of centre (cx, cy) and radius r = rho,
// turned clockwise from angle a0 to angle a1 (radians, 0 <= a1 < a0 <= pi,
// measured from the positive x direction); cx, cy, r, a0, a1 are 0 for the
// other kinds.
struct surface_piece {
  piece_kind kind;
  double x0, y0, x1, y1;
  double cx, cy, r, a0, a1;
};

// The capture surface of the profile at distance rho (m): the pieces of
// the region's boundary that a leader coming down from above can meet, in
// order along the surface, each end of a piece the start of the next.
// Offset segments and arcs hidden inside another piece's capsule (the
// inner sides of a valley) are cut off or left out; a vertical face gives
// a vertical offset segment. Where the offsets of two faces coincide (a
// vertical face turned back on itself and up again) the earlier face's
// piece keeps the shared part; where the offsets of two opposite walls
// exactly 2 rho apart meet, inside the region, both are left out, and so
// is an offset lying under the ground beside it (a slot of no width).
// Crossings within about 1e-12 (relative) of a tangent are taken as the
// tangent. Zero-length pieces are left out. rho <= 0 or non-finite, or a
// profile that profile_fault refuses, gives no pieces. When stop is given
// and becomes true, the pieces found so far are returned (a part of the
// surface, to be discarded): it is read before every candidate piece, so a
// dense profile's surface stops within a few milliseconds.
std::vector<surface_piece> capture_surface(const ground_profile &p, double rho,
                                           const std::atomic<bool> *stop = nullptr);

// The same with every candidate piece cut and tested in full, none left
// out early for lying deep inside other edges' capsules (inside one, or
// in parts each inside one): the form capture_surface is held to, to the
// bit.
std::vector<surface_piece> capture_surface_literal(const ground_profile &p, double rho);

// A point where a circle crosses the capture surface: position (m), its
// angle on the circle (radians, -pi < angle <= pi, from the positive x
// direction about the centre) and the index of the piece crossed.
struct surface_crossing {
  double x, y;
  double angle;
  std::size_t piece;
};

// The points where the circle of centre (cx, cy) and radius r (m) crosses
// the pieces of a capture surface (arc with segment, arc with arc, arc
// with ray), in increasing angle. A piece owns its start and not its end
// (a ray to +infinity owns both), so a crossing at a junction of two
// pieces is reported once; a tangent point (or a crossing within about
// 1e-12, relative, of one) is reported once. A non-finite centre or radius,
// or r <= 0, gives none. A piece whose ends (an arc's with the top of its
// circle) bound a box clear of the circle, outside or inside it by 1e-4 of
// the magnitudes, is passed over: the pieces' ends must be theirs, as
// capture_surface gives them.
std::vector<surface_crossing> circle_surface_crossings(const std::vector<surface_piece> &surface,
                                                       double cx, double cy, double r);

}  // namespace egm
