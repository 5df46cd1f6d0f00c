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
// ground are left out) and widths along the sloping ground are made
// horizontal (times cos slope). For ieee-1243 with the
// ground factor of the phase assessed, one such construction is made per
// distinct phase height; each phase is credited from its own, the shield
// wires from the first.
//
// Over a ground profile (study::profile; slope 0) the strokes come from the
// true vertical, a line goes to the ground when it enters the region within
// rho of the profile (true distance, ground_entry_height) at or above its
// highest circle crossing, and each line counts with the horizontal width
// of the ground it would land on (geometry/profile_landing.h: the sloping
// ground's cos slope for a plane). Heights above the ground (the ground
// factor's, the surge impedance's, the share rate's) are taken above the
// tower's foot, the profile's height at x = 0 (foot_height). A level
// profile at 0 gives the level bits.
//
// What comes out, per conductor k, phase group g and for all phases:
//   exposure D(I)  = sum over angles of n_k * step_g * weight * factor / 180
//                    (m; n_k the lines conductor k takes, step_g the line
//                    spacing along the ground line)
//   SFR            = 0.1 Ng sum_i D(I_i) w(I_i)          per 100 km and year
//   SFFOR          = the same over I_i >= I_c            (NaN without I_c)
//   I_m            = the lowest grid current from which every later current
//                    has D = 0 (NaN when exposed at the highest current);
//                    with the exact construction, the current itself at
//                    which D vanishes, by bisection between that grid
//                    current and the one before to 1/4096 of the step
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

#include "study/study.h"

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
  // I_c per conductor (kA, NaN for a shield wire); a group's and the
  // total the lowest of their members'.
  study_figures critical_current;
  int first_phase = -1;  // the conductor (0-based) that flashes over first
  double bfr = not_given;  // per 100 km and year
  double tfr = not_given;  // SFFOR of all phases + BFR, per 100 km and year
};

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
  std::vector<double> critical_current;  // kA per conductor, NaN when none
  study_figures sfr;          // per 100 km and year
  study_figures sffor;        // per 100 km and year, NaN without a critical current
  study_figures max_current;  // I_m, kA; NaN while exposed at the highest current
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
// of its constructions) and each angle's landing table count too, each as
// many steps as cells of the study their estimated time would do
// (estimate_study's work model), so the count moves through the
// preparation as through the cells. The weighting and the figures after
// the last cell are not counted.
struct study_progress {
  std::atomic<long long> done{0};
  std::atomic<long long> total{0};
};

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
                           study_progress *progress = nullptr);

// What the analysis of a study will take, estimated before it starts from
// its grid, its circles and its ground profile, without computing a cell:
//  * bytes: the memory held at its peak: the table of every current-angle
//    cell, each current's constructions (over a profile each with its
//    capture surface, up to 2 n + 1 pieces of n points, and with the exact
//    construction its index), the angle grid, the result, and over a
//    profile the landing table of every angle (profile_bytes: the surfaces
//    and landing tables alone; a jagged profile's landing table grows with
//    its points times the stretches each segment spans at the flattest
//    angles);
//  * work: conductors met by a construction (cells times ground-factor
//    heights times conductors);
//  * seconds: the time on one thread, from a rough model of this code's
//    costs: the conductors met; the stroke lines of the cells whose sweep
//    decides them one by one (a circle reaching down to the -1000 m miss
//    marker: the lines of the window, spacing_m apart, times conductors;
//    literal_seconds, those lines alone);
//    over a profile, preparation_seconds: each construction's capture
//    surface (per point, and per point and unit of rho over the points'
//    mean spacing, the cost of a jagged profile: a smooth one takes less)
//    and each angle's landing table. Within a factor of a few; several
//    threads divide the cells' and the surfaces' time, not the landing
//    tables'.
struct study_size {
  double cells = 0.0;
  double bytes = 0.0;
  double work = 0.0;
  double seconds = 0.0;
  double literal_seconds = 0.0;
  double preparation_seconds = 0.0;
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
// about N minutes on one thread: ..."), else cleared.
std::string check_study_size(const study &s, std::string &warning);

// One construction of a study at current (kA), the ground factor taken at
// height h (m): the conductors turned onto the slope with the radius of
// their role, the distances, and the window's padding (the phase and the
// shield radius for egmshield's model, the larger of the two otherwise).
struct study_circles {
  std::vector<double> x, y, r;  // turned frame, m
  striking_distances distances;
  double horizontal_pad, vertical_pad;  // m
};
study_circles circles_of(const study &s, double current, double h);

// The height (m) the ground factor of the first construction is taken at:
// the first shield wire's, or for ieee-1243 at the phase's own height the
// first phase's.
double first_construction_height(const study &s);

// One current (kA) and stroke angle theta (radians, from level ground) of a
// study, by stroke lines decided in runs: where each conductor's run starts
// and ends on the ground line (m, turned frame), 0 and 0 when it took no
// line (and for every conductor when the angle comes from below the
// ground). With the exact construction, 0 and the conductor's width.
struct study_cell {
  std::vector<double> start, end;
};
study_cell study_cell_runs(const study &s, double current, double theta);

// The share rate of a current-weighted share sum W (per 100 km and year):
//   width_term * (((m2 * m1 * W) / 1000) * 100) * slope_factor,
//   width_term = y1^0.6 * 28 + spread
// with y1 the first shield wire's height and spread the shield wires'
// horizontal spread (m), slope_factor share_rate_slope_factor's.
double share_rate(double weighted, double first_shield_height, double shield_spread,
                  double rate_multiplier_1, double rate_multiplier_2, double slope_degrees);

// A stroke angle theta (radians, from level ground) in the turned frame:
// theta itself when the strokes turn with the ground, theta + slope when
// they come from the true vertical.
double turned_angle(const study &s, double theta);

}  // namespace egm
