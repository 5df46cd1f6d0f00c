// The fixed-size records that travel between the routines. Element numbers
// in comments count from 1 ("element 15" is index 14); conductor k is
// element k of a row of fourteen.
#pragma once

#include <array>
#include <cstddef>

#include "geometry/circle_set.h"
#include "geometry/plane_point.h"
#include "geometry/constants.h"
#include "geometry/run_record.h"
#include "io/tower_file.h"

namespace egm {

// Rows of the fixed tables are conductor_count (io/tower_file.h) long.

// Horizontal positions of conductors 1-14, then their heights (m), in the
// unrotated frame of the geometry input: the geometry file's tower.
using conductor_xy = tower_coordinates;

// Three rows of fourteen, row after row: positions, heights, capture radii (m).
// Conductor k's circle is elements k, 14 + k, 28 + k.
using conductor_table = std::array<double, 42>;

// One conductor's circle: centre position, centre height, radius (m).
using capture_circle = std::array<double, 3>;

// Stroke angle theta (radians, 0 < theta < pi, from the positive ground
// direction) and ground position g (m). The line is (g + y cos/sin, y).
using stroke_line = std::array<double, 2>;
namespace stroke_field {
enum : std::size_t { angle, ground_position };
}  // namespace stroke_field

// First point (x, y), second point (x, y) of a circle and a line;
// -1000 in all four on a miss.
using crossing_points = std::array<double, 4>;

// Conductor count, ground striking distance (m), last opened, last extended,
// mode value (1.0: an opening sets the start only).
using scan_control = std::array<double, 5>;
namespace control_field {
enum : std::size_t { count, ground_distance, last_opened, last_extended, mode };
}  // namespace control_field

// Start (elements 1-14) and end (15-28) of each conductor's run of captured
// stroke lines, as ground positions (m); 0 for a conductor that took none.
using exposure_bounds = std::array<double, 28>;

// Opened (elements 1-14) and closed (15-28) flag of each conductor, 0 or 1.
using capture_flags = std::array<double, 28>;

// The engine's run record (geometry/run_record.h) of the fourteen
// conductors, and the two arrays the program keeps it in: conductor k's
// start and end at bounds[k - 1] and bounds[13 + k] (copied bit for bit),
// its opened and closed flags at flags[k - 1] and flags[13 + k]. The
// program's flags are 0 or 1 (its arrays start at zero and its routines
// write only 1): a flag other than 0 reads as set, and a set flag is
// written as 1, a clear one as 0.
using conductor_runs = std::array<conductor_run, conductor_count>;
conductor_runs runs_of(const exposure_bounds &bounds, const capture_flags &flags);
void put_runs(const conductor_runs &runs, exposure_bounds &bounds, capture_flags &flags);

// The program's mode value (control[4]) as the engine's opening: 1.0 sets
// the start only; any other value, NaN among them, the start and the end.
constexpr run_opening opening_of(double mode) {
  return mode == 1.0 ? run_opening::start_only : run_opening::start_and_end;
}

// The table's circles as a set of circles of the engine.
inline circle_set circles_of(const conductor_table &t) {
  return {t.data(), t.data() + conductor_count, t.data() + 2 * conductor_count, conductor_count};
}

}  // namespace egm
