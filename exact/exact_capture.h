// The exact exposure construction for one current and one stroke angle: each
// conductor's capture set on the ground line as intervals, without stroke
// lines.
//
// A stroke line at angle theta (radians, 0 < theta < pi, turned frame) is
// given by its ground position g; it meets circle k, centre (cx, cy),
// radius r, when |d| <= r, d = (g - c_k) sin(theta), c_k = cx - cy cot(theta),
// and its upper crossing is at height
//     e_k(g) = cy - cos(theta) d + sin(theta) sqrt(r^2 - d^2).
// The line goes to the conductor of the highest upper crossing (the lower-
// numbered of equals), when that height reaches the ground striking
// distance; otherwise to the ground. As g runs along the ground line the
// winner changes only at an event: a tangency (the ends of a circle's reach,
// g = c_k -+ r / sin(theta)), an upper arc crossing the ground distance (the
// projection along theta of a point where a circle meets the line at that
// height), or two upper arcs crossing (the projection of an intersection
// point of two circles). An event at a point clearly inside another circle
// (deeper than rounding can explain) changes no winner, since every line
// through it meets that circle above it, and is left out; so is a reach
// end whose tangent point lies below the ground distance. Between
// neighbouring events the winner is decided once, at the middle, and
// neighbouring pieces of one winner are merged; a width is the sum of its
// merged intervals. O(N^2) events per current and angle; no stroke line is
// traced.
//
// Circles with a NaN coordinate or radius take nothing; a circle whose top
// cy + r is below the ground distance can never take a stroke and is left
// out. Coincident circles: the lower-numbered one takes the strokes.
#pragma once

#include <array>
#include <vector>

#include "exact/surface_index.h"
#include "geometry/circle_set.h"
#include "geometry/ground_profile.h"
#include "geometry/tower_ground.h"

