// The analysis of a tower study over its current-angle grid.
//
// For every current I_i = i * step + lowest (kA) and stroke angle of the
// angle model, each conductor gets the capture radius of its role (an
// object the shield wires'; it counts in no phase group, share or phase
// figure, only in the width of all conductors and its own figures), the tower
// is turned by the slope (the ground line level in the turned frame), and
// stroke lines spacing / sin(theta) apart along the ground line sweep a
// window holding every circle; each line goes to the conductor it meets
// first at or above the ground striking distance (the fast decision, equal
// to the literal search to the bit), and the run record
// (geometry/run_record.h) keeps each conductor's run. With the "vertical"
// slope treatment the stroke angles are taken from the true vertical
// (theta + slope in the turned frame; angles that would come from below the
// ground are left out, and the lines of an angle that runs along it are
// named by their height above it, spacing apart across them:
// along_ground). Every line weighs its horizontal width in the air,
// spacing / sin(theta) on a horizontal plane above everything, wherever it
// lands, or if it never does (air_width): the angle distribution describes
// the leaders before they meet the terrain. For ieee-1243 with the ground factor of the phase
// assessed, one such set of circles is made per distinct phase height; each
// phase is credited from its own, the shield wires from the first.
//
// Over a ground profile (study::profile; slope 0) the strokes come from the
// true vertical, and a line goes to the ground when it enters the region
// within rho of the profile (true distance, ground_entry_height) at or
// above its highest circle crossing; each line counts with its horizontal
// width, as on level ground. Heights above the ground (the ground
// factor's, the surge impedance's, the share rate's) are taken above the
// tower's foot, the profile's height at x = 0 (foot_height). A level
// profile at 0 gives the level bits.
//
// What comes out, per conductor k, phase group g and for all phases:
//   exposure D(I)  = sum over angles of n_k * step_g * air * weight * factor / 180
//                    (m; n_k the lines conductor k takes, step_g the line
//                    spacing along the ground line, air the lines'
//                    horizontal width per metre of it, air_width's)
//   SFR            = 0.1 Ng sum_i D(I_i) w(I_i)          per 100 km and year
//   SFFOR          = the same over I_i >= I_c            (NaN without I_c)
//   I_m            = the lowest grid current from which every later current
//                    has D = 0; with the exact construction, the current
//                    itself at which D vanishes, by bisection between that
//                    grid current and the one before to 1/4096 of the step;
//                    none (exposure_end) when D = 0 at every grid current
//                    or D > 0 at the highest, the latter searched beyond
//                    the grid and warned about
// With the exact construction (exact/exact_capture.h) each conductor's
// exact width along the ground line stands for both the run and the lines
// taken.
// and the share rates of egmshield's method: the width of each run (end - start), the
// share sum * weight * factor / 180 / w of all phases and of each group in
// the width w of all conductors, summed over angles (w = 0 adds nothing),
// weighted by w(I), and rate = width_term * (((m2 * m1 * W) / 1000) * 100)
// * slope_factor with width_term = y1^0.6 * 28 + spread, y1 the first shield
// wire's height and spread the horizontal spread of the shield wires. For
// the built-in tower and egmshield's model these are the four rates
// egmshield prints, to the bit.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "exact/exact_capture.h"
#include "study/study.h"
#include "sweep/sweep_window.h"

