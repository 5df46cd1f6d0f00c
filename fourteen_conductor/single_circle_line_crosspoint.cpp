/*
 * Adapts circle_line_crossing to the array types: passes the circle's three places and the line's
 * angle and ground position, and stores both points as x1, y1, x2, y2.
 */
#include "fourteen_conductor/single_circle_line_crosspoint.h"

#include "geometry/circle_line_crossing.h"

namespace egm {

void single_circle_line_crosspoint(const capture_circle &circle, const stroke_line &line,
                                   crossing_points &points) {
  const line_crossing c = circle_line_crossing(circle[0], circle[1], circle[2],
                                               line[stroke_field::angle],
                                               line[stroke_field::ground_position]);
  points = {c.x1, c.y1, c.x2, c.y2};
}

}  // namespace egm