namespace egm {

struct capture_interval {
  double from, to;  // ground positions, m, from < to
  int conductor;    // 1-based, as the sweep numbers them
};

struct exact_capture {
  std::vector<capture_interval> intervals;  // sorted, the pieces of one winner merged
  std::vector<double> width;                // per conductor, m along the ground line
  double reach_from, reach_to;              // the reach of every circle that can capture, m
};

exact_capture exact_capture_of(const circle_set &circles, double theta, double ground);

// What the construction needs at every angle, found once for the circles
// and the ground distance: the circles that can capture, and the points the
// events of every angle are projections of (where two circles meet at or
// above the ground distance, where a circle meets the line at that height),
// less those clearly inside another circle, where no winner can change.
struct exact_points {
  std::vector<double> x, y;         // event points, m
  std::vector<int> circles;         // the circles that can capture, by number
  std::vector<int> widest_first;    // the same, widest first
  std::vector<double> inner_square; // per circle of widest_first: (r - rounding)^2, m^2, or -1
  std::vector<std::size_t> top_first; // places in circles, highest top cy + r first (the earlier of equals)
};
exact_points exact_points_of(const circle_set &circles, double ground);

// The events of the construction at angle theta (ground positions, m),
// sorted, without repeats: every place where the winner of the ground line
// can change.
void exact_events(const circle_set &circles, double theta, double ground, const exact_points &points,
                  std::vector<double> &events);

// The construction at angle theta from points found once for the circles
// and the ground distance; the second form fills out, reusing its storage.
exact_capture exact_capture_of(const circle_set &circles, double theta, double ground,
                               const exact_points &points);
void exact_capture_of(const circle_set &circles, double theta, double ground,
                      const exact_points &points, exact_capture &out);

// The construction for the stroke lines along the ground line (theta within
// parallel_angle of 0 or pi, turned frame, geometry/constants.h): they never
// meet it, and are named by their height h above it (m, across the lines),
// so that intervals and widths are heights. A line at h comes from far
// upstream, from x = -inf when from_left (theta near pi: the strokes travel
// towards +x), from x = +inf otherwise, and goes to the circle it meets
// first: the least of cx - sqrt(r^2 - (h - cy)^2) from the left, the
// greatest of cx + sqrt(r^2 - (h - cy)^2) from the right (the lower-numbered
// of equals; a tangent line, |h - cy| = r, meets the circle), when h reaches
// the ground striking distance; below it the line runs within that distance
// of the ground all the way and goes to the ground, and a line meeting no
// circle misses (its stroke goes to the ground far away): neither counts for
// a conductor. This is the limit of exact_capture_of as theta approaches the
// ground line from above, the lines' ground positions growing without bound.
// The winner changes only at the ground distance, a circle's top or bottom
// cy -+ r, or the height of a point where two circles meet (every such point
// at or above the ground distance is among points, less those clearly inside
// another circle, which any line through them meets further upstream);
// between neighbouring events the winner is decided once, at the middle.
// reach_from and reach_to are the lowest and highest heights any circle that
// can capture spans. Circles that cannot capture (points.circles) take
// nothing.
void exact_capture_along(const circle_set &circles, bool from_left, double ground, const exact_points &points,
                         exact_capture &out);

// The angle-free points of the profile's events for the circles that can
// capture (points found for the same circles): crossings with the surface
// and the surface's corners, m; and the surface's index.
// And, per circle of points.circles (by place), the arcs of its circle
// lying inside other circles that can capture by at least depth (m): a
// line meeting it where such an arc faces the strokes (its upper crossing)
// meets that other circle higher up, so the circle wins no line at an
// angle whose whole upper half is covered (see exact_capture.cpp).
struct exact_surface_points {
  std::vector<double> x, y;
  surface_index index;
  std::vector<std::vector<std::array<double, 2>>> covered;  // merged angle ranges, radians, rising
  double depth = 0.0, size = 0.0;  // m; size the largest |x| + |y| + r of the circles
  // Per circle the same way: the angles about which its point may lie
  // within another circle that can capture as the events count it, and
  // surely does not elsewhere.
  std::vector<std::vector<std::array<double, 2>>> near;
  // The points of the level events (points.x, points.y) not deep inside
  // the ground's capture region, m.
  std::vector<double> level_x, level_y;
};
// Empty over a ground the construction takes as level (exact_level).
exact_surface_points exact_surface_points_of(const circle_set &circles, const exact_points &points,
                                             const tower_ground &ground);

// The construction at angle theta over the ground under the tower, the
// one entry of the study: over ground it takes as level (exact_level:
// level ground, a plane slope in its turned frame, a flat profile) the
// level construction at ground.level, exact_capture_of above, with its
// bits; surface_points are then not read (exact_surface_points_of gives
// them empty).
// Over a ground profile a line goes to the conductor of the highest upper
// crossing when that height reaches the line's entry into the ground's
// capture region (ground_entry_height), and each interval counts with its
// width along the ground line at height 0, the lines' horizontal width as
// on level ground, wherever they land. The events are the level ones
// (points found with a ground distance at or below every entry height, so
// that no change of winner is missed, less those deep inside the ground's
// capture region) and those of the profile: where a circle crosses the
// capture surface (on a level piece by the level construction's own
// formula, so that level ground through the profile path keeps its bits),
// where a line touches one of its corner arcs, and the ends of a piece
// that lies along the strokes. Where the surface changes piece the entry
// height is continuous and no winner changes; those points are events only
// for a surface with gaps.
// points come from exact_points_of with ground.level, at or below every
// entry height, and surface_points from exact_surface_points_of for the same
// circles and ground.
void exact_capture_of(const circle_set &circles, double theta, const tower_ground &ground,
                      const exact_points &points, const exact_surface_points &surface_points,
                      exact_capture &out);

// The same with every piece over a profile decided literally: every circle
// in turn, every event sorted, ground_entry_height itself. The form
// exact_capture_of over a profile is held to, to the bit; over level ground
// the level construction itself.
void exact_capture_literal(const circle_set &circles, double theta, const tower_ground &ground,
                           const exact_points &points, const exact_surface_points &surface_points,
                           exact_capture &out);

// Whether exact_capture_of at angle theta over a profile gives conductor k
// (0-based) an interval, found without the others' intervals or widths:
// its width there is 0 when not. Stops at the first interval of k's;
// false for a k that cannot capture. Over ground the construction takes as
// level it is not asked apart from the construction, as cheap as the
// question: true, the cell itself to be worked out.
bool exact_takes_over(const circle_set &circles, double theta, const tower_ground &ground,
                      const exact_points &points, const exact_surface_points &surface_points, int k);

}  // namespace egm
