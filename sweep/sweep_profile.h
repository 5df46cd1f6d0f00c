// The stroke-line sweep over a ground profile (geometry/ground_profile.h).
//
// A line (theta, g) goes to the conductor whose circle it meets highest
// (first_capture's winner and height h) when h reaches the height where the
// line enters the ground's capture region, e(g) = ground_entry_height;
// otherwise to the ground. For a level profile at 0, e = rho to the bit, and
// the decision is the level one.
//
// Lines are decided fast in two stages, each exact:
//  * the level sweep (sweep_runs) with a ground distance L below every
//    line's entry height: the lowest point of the capture surface within
//    the band of the sweep's lines (window_floor), else its lowest point.
//    Every line meets the surface, a continuous curve from the left ray to the
//    right one, all of whose points lie within rho of the profile, so e(g)
//    is at least the height of that crossing. A line this stage gives to
//    no conductor has h < L <= e: it goes to the ground.
//  * each run of winner W is held against the surface: on lines a..b, e
//    lies between the lowest and the highest point of the whole pieces
//    that the band of those lines reaches (the highest point of the line
//    within rho is on the surface), found from the buckets of ground
//    positions the surface's pieces are indexed by per angle
//    (geometry/surface_bands.h). W's lowest height on the run (the run
//    proof's floor) at or above the highest of them gives every line to
//    W; W's highest height below the lowest of them gives every line to
//    the ground; otherwise the run is split, and short ones are decided
//    line by line: W's height computed within the run proof's margin
//    (run_bounds::line_height) against the line's highest crossing with
//    the surface (within 1e-7 of the magnitudes); where the two overlap,
//    W's literal height, and ground_entry_height itself when that is still
//    too near to call.
// The band is widened and the bounds loosened by 1e-9 of the magnitudes
// involved, far above the rounding of the surface's pieces and of the
// entry height. A surface that is not continuous (a piece's end not the
// next one's start) gives no bounds: L is then the profile's lowest height
// and every line of a run is decided on its own.
#pragma once

#include <atomic>
#include <vector>

#include "geometry/circle_set.h"
#include "geometry/ground_profile.h"
#include "geometry/tower_ground.h"
#include "geometry/surface_bands.h"
#include "sweep/sweep_capture.h"
#include "sweep/sweep_runs.h"

namespace egm {

// The ground of one circle set over a profile is a tower_ground
// (geometry/tower_ground.h, made by tower_ground_of): the profile, the
// ground striking distance rho (m), its capture surface and its bounds.

// The literal decision for one line (theta radians, g m): first_capture
// over the circles, then its height against ground_entry_height. Returns
// the conductor (1-based) or 0.
int profile_capture_literal(const circle_set &circles, double theta, const tower_ground &ground,
                            double g);

// Where the entry height of every line of ground positions ga..gb (m) lies
// at angle theta (k = cos / sin): lo <= e(g) <= hi; NaN without bounds.
entry_range entry_bounds(const tower_ground &ground, double k, double ga, double gb);

// The runs of the level sweep prepared in setup (its ground distance
// ground.lowest; lines i * step + start, m) held against the profile: runs
// is replaced by the runs of lines that go to their conductor, in rising
// order, each line exactly as profile_capture_literal decides it.
void runs_over_profile(const sweep_setup &setup, double start, double step,
                       const tower_ground &ground, std::vector<line_run> &runs);

// The same with bands already prepared for the setup's angle over lines
// that hold every run.
void runs_over_profile(const sweep_setup &setup, double start, double step,
                       const tower_ground &ground, const surface_bands &bands,
                       std::vector<line_run> &runs);

// A ground distance for stage one on the lines ga..gb (m): the lowest
// entry height the bands (prepared for the lines' angle over them) allow
// there, at or below every one of those lines' entry heights;
// ground.lowest when they give none, or when it is higher.
double window_floor(const tower_ground &ground, const surface_bands &bands, double ga, double gb);

}  // namespace egm