namespace egm {

// One figure per conductor, per phase group and for all phases, in the
// unit of the figure: SFR and SFFOR per 100 km and year, I_m in kA.
struct study_figures {
  std::vector<double> conductor;
  std::vector<double> group;
  double total = 0.0;
};

// The backflashover figures of a study (models/backflash.h), all NaN (and
// first_phase -1) when not available: no [backflash], no shield wire, no
// footing resistance.
struct study_backflash {
  double strokes_to_line = not_given;   // N_L, per 100 km and year
  std::vector<double> shield_impedance;  // Z_g per conductor (ohm), NaN for a shield wire
  std::vector<double> coupling;          // C_p per conductor, NaN for a shield wire
  // The backflashover's I_c per conductor (kA, NaN for a shield wire); a
  // group's and the total the lowest of their members'.
  study_figures backflash_critical;
  int first_phase = -1;  // the conductor (0-based) that flashes over first
  double bfr = not_given;  // per 100 km and year
  double tfr = not_given;  // SFFOR of all phases + BFR, per 100 km and year
};

// Where a phase's exposure ends on the study's current grid (its I_m):
//   at_current        at I_m, a current of the grid from which every later
//                     one has D = 0 (with the exact construction the current
//                     itself, between that one and the one before)
//   shielded_on_grid  nowhere: D = 0 at every current of the grid (an empty
//                     grid too), so the grid shows no current for I_m
//   beyond_grid       not within the grid: D > 0 at its highest current
// A group's and the total's: beyond_grid when a member's is, else
// at_current (the highest member's I_m) when a member's is, else
// shielded_on_grid (no phase at all too).
enum class exposure_end { at_current, shielded_on_grid, beyond_grid };

struct exposure_ends {
  std::vector<exposure_end> conductor;
  std::vector<exposure_end> group;
  exposure_end total = exposure_end::shielded_on_grid;
};

// How far beyond the grid a phase still exposed at its highest current
// stays exposed: from the highest current on, the current is doubled, the
// last one tried the ceiling itself (min(2 I, beyond_grid_ceiling_kA)),
// until the phase takes no stroke at any angle of the grid (the same cells
// as the grid's). So every grid of a tower that leaves a phase exposed ends
// the same way: clear at a current at most the ceiling, or still exposed at
// the ceiling (exposed_kA = beyond_grid_ceiling_kA, clear_kA NaN); only a
// grid reaching the ceiling tries nothing beyond it (exposed_kA its highest
// current, clear_kA NaN).
struct beyond_grid_phase {
  std::size_t conductor = 0;   // 0-based
  double exposed_kA = 0.0;     // the highest current found to expose it, kA
  double clear_kA = not_given; // the first doubled current that does not, kA; NaN when none
};

// The highest current the search beyond the grid tries (kA): the highest
// lowest current a study may give, far beyond any recorded stroke.
inline constexpr double beyond_grid_ceiling_kA = max_lowest_kA;

struct study_result {
  std::vector<double> current;  // kA
  std::vector<double> weight;   // current weight of each grid step (probability, no unit)
  // exposure[k][i]: D of conductor k at current i (m); group and total
  // exposures per current, in the same way.
  std::vector<std::vector<double>> exposure;
  std::vector<std::vector<double>> group_exposure;
  std::vector<double> total_exposure;
  // share[s][i] (no unit), rate[s] (the share rate, per 100 km and year):
  // s = 0 all phases, s = 1 + g phase group g.
  std::vector<std::vector<double>> share;
  std::vector<double> rate;
  // Each conductor's insulation and surge figures (phase_insulation_of),
  // its backflashover I_c set where [backflash] gives one.
  std::vector<phase_insulation> phases;
  study_figures sfr;          // per 100 km and year
  study_figures sffor;        // per 100 km and year, NaN without a critical current
  study_figures max_current;  // I_m, kA; NaN unless its exposure_end is at_current
  exposure_ends max_current_end;
  // Every phase still exposed at the highest current, in the tower's order
  // (none when the analysis was cancelled or the search was skipped).
  std::vector<beyond_grid_phase> beyond_grid;
  study_backflash backflash;
};

// How the stroke lines of a sweep are decided: in proved runs (the
// program's way), or each by the literal search, the reference the tests
// and the benchmark hold the runs to. Both give the same bits.
enum class line_decision { runs, literal };

// How far an analysis has come, for a program to poll from another thread,
// in steps: total is set before anything is begun, done counts the steps
// finished (cancelled cells included, a preparation left out not). A
// current-angle cell is one step;
// over a ground profile, each current's preparation (the capture surfaces
// of its circle sets) counts too, as many steps as cells of the study
// its estimated time would do
// (estimate_study's work model), so the count moves through the
// preparation as through the cells. The weighting and the figures after
// the last cell are not counted, but for the search beyond the grid (a
// phase still exposed at the highest current followed by doubling it),
// whose cells add one step each to total and to done as it goes.
struct study_progress {
  std::atomic<long long> done{0};
  std::atomic<long long> total{0};
};

// Whether the analysis follows the phases still exposed at the grid's
// highest current beyond it (study_result::beyond_grid), for a view that
// shows I_m and its warning, or skips that search, for one that shows only
// the rates (the fourteen-conductor program): every other figure and rate
// is the same to the bit either way.
enum class beyond_grid_search { follow, skip };

// threads 0: OpenMP's default; never more than the machine's processors.
// The sums run in a fixed order: the same bits for every thread count.
// When cancel is given and becomes true, the preparation and the cells not
// yet begun are left out, a capture surface under way is left unfinished,
// and the result, without figures, is to be discarded: every stop is seen
// within about a few milliseconds of work per thread, a dense profile's
// preparation included. When progress is given, its
// counts are kept as the cells are done.
study_result analyse_study(const study &s, int threads, const std::atomic<bool> *cancel = nullptr,
                           line_decision decision = line_decision::runs,
                           study_progress *progress = nullptr,
                           beyond_grid_search beyond = beyond_grid_search::follow);

// What the analysis of a study will take, estimated before it starts from
// its grid, its circles and its ground profile, without computing a cell:
//  * bytes: the memory held at its peak: the table of every current-angle
//    cell, each current's circle sets (over a profile each with its
//    capture surface, up to 2 n + 1 pieces of n points, and with the exact
//    construction its index), the angle grid and the result
//    (profile_bytes: the surfaces and their indexes alone);
//  * work: conductors met by a circle set (cells times ground-factor
//    heights times conductors);
//  * seconds: the time on one thread, from a rough model of this code's
//    costs: the conductors met; the lines of each sweep's window
//    (spacing_m apart); the stroke lines of the cells whose sweep decides
//    them one by one (a circle reaching down to the -1000 m miss marker:
//    the lines of the window times conductors, the more the wider the part
//    of the circle above the ground distance; literal_seconds, those lines
//    alone);
//    over a profile, preparation_seconds: each circle set's capture
//    surface (per point, and per point and unit of rho over the points'
//    mean spacing, the cost of a jagged profile: a smooth one takes
//    less); beyond_grid_seconds, the search beyond the grid (its cells,
//    beyond_grid_cells: the angles of each current it is expected to try,
//    foreseen by the exact construction, which is cheap, on level ground);
//    with the exact construction, maximum_current_seconds, the search of
//    I_m between two grid currents for each phase foreseen exposed at the
//    lowest current and clear at the highest.
//    Within about a factor of two on the cases measured (over a profile
//    the lines cost the more the steeper it is from end to end: a ridge or
//    a valley, whose slopes cancel so, is under-counted); several threads
//    divide it.
struct study_size {
  double cells = 0.0;
  double bytes = 0.0;
  double work = 0.0;
  double seconds = 0.0;
  double literal_seconds = 0.0;
  double preparation_seconds = 0.0;
  double beyond_grid_cells = 0.0;
  double beyond_grid_seconds = 0.0;
  double maximum_current_seconds = 0.0;
  double profile_bytes = 0.0;
};
study_size estimate_study(const study &s);

// The most memory a study's analysis may take (bytes): half the machine's
// physical memory, and never more than 4 GiB.
double study_memory_bound();

// Above this estimated time on one thread (s) a study is warned about
// before it starts.
inline constexpr double long_run_seconds = 60.0;

// "" when the study's analysis fits in study_memory_bound(), else why not,
// with the estimate and what to change. warning is set to a line with the
// estimated time when it is above long_run_seconds ("this study will take
// about N minutes on one thread: ..."), else cleared. seconds, when given,
// is set to the estimated time on one thread (s), so that a caller summing
// estimates need not work one out again.
std::string check_study_size(const study &s, std::string &warning, double *seconds = nullptr);

// One circle set of a study at current (kA), the ground factor taken at
// height h (m): the conductors turned onto the slope with the radius of
// their role, the distances, and the window's padding (the phase and the
// shield radius for egmshield's model, the larger of the two otherwise).
struct study_circles {
  std::vector<double> x, y, r;  // turned frame, m
  striking_distances distances;
  double horizontal_pad, vertical_pad;  // m
};
study_circles circles_of(const study &s, double current, double h);

// The height (m) the ground factor of the first circle set is taken at:
// the first shield wire's, or for ieee-1243 at the phase's own height the
// first phase's.
double first_circle_set_height(const study &s);

// One stroke line of a cell: its ground position, who takes it (0 for the
// ground) and the height first_capture meets it at (0 for the ground).
struct line_capture {
  double g;          // ground position of the line in the turned frame, m
  int conductor;     // 1..n when that conductor takes the line, 0 for the ground
  double height;     // capture height in the turned frame, m (0 for the ground)
};

// One current-angle cell of a study as the rates take it, the one
// computation that the analysis, the I_m search and every view of a cell
// (the diagram, the comparison of constructions, Python's construction())
// share; level ground, a slope and a ground profile alike, each conductor
// from the circle set of its own ground-factor height.
//   start, end  where each conductor's run of stroke lines starts and ends
//               on the ground line (m, turned frame; 0 and 0 when it took
//               no line, and for every conductor when the angle comes from
//               below the ground); for an angle along the ground
//               (along_ground) its heights above the ground line instead;
//               with the exact construction 0 and its width. A share rate
//               takes end - start.
//   width       what the cell adds to each conductor's exposure before the
//               angle's weight (m): the lines it took times their spacing
//               along the ground line times air_width, the lines' width in
//               the air, on a horizontal plane, per width along the ground
//               line (across the lines, along the ground); with the exact
//               construction its exact width, weighted the same way.
//               D(I) = sum over angles of width * weight * factor / 180.
//   intervals   the exact construction's capture intervals (ground line,
//               turned frame, m), every conductor's from the circle set
//               that credits it, in rising order of their starts; none for
//               stroke lines, nor along the ground.
//   window      stroke lines: the window of the first circle set (none,
//               count 0, along the ground).
//   lines       with request.lines: every line of that window, decided
//               literally (line_decision::literal, the same bits as the
//               runs), with its winner and height.
struct study_cell {
  std::vector<double> start, end, width;
  std::vector<capture_interval> intervals;
  sweep_window window{};
  std::vector<line_capture> lines;
};
struct cell_request {
  line_decision decision = line_decision::runs;
  bool lines = false;
  // When given and it becomes true, the lines not yet decided are left
  // out and the cell is to be discarded.
  const std::atomic<bool> *cancel = nullptr;
};
// current in kA, theta in radians from level ground.
study_cell study_cell_runs(const study &s, double current, double theta,
                           const cell_request &request = {});

// The share rate of a current-weighted share sum W (per 100 km and year):
//   width_term * (((m2 * m1 * W) / 1000) * 100) * slope_factor,
//   width_term = y1^0.6 * 28 + spread
// with y1 the first shield wire's height and spread the shield wires'
// horizontal spread (m), slope_factor share_rate_slope_factor's.
double share_rate(double weighted, double first_shield_height, double shield_spread,
                  double rate_multiplier_1, double rate_multiplier_2, double slope_degrees);

// The horizontal width in the air (m) of the stroke lines at angle theta
// (radians, from level ground, before any turn) that cross one metre of the
// turned frame's ground line: the width each line is weighed by, taken on a
// horizontal plane above everything, as the angle distribution describes
// the leaders before they meet the terrain. 1 when the strokes turn with
// the ground (and over level ground or a profile, which are not turned).
// From the true vertical onto a slope a, the lines at theta' = theta + a
// that cross the sloping ground dg apart are dg sin(theta') apart across,
// and dg sin(theta') / sin(theta) apart on a horizontal plane:
//     sin(theta') / sin(theta) = cos a + sin a cot theta,
// cos a itself for vertical strokes (theta == half_pi) and 1 for a = 0.
// Near grazing (theta' -> pi) it falls to 0 as the lines' spacing along
// the ground, spacing / sin(theta'), grows: their product stays
// spacing / sin(theta), finite. Lines along the ground (along_ground of
// theta') are named by their height above it, not where they meet it: for
// them it is the width per metre across the lines, 1 / sin(theta), that
// limit. Otherwise outside 0 < theta' < pi the cell takes nothing, whatever
// this gives.
double air_width(const study &s, double theta);

// Whether the stroke lines at theta (radians, turned frame) come down onto
// the ground line from above: parallel_angle (geometry/constants.h) or more
// above 0 and below pi; false for NaN.
bool from_above_ground(double theta);

// Whether the stroke lines at theta (radians, turned frame) run along the
// ground line: within parallel_angle of 0 or pi (a whole-degree slope and
// the grid's angle that makes 180 degrees with it, but for rounding). They
// never meet it, and carry the strokes of their width across them all the
// same: a cell names them by their height above the ground line, each
// going to the circle it meets first coming from far upstream (from the
// left near pi), when it runs at or above the ground striking distance
// (exact/exact_capture.h's exact_capture_along, sweep/sweep_along.h). The
// angles from below the ground are left out; false for NaN.
bool along_ground(double theta);

// A stroke angle theta (radians, from level ground) in the turned frame:
// theta itself when the strokes turn with the ground, theta + slope when
// they come from the true vertical.
double turned_angle(const study &s, double theta);

}  // namespace egm
