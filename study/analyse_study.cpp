#include "study/analyse_study.h"
#include "study/threads.h"
#include "study/backflash_study.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sweep/sweep_along.h"
#include "sweep/sweep_hints.h"
#include "sweep/sweep_window.h"
#include "exact/exact_capture.h"
#include "geometry/circle_set.h"
#include "geometry/constants.h"
#include "geometry/first_capture.h"
#include "geometry/run_record.h"
#include "geometry/tower_ground.h"
#include "sweep/sweep_capture.h"
#include "sweep/sweep_runs.h"
#include "sweep/sweep_profile.h"
#include "geometry/turn_points.h"
#include "numeric/guarded_pow.h"

namespace egm {

namespace {

// The sweep of one circle set: circles, window, decision, and per
// conductor its run (geometry/run_record.h) and the number of lines it took.
struct sweep_state {
  std::array<double, max_conductors> x{}, y{}, r{};
  std::array<conductor_run, max_conductors> runs{};
  std::array<long long, max_conductors> taken{};
  sweep_window window{};
};

// points: the exact construction's points for the same circles and ground
// distance, where the runs are looked for. The lines are decided against
// the ground under the tower: its lowest bound (rho on level ground) the
// level stage's ground distance, and over a profile the runs held against
// its capture surface.
// With lines not null (the literal decision only) every line of the window is kept
// there with its winner and the height first_capture meets it at (0 for
// the ground); when cancel becomes true the lines not yet decided are left
// out.
void sweep(sweep_state &c, int n, double theta, const tower_ground &ground, double horizontal_pad,
           double vertical_pad, double spacing, const exact_points &points, line_decision decision,
           std::vector<line_capture> *lines = nullptr, const std::atomic<bool> *cancel = nullptr) {
  const circle_set circles{c.x.data(), c.y.data(), c.r.data(), n};
  c.window = sweep_window_of(circles, theta, horizontal_pad, vertical_pad, spacing);
  const sweep_window &w = c.window;
  int last_opened = 0;
  int last_extended = 0;
  const auto credit = [&](long long first, long long last, int k) {
    const auto line = [&](long long i) { return static_cast<double>(i) * w.step + w.start; };
    record_run(c.runs.data(), line(first), line(first + 1), line(last), last - first + 1, k,
               run_opening::start_and_end, last_opened, last_extended);
    c.taken[static_cast<std::size_t>(k) - 1] += last - first + 1;
  };
  if (decision == line_decision::literal) {
    for (long long i = 0; i < w.count; ++i) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        break;
      }
      const double g = static_cast<double>(i) * w.step + w.start;
      const int k = ground.profile != nullptr ? profile_capture_literal(circles, theta, ground, g)
                                              : sweep_capture_literal(circles, theta, ground.lowest, g);
      if (k != 0) {
        credit(i, i, k);
      }
      if (lines != nullptr) {
        int met = 0;
        double h = 0.0;
        first_capture(circles, theta, g, met, h);
        lines->push_back({g, k, k != 0 ? h : 0.0});
      }
    }
    return;
  }
  const double last = static_cast<double>(w.count - 1) * w.step + w.start;
  // Over a profile, stage one's ground distance is the surface's lowest
  // point within the band of the window's lines.
  thread_local surface_bands bands;
  double floor = ground.lowest;
  if (ground.profile != nullptr) {
    bands.prepare(ground.surface, ground.bounded, ground.magnitude, std::cos(theta) / std::sin(theta),
                  w.start, last);
    floor = window_floor(ground, bands, w.start, last);
  }
  sweep_setup setup{};
  sweep_prepare(circles, theta, floor, std::fmax(std::fabs(w.start), std::fabs(last)), setup);
  line_ranges ranges{};
  const int stretches = sweep_line_ranges(setup, w.start, w.step, w.count, ranges);
  thread_local std::vector<line_run> runs;
  runs_within_reach(setup, w.start, w.step, ranges, stretches, points, runs);
  if (ground.profile != nullptr) {
    runs_over_profile(setup, w.start, w.step, ground, bands, runs);
  }
  for (const line_run &r : runs) {
    credit(r.first, r.last, r.conductor);
  }
}

// The study's fixed shape: who is what, which circle set credits whom.
// Shield wires and objects are not phases: they count in no share, group or
// phase figure, only in the width of all conductors and their own figures.
struct layout {
  int n = 0;
  std::vector<bool> earthed;       // not a phase: a shield wire or an object
  std::vector<int> group;          // -1 for a shield wire or an object
  std::vector<double> heights;     // ground-factor height of each circle set
  std::vector<int> circle_set_of;  // per conductor: the circle set that credits it
  double first_shield_height = not_given;
  double shield_spread = not_given;
};

layout layout_of(const study &s) {
  layout l;
  l.n = static_cast<int>(s.conductors.size());
  const int first = first_shield(s);
  l.first_shield_height = first >= 0 ? s.conductors[static_cast<std::size_t>(first)].y : not_given;
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  bool nan_x = false;
  for (const study_conductor &c : s.conductors) {
    const bool is_shield = c.role == conductor_role::shield;
    const bool is_phase = c.role == conductor_role::phase;
    l.earthed.push_back(!is_phase);
    int g = -1;
    for (std::size_t j = 0; j < s.groups.size() && is_phase; ++j) {
      g = s.groups[j] == c.group ? static_cast<int>(j) : g;
    }
    l.group.push_back(g);
    if (is_shield) {
      nan_x = nan_x || std::isnan(c.x);
      lo = std::min(lo, c.x);
      hi = std::max(hi, c.x);
    }
  }
  l.shield_spread = first < 0 || nan_x ? not_given : hi - lo;
  if (ground_depends_on_phase(s.distance_model)) {
    for (const study_conductor &c : s.conductors) {
      if (c.role == conductor_role::phase &&
          std::find(l.heights.begin(), l.heights.end(), c.y) == l.heights.end()) {
        l.heights.push_back(c.y);
      }
    }
  }
  if (l.heights.empty()) {
    l.heights.push_back(l.first_shield_height);
  }
  for (const study_conductor &c : s.conductors) {
    const auto at = std::find(l.heights.begin(), l.heights.end(), c.y);
    l.circle_set_of.push_back(c.role == conductor_role::phase && at != l.heights.end()
                                  ? static_cast<int>(at - l.heights.begin())
                                  : 0);
  }
  return l;
}

// Current i of the study's grid (kA): i * step + lowest.
double grid_current(const study &s, int i) {
  return static_cast<double>(i) * s.step_kA + s.lowest_kA;
}

// The rough costs of this code on one thread (s), measured with --threads 1
// on the project's shared x86-64 development machine (each run once or
// twice, so each within some 30%):
//  * per_conductor_met: a conductor met by the sweep of one circle set of one
//    cell: the built-in tower (14 conductors, 101 currents, 179 angles)
//    0.17 s, 0.7 us each; a phase at (-12, 30) m under a shield wire at
//    (0, 32) m, the same grid, 0.048 s, 1.3 us each;
//  * per_exact_conductor: the same with the exact construction: the
//    built-in tower 0.027 s (0.11 us), the (-12, 30) tower over 3,000
//    currents 0.20 s (0.19 us);
//  * per_window_line: a line of a sweep's window decided in proved runs:
//    examples/single-circuit.toml (lines 1 cm apart, some 29,000 a window,
//    2 circle sets, 160 currents) 5.4 ms, 4.3 ms of it beyond its
//    conductors met;
//  * per_literal_line + per_literal_rise * f: a line of a window whose
//    circles reach down to the -1000 m miss marker, per conductor weight
//    n (1 + n / 24): such a sweep proves no run, and its lines are decided
//    by their bounds where the circles' heights stay below the ground
//    distance, literally where they rise above it, a share f of them (the
//    widest rising chord of a deep circle over its diameter, rise_share).
//    Measured at circles of 1,600 m to 3,500 m: r = I^2 m, beta 1 (f about
//    0.15 to 0.2), 2 and 3 conductors, 13 ns a line and weight; egmshield's
//    laws at 2,500 kA (f 0.66), 35 ns to 42 ns; the 14 conductors of the
//    built-in tower there 21 ns;
//  * per_profile_line + per_profile_slope * t: a line of a window over a
//    profile, per circle set (the runs held against the surface, the
//    lines near the ground's competition decided one by one), t the
//    profile's steepness (shape_of: a slope's surface splits the runs'
//    proofs, and so does ground falling below the tower): 8 ns on zigzags
//    of 3 m teeth, 48 ns under examples/hillside.toml (t = 0.364; 0.053 s,
//    0.53 s and 5.5 s at lines 10 cm, 1 cm and 1 mm apart); under its
//    tower without the trees, 160 currents, lines 1 cm apart, over 2,000 m
//    at tan 20 degrees (t = 0.364): a slope of 2 points 67 s (32 ns), of
//    2,000 points 52 s, a ridge of 2,000 points with its top at the tower
//    51 s, a valley of 2,000 points with its bottom at the tower 25 s
//    (t = 0), 12 s of each of the last three the surfaces;
//  * per_surface_point, per_surface_reach: a capture surface, per profile
//    point, and per point and unit of rho over the points' mean spacing (a
//    jagged profile's arcs each meet every edge within 2 rho: a smooth one
//    takes less). Measured on zigzag and smooth random profiles of 2,000 to
//    10,000 points and on circles of thousands of metres.
constexpr double per_conductor_met = 1.0 / 1.2e6;
constexpr double per_exact_conductor = 1.0 / 7e6;
constexpr double per_window_line = 0.5e-9;
constexpr double per_literal_line = 3.9e-9;
constexpr double per_literal_rise = 51e-9;
constexpr double per_profile_line = 8e-9;
constexpr double per_profile_slope = 75e-9;
constexpr double per_surface_point = 3e-7;
constexpr double per_surface_reach = 6e-7;

// The profile's points, their mean spacing across x (m; 1 m for a profile
// of no width) and its steepness for the cost of its lines (no unit; 0
// for a profile of no width): the larger of its slope from end to end and
// its fall from the tower's foot (foot, m) to its lowest point over half
// its width. The sweep's level stage works down to the ground's lowest
// bound, so the deeper the ground falls below the tower, the more lines
// are held against the surface: a ridge falling from the tower to both
// sides costs as a slope as steep (its end-to-end slope, 0, would say
// level ground), a valley rising from it as level ground. A slope through
// the foot at its middle gives its slope either way.
struct profile_shape {
  double points = 0.0, spacing = 1.0, slope = 0.0;
};

profile_shape shape_of(const ground_profile &p, double foot) {
  profile_shape shape;
  const std::size_t n = p.x.size();
  shape.points = static_cast<double>(n);
  if (n >= 2 && p.x[n - 1] > p.x[0]) {
    const double width = p.x[n - 1] - p.x[0];
    shape.spacing = width / static_cast<double>(n - 1);
    const double lowest = *std::min_element(p.z.begin(), p.z.end());
    shape.slope = std::fmax(std::fabs(p.z[n - 1] - p.z[0]) / width, std::fmax(foot - lowest, 0.0) / (0.5 * width));
  }
  return shape;
}

// The estimated time (s) of one circle set's capture surface at ground
// distance rho (m).
double surface_seconds(const profile_shape &shape, double rho) {
  const double reach = std::isfinite(rho) && rho > 0.0 ? rho / shape.spacing : 0.0;
  return shape.points * (per_surface_point + per_surface_reach * reach);
}

// Whether a circle set's sweep decides its lines literally throughout
// or near its circles' bottoms: a circle reaching down to the -1000 m miss
// marker of circle_line_crossing.
bool reaches_miss_marker(const study_circles &c) {
  for (std::size_t k = 0; k < c.y.size(); ++k) {
    if (!(c.y[k] - c.r[k] > -1000.0)) {
      return true;
    }
  }
  return false;
}

// The stroke lines of one sweep's window, at most: the centres' spread
// across the lines (at any angle at most their spread in x plus that in y,
// and so at most twice the range of all their coordinates), the largest
// radius and pad either side, over the spacing.
double window_lines(const study &s, const study_circles &c) {
  double lo = HUGE_VAL, hi = -HUGE_VAL, r = 0.0;
  for (std::size_t k = 0; k < c.x.size(); ++k) {
    lo = std::fmin(lo, std::fmin(c.x[k], c.y[k]));
    hi = std::fmax(hi, std::fmax(c.x[k], c.y[k]));
    r = std::fmax(r, c.r[k]);
  }
  const double width = 2.0 * (hi - lo) + 2.0 * (r + std::fmax(c.horizontal_pad, c.vertical_pad));
  return width / s.spacing_m + 1.0;
}

// The share of a deep circle's lines decided literally (0 to 1): of the
// circles reaching down to the miss marker, the widest chord at the ground
// distance G (the circle's width where it rises above G, 2 sqrt(r^2 -
// (G - y)^2), its whole diameter when its centre is above G) over its
// diameter; 0 when none reaches down so far or none rises above G.
double rise_share(const study_circles &c) {
  const double ground = c.distances.ground;
  double share = 0.0;
  for (std::size_t k = 0; k < c.y.size(); ++k) {
    const double r = c.r[k];
    if (!(c.y[k] - r > -1000.0) && r > 0.0) {
      const double below = std::fmax(ground - c.y[k], 0.0);
      share = std::fmax(share, below < r ? std::sqrt((r - below) * (r + below)) / r : 0.0);
    }
  }
  return share;
}

// One current's costs (s): one cell's (every circle set's sweep or exact
// widths), of which its lines decided one by one, and over a profile every
// circle set's capture surface and the bytes it holds.
struct current_work {
  double cell = 0.0, literal = 0.0, surface = 0.0, bytes = 0.0;
};

current_work work_at(const study &s, const layout &l, double current) {
  current_work w;
  const double foot = foot_height(s);
  const bool profile = !s.profile.x.empty();
  const profile_shape shape = shape_of(s.profile, foot);
  const double n = static_cast<double>(l.n);
  const double pieces = 2.0 * shape.points + 1.0;
  const bool exact = s.construction == construction_kind::exact;
  const double per_piece = static_cast<double>(sizeof(surface_piece)) +
                           (exact ? 16.0 * (std::log2(pieces) + 1.0) + 16.0 : 0.0);
  for (double h : l.heights) {
    const study_circles c = circles_of(s, current, h - foot);
    w.cell += n * (exact ? per_exact_conductor : per_conductor_met);
    const double lines = window_lines(s, c);
    if (!exact) {
      w.cell += lines * per_window_line;
      if (reaches_miss_marker(c)) {
        const double literal =
            lines * n * (1.0 + n / 24.0) * (per_literal_line + per_literal_rise * rise_share(c));
        w.cell += literal;
        w.literal += literal;
      }
    }
    if (profile) {
      w.cell += lines * (per_profile_line + per_profile_slope * shape.slope);
      w.surface += surface_seconds(shape, c.distances.ground);
      w.bytes += pieces * per_piece;
    }
  }
  return w;
}

// The profile's preparation per current (s) and the cells' work, for the
// progress and the estimate alike.
struct work_model {
  std::vector<double> current_seconds;  // per current: every circle set's surface
  double cell_seconds = 0.0;            // every cell's, all currents
  double literal_seconds = 0.0;         // of which the lines decided one by one
  double surface_bytes = 0.0;           // every current's surfaces, held together
};

work_model work_of(const study &s, const layout &l) {
  work_model m;
  const double angles = angle_grid_count(s.angles);
  const int currents = s.count < 0 ? 0 : s.count;
  m.current_seconds.assign(static_cast<std::size_t>(currents), 0.0);
  // At most some 256 currents are worked out, evenly spread, the last
  // among them: each current between takes the figures of the one worked
  // out before it (they change slowly with the current).
  const int stride = std::max(1, (currents + 255) / 256);
  current_work w;
  for (int i = 0; i < currents; ++i) {
    if (i % stride == 0 || i + 1 == currents) {
      w = work_at(s, l, grid_current(s, i));
    }
    m.current_seconds[static_cast<std::size_t>(i)] = w.surface;
    m.surface_bytes += w.bytes;
    m.cell_seconds += w.cell * angles;
    m.literal_seconds += w.literal * angles;
  }
  return m;
}

// What every cell of one current shares, per circle set: the
// circles, the ground under the tower at their ground distance
// (geometry/tower_ground.h: level ground, a plane slope in the turned
// frame, or the profile with its capture surface), and the angle-free
// event points of the exact construction for that ground (its level
// points at ground.level, where the sweep looks for its runs too, and
// with the exact construction the profile's own, empty over ground it
// takes as level).
struct current_setup {
  std::vector<study_circles> circles;
  std::vector<tower_ground> grounds;
  std::vector<exact_points> points;
  std::vector<exact_surface_points> surface_points;
};

current_setup setup_at(const study &s, const layout &l, double current,
                       const std::atomic<bool> *stop = nullptr) {
  current_setup setup;
  const double foot = foot_height(s);
  const ground_kind plain = s.slope_degrees != 0.0 ? ground_kind::plane_slope : ground_kind::level;
  for (double h : l.heights) {
    setup.circles.push_back(circles_of(s, current, h - foot));
    const study_circles &c = setup.circles.back();
    const circle_set circles{c.x.data(), c.y.data(), c.r.data(), l.n};
    setup.grounds.push_back(s.profile.x.empty() ? level_ground(c.distances.ground, plain)
                                                : tower_ground_of(s.profile, c.distances.ground, stop));
    const tower_ground &ground = setup.grounds.back();
    setup.points.push_back(exact_points_of(circles, ground.level));
    setup.surface_points.push_back(s.construction == construction_kind::exact
                                       ? exact_surface_points_of(circles, setup.points.back(), ground)
                                       : exact_surface_points{});
  }
  return setup;
}

// The runs of one current-angle cell (theta in the turned frame, radians):
// per conductor where its run starts and ends on the ground line (m), the
// lines it took, the spacing of the lines along the ground line (m), and
// its width, the lines taken times that spacing times air, the lines'
// width in the air per width along the ground line (air_width; m). With
// the exact construction each conductor's exact width stands for its run
// and for the lines taken (spacing 1). Filled as far as the study's
// conductors reach; an angle along_ground names its lines by their height
// above the ground line instead (along_cell: runs, spacing and widths
// across the lines, air per metre across), and another angle not
// from_above_ground takes nothing. The views get no window, lines or
// intervals of lines along the ground.
struct cell_record {
  std::array<double, max_conductors> start, end, taken, width;
  double step = 0.0;
};

// What a view of a cell keeps beyond its record (each may be null): the
// exact intervals of every conductor from the circle set that credits
// it; the first circle set's window and, decided literally, its lines.
struct cell_views {
  std::vector<capture_interval> *intervals = nullptr;
  sweep_window *window = nullptr;
  std::vector<line_capture> *lines = nullptr;
  const std::atomic<bool> *cancel = nullptr;
};

// The exact construction's widths e of circle set c into the cell: each
// of its conductors' width stands for its run (0 to the width) and for the
// lines taken (spacing 1), times air.
void put_exact_widths(const layout &l, std::size_t c, const exact_capture &e, double air, cell_record &cell) {
  cell.step = 1.0;
  for (std::size_t j = 0; j < static_cast<std::size_t>(l.n); ++j) {
    if (l.circle_set_of[j] == static_cast<int>(c)) {
      cell.start[j] = 0.0;
      cell.end[j] = e.width[j];
      cell.taken[j] = e.width[j];
      cell.width[j] = e.width[j] * cell.step * air;
    }
  }
}

// The lines of circle set c along the ground line (along_ground; from
// the left for theta near pi), named by their height above it: with the
// exact construction each conductor's exact width across the lines
// (exact_capture_along) stands for its run (0 to the width) and for the
// lines taken (spacing 1), otherwise the lines spacing_m apart across them
// (sweep/sweep_along.h), their run record kept by height. air is the
// lines' horizontal width in the air per metre across them (air_width).
// Over level ground only (ground.level its ground distance): a profile is
// never turned, and its stroke angles, from level ground, never run along
// it.
void along_cell(const study &s, const layout &l, const study_circles &circles, const tower_ground &ground,
                const exact_points &points, bool from_left, double air, std::size_t c, cell_record &cell) {
  const int n = l.n;
  const auto count = static_cast<std::size_t>(n);
  const circle_set set{circles.x.data(), circles.y.data(), circles.r.data(), n};
  if (s.construction == construction_kind::exact) {
    thread_local exact_capture e;
    exact_capture_along(set, from_left, ground.level, points, e);
    put_exact_widths(l, c, e, air, cell);
    return;
  }
  const along_lines lines = along_lines_of(set, ground.level, s.spacing_m);
  std::array<conductor_run, max_conductors> runs{};
  std::array<long long, max_conductors> taken{};
  int last_opened = 0;
  int last_extended = 0;
  for (std::int32_t i = 0; i < lines.count; ++i) {
    const double h = (lines.first + static_cast<double>(i)) * lines.step;
    const int k = along_capture(set, from_left, ground.level, h);
    if (k != 0) {
      record_line(runs.data(), h, k, run_opening::start_and_end, last_opened, last_extended);
      ++taken[static_cast<std::size_t>(k) - 1];
    }
  }
  cell.step = lines.step;
  for (std::size_t j = 0; j < count; ++j) {
    if (l.circle_set_of[j] == static_cast<int>(c)) {
      cell.start[j] = runs[j].start;
      cell.end[j] = runs[j].end;
      cell.taken[j] = static_cast<double>(taken[j]);
      cell.width[j] = cell.taken[j] * cell.step * air;
    }
  }
}

void cell_runs_of(const study &s, const layout &l, const current_setup &setup, double theta,
                  double air, line_decision decision, cell_record &cell,
                  const cell_views &views = {}) {
  const int n = l.n;
  const auto count = static_cast<std::size_t>(n);
  std::fill_n(cell.start.begin(), count, 0.0);
  std::fill_n(cell.end.begin(), count, 0.0);
  std::fill_n(cell.taken.begin(), count, 0.0);
  std::fill_n(cell.width.begin(), count, 0.0);
  cell.step = 0.0;
  const bool along = along_ground(theta);
  if (!from_above_ground(theta) && !along) {
    return;
  }
  for (std::size_t c = 0; c < l.heights.size(); ++c) {
    const study_circles &circles = setup.circles[c];
    if (along) {
      along_cell(s, l, circles, setup.grounds[c], setup.points[c], theta > half_pi, air, c, cell);
      continue;
    }
    if (s.construction == construction_kind::exact) {
      thread_local exact_capture e;
      const circle_set set{circles.x.data(), circles.y.data(), circles.r.data(), n};
      exact_capture_of(set, theta, setup.grounds[c], setup.points[c], setup.surface_points[c], e);
      put_exact_widths(l, c, e, air, cell);
      for (std::size_t i = 0; views.intervals != nullptr && i < e.intervals.size(); ++i) {
        if (l.circle_set_of[static_cast<std::size_t>(e.intervals[i].conductor) - 1] == static_cast<int>(c)) {
          views.intervals->push_back(e.intervals[i]);
        }
      }
      continue;
    }
    sweep_state k{};
    std::copy(circles.x.begin(), circles.x.end(), k.x.begin());
    std::copy(circles.y.begin(), circles.y.end(), k.y.begin());
    std::copy(circles.r.begin(), circles.r.end(), k.r.begin());
    const bool first = c == 0;
    sweep(k, n, theta, setup.grounds[c], circles.horizontal_pad, circles.vertical_pad, s.spacing_m,
          setup.points[c], first && views.lines != nullptr ? line_decision::literal : decision,
          first ? views.lines : nullptr, views.cancel);
    cell.step = k.window.step;
    if (first && views.window != nullptr) {
      *views.window = k.window;
    }
    for (std::size_t j = 0; j < count; ++j) {
      if (l.circle_set_of[j] == static_cast<int>(c)) {
        cell.start[j] = k.runs[j].start;
        cell.end[j] = k.runs[j].end;
        cell.taken[j] = static_cast<double>(k.taken[j]);
        cell.width[j] = cell.taken[j] * cell.step * air;
      }
    }
  }
}

// What one current-angle cell leaves for the weighting: the width of all
// runs, the share terms (all phases, then each group), and each conductor's
// weighted exposure.
void analyse_cell(const study &s, const layout &l, const current_setup &setup,
                  const stroke_angle &angle, line_decision decision, double *terms,
                  double *exposure) {
  const std::size_t shares = 1 + s.groups.size();
  const auto count = static_cast<std::size_t>(l.n);
  thread_local cell_record cell;
  cell_runs_of(s, l, setup, turned_angle(s, angle.theta), air_width(s, angle.theta), decision, cell);
  const std::array<double, max_conductors> &start = cell.start, &end = cell.end, &taken = cell.taken;
  std::array<double, max_conductors> width;
  // All sums run in conductor order.
  double w = 0.0;
  std::array<double, 1 + max_conductors> sum;
  std::array<bool, 1 + max_conductors> begun;
  std::fill_n(sum.begin(), shares, 0.0);
  std::fill_n(begun.begin(), shares, false);
  for (std::size_t k = 0; k < count; ++k) {
    width[k] = end[k] - start[k];
    w = k == 0 ? width[k] : w + width[k];
    if (!l.earthed[k]) {
      const std::size_t g = 1 + static_cast<std::size_t>(l.group[k]);
      for (std::size_t t : {std::size_t{0}, g}) {
        sum[t] = begun[t] ? sum[t] + width[k] : width[k];
        begun[t] = true;
      }
    }
  }
  terms[0] = w;
  for (std::size_t t = 0; t < shares; ++t) {
    terms[1 + t] = sum[t] * angle.weight * angle.factor / 180.0 / w;
  }
  for (std::size_t k = 0; k < count; ++k) {
    exposure[k] = taken[k] == 0.0 ? 0.0 : cell.width[k] * angle.weight * angle.factor / 180.0;
  }
}

// The lowest grid current from which on the exposure is 0 and which case
// of exposure_end that is: none and beyond_grid when the highest current is
// still exposed, none and shielded_on_grid when no current is (or the grid
// is empty).
double clear_from(const std::vector<double> &current, const std::vector<double> &exposure,
                  exposure_end &end) {
  std::size_t from = current.size();
  while (from > 0 && exposure[from - 1] == 0.0) {
    --from;
  }
  end = from == current.size() && !current.empty() ? exposure_end::beyond_grid
        : from == 0                                ? exposure_end::shielded_on_grid
                                                   : exposure_end::at_current;
  return end == exposure_end::at_current ? current[from] : not_given;
}

// Whether conductor k has exposure at one current. Every cell's exposure
// is finite and not negative, so their sum over the angles is positive
// exactly when one of them is: the angles are tried from the one that
// exposed it last (hint), and the first exposed one decides. Over a
// profile a cell is worked out only where the exact construction gives k
// an interval: elsewhere its width, and so its exposure, is 0.
bool exposed_at(const study &s, const layout &l, const std::vector<stroke_angle> &angles,
                std::size_t k, double current, std::size_t &hint) {
  const current_setup setup = setup_at(s, l, current);
  std::vector<double> terms(2 + s.groups.size()), cell(static_cast<std::size_t>(l.n));
  const auto c = static_cast<std::size_t>(l.circle_set_of[k]);
  const auto takes = [&](const stroke_angle &angle) {
    if (s.construction != construction_kind::exact || exact_level(setup.grounds[c])) {
      return true;
    }
    const double theta = turned_angle(s, angle.theta);
    const study_circles &circles = setup.circles[c];
    return from_above_ground(theta) &&
           exact_takes_over({circles.x.data(), circles.y.data(), circles.r.data(), l.n}, theta,
                            setup.grounds[c], setup.points[c], setup.surface_points[c], static_cast<int>(k));
  };
  for (std::size_t t = 0; t < angles.size(); ++t) {
    const std::size_t a = (hint + t) % angles.size();
    if (!takes(angles[a])) {
      continue;
    }
    analyse_cell(s, l, setup, angles[a], line_decision::runs, terms.data(), cell.data());
    if (cell[k] > 0.0) {
      hint = a;
      return true;
    }
  }
  return false;
}

// The current at which conductor k's exposure vanishes, between a grid
// current where it is exposed (low) and the next, where it is not (high),
// to 1/4096 of the step by bisection.
double vanishing_current(const study &s, const layout &l, const std::vector<stroke_angle> &angles,
                         std::size_t k, double low, double high) {
  std::size_t hint = 0;
  for (int step = 0; step < 12; ++step) {
    const double middle = low + (high - low) / 2.0;
    (exposed_at(s, l, angles, k, middle, hint) ? low : high) = middle;
  }
  return high;
}

// Whether cancel is given and has become true.
bool cancelled(const std::atomic<bool> *cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// How the work after the cells runs: on threads threads (team_size's), a
// stop seen when cancel becomes true, progress counting its cells.
struct run_control {
  int threads = 0;
  const std::atomic<bool> *cancel = nullptr;
  study_progress *progress = nullptr;
};

// Which of the conductors wanted (0-based, in any order) take a stroke at
// current (kA): the cells of every angle, on the threads of rc, until each
// of them has been found exposed (the cells left then are passed over, and
// so are all once a stop is asked for). Whether a conductor takes a stroke
// in a cell does not depend on the order the cells are done in: the same
// answer for every thread count. progress, when given, counts each angle's
// cell as one step more of the total.
std::vector<bool> exposed_among(const study &s, const layout &l, const std::vector<stroke_angle> &angles,
                                const std::vector<std::size_t> &wanted, double current,
                                const run_control &rc) {
  const current_setup setup = setup_at(s, l, current, rc.cancel);
  const auto count = static_cast<long long>(angles.size());
  if (rc.progress != nullptr) {
    rc.progress->total.fetch_add(count, std::memory_order_relaxed);
  }
  std::vector<bool> exposed(wanted.size(), false);
  std::atomic<std::size_t> found{0};
  const int team = team_size(rc.threads, count);
#pragma omp parallel num_threads(team)
  {
    std::vector<double> terms(2 + s.groups.size()), cell(static_cast<std::size_t>(l.n));
#pragma omp for schedule(dynamic, 1)
    for (long long a = 0; a < count; ++a) {
      if (found.load(std::memory_order_relaxed) < wanted.size() && !cancelled(rc.cancel)) {
        analyse_cell(s, l, setup, angles[static_cast<std::size_t>(a)], line_decision::runs, terms.data(),
                     cell.data());
#pragma omp critical(egm_exposed_among)
        for (std::size_t j = 0; j < wanted.size(); ++j) {
          if (!exposed[j] && cell[wanted[j]] > 0.0) {
            exposed[j] = true;
            found.fetch_add(1, std::memory_order_relaxed);
          }
        }
      }
      if (rc.progress != nullptr) {
        rc.progress->done.fetch_add(1, std::memory_order_relaxed);
      }
    }
  }
  return exposed;
}

// The current the search beyond the grid tries after current (kA): twice
// it, but never more than beyond_grid_ceiling_kA, so that the ceiling
// itself is the last one tried whatever current the search starts from
// (doubling is exact: the same currents on every machine).
double next_beyond_grid_current(double current) { return std::fmin(2.0 * current, beyond_grid_ceiling_kA); }

// The phases still exposed at the grid's highest current top (kA), each
// followed beyond it: the currents of next_beyond_grid_current from top,
// until it takes no stroke or the ceiling has been tried (none when top is
// at or above the ceiling).
std::vector<beyond_grid_phase> beyond_grid_of(const study &s, const layout &l,
                                              const std::vector<stroke_angle> &angles,
                                              const std::vector<std::size_t> &phases, double top,
                                              const run_control &rc) {
  std::vector<beyond_grid_phase> out;
  for (std::size_t k : phases) {
    out.push_back({k, top, not_given});
  }
  std::vector<std::size_t> open(out.size());
  for (std::size_t j = 0; j < open.size(); ++j) {
    open[j] = j;
  }
  double current = top;
  while (!open.empty() && current < beyond_grid_ceiling_kA && !cancelled(rc.cancel)) {
    current = next_beyond_grid_current(current);
    std::vector<std::size_t> wanted;
    for (std::size_t j : open) {
      wanted.push_back(out[j].conductor);
    }
    const std::vector<bool> exposed = exposed_among(s, l, angles, wanted, current, rc);
    std::vector<std::size_t> still;
    for (std::size_t j = 0; j < open.size(); ++j) {
      beyond_grid_phase &b = out[open[j]];
      if (exposed[j]) {
        b.exposed_kA = current;
        still.push_back(open[j]);
      } else {
        b.clear_kA = current;
      }
    }
    open = still;
  }
  return out;
}

// Which phases a current exposes, foreseen for the estimate by the exact
// construction (cheap: no stroke lines), over a profile on level ground at
// the tower's foot (a guess), angle by angle in the grid's order.
class exposure_foresight {
 public:
  explicit exposure_foresight(const study &s) : e_(s) {
    e_.construction = construction_kind::exact;
    if (!e_.profile.x.empty()) {
      const double foot = foot_height(s);
      e_.profile = {};
      for (study_conductor &c : e_.conductors) {
        c.y -= foot;
      }
    }
    l_ = layout_of(e_);
    angles_ = angle_grid(e_.angles);
    for (std::size_t k = 0; k < l_.earthed.size(); ++k) {
      if (!l_.earthed[k]) {
        phases_.push_back(k);
      }
    }
  }

  std::size_t angles() const { return angles_.size(); }
  const std::vector<std::size_t> &phases() const { return phases_; }

  // For each of phases, the first angle exposing it at current (kA), or
  // angles() when none does.
  std::vector<std::size_t> first_exposing(double current, const std::vector<std::size_t> &phases) const {
    const current_setup setup = setup_at(e_, l_, current);
    std::vector<std::size_t> first(phases.size(), angles_.size());
    std::vector<double> terms(2 + e_.groups.size()), cell(static_cast<std::size_t>(l_.n));
    std::size_t found = 0;
    for (std::size_t a = 0; a < angles_.size() && found < phases.size(); ++a) {
      analyse_cell(e_, l_, setup, angles_[a], line_decision::runs, terms.data(), cell.data());
      for (std::size_t j = 0; j < phases.size(); ++j) {
        if (first[j] == angles_.size() && cell[phases[j]] > 0.0) {
          first[j] = a;
          ++found;
        }
      }
    }
    return first;
  }

 private:
  study e_;
  layout l_;
  std::vector<stroke_angle> angles_;
  std::vector<std::size_t> phases_;
};

// Expected work after the grid's cells: its cells and their time on one
// thread (s).
struct search_work {
  double cells = 0.0, seconds = 0.0;
};

// The search beyond the grid as the analysis is expected to run it, for
// the estimate: its cells (the angles of every current it tries) and their
// time. Which phases take a stroke at the grid's highest current, and at
// each current tried, is foreseen (exposure_foresight) in the order
// exposed_among goes on one thread: a current where every phase followed is
// exposed costs the cells up to the last one's first exposing angle, one
// where some phase is not every angle's cell. Each of those cells costs
// what work_at gives the study itself at that current, and over a profile
// each current its capture surfaces too.
search_work beyond_grid_expected(const study &s, const layout &l, const exposure_foresight &f) {
  search_work w;
  if (s.count <= 0) {
    return w;
  }
  const auto angles = static_cast<double>(f.angles());
  std::vector<std::size_t> open = f.phases();
  double current = grid_current(s, s.count - 1);
  std::vector<std::size_t> first = f.first_exposing(current, open);
  while (true) {
    std::vector<std::size_t> still;
    for (std::size_t j = 0; j < open.size(); ++j) {
      if (first[j] < f.angles()) {
        still.push_back(open[j]);
      }
    }
    open = still;
    if (open.empty() || !(current < beyond_grid_ceiling_kA)) {
      return w;
    }
    current = next_beyond_grid_current(current);
    first = f.first_exposing(current, open);
    std::size_t done = 0;
    for (const std::size_t a : first) {
      done = std::max(done, a + 1);
    }
    const current_work c = work_at(s, l, current);
    w.cells += angles;
    w.seconds += c.surface + static_cast<double>(std::min(done, f.angles())) * c.cell;
  }
}

// The exact construction's search of I_m between two grid currents
// (vanishing_current: 12 halvings, each a current's circle sets and its
// cells up to the first exposing angle), for every phase foreseen exposed
// at the grid's lowest current and clear at its highest; each halving
// counted at the highest current's costs (the surfaces grow with the
// current: a bound) and half the angles' cells. None with stroke lines.
search_work maximum_current_expected(const study &s, const layout &l, const exposure_foresight &f) {
  search_work w;
  if (s.construction != construction_kind::exact || s.count < 2) {
    return w;
  }
  const std::vector<std::size_t> low = f.first_exposing(grid_current(s, 0), f.phases());
  const std::vector<std::size_t> high = f.first_exposing(grid_current(s, s.count - 1), f.phases());
  const current_work c = work_at(s, l, grid_current(s, s.count - 1));
  for (std::size_t j = 0; j < low.size(); ++j) {
    if (low[j] < f.angles() && high[j] == f.angles()) {
      w.cells += 12.0 * static_cast<double>(f.angles()) / 2.0;
      w.seconds += 12.0 * (c.surface + static_cast<double>(f.angles()) / 2.0 * c.cell);
    }
  }
  return w;
}

// Every current-angle cell's terms (analyse_cell's): the width of all runs,
// the share terms, then each conductor's weighted exposure; currents outer,
// angles inner.
struct cell_table {
  int currents = 0, angles = 0;
  std::size_t shares = 0, conductors = 0;
  std::vector<double> terms;
  std::size_t per_cell() const { return 1 + shares + conductors; }
  const double *at(int i, int a) const {
    return terms.data() + (static_cast<std::size_t>(i) * static_cast<std::size_t>(angles) +
                           static_cast<std::size_t>(a)) * per_cell();
  }
  double *at(int i, int a) { return const_cast<double *>(static_cast<const cell_table &>(*this).at(i, a)); }
};

// The steps of an analysis's progress: a cell is one, a current's
// preparation (its profile's capture surfaces) as many as the cells its
// estimated time would do (work_of), at least one over a profile, none
// without.
struct progress_steps {
  std::vector<long long> current;
  long long total = 0;
};

progress_steps steps_of(const study &s, const layout &l, long long cells) {
  progress_steps p;
  p.total = cells;
  const int currents = s.count < 0 ? 0 : s.count;
  p.current.assign(static_cast<std::size_t>(currents), 0);
  if (s.profile.x.empty()) {
    return p;
  }
  const work_model m = work_of(s, l);
  const double per_cell = cells > 0 && m.cell_seconds > 0.0 ? m.cell_seconds / static_cast<double>(cells) : 1.0;
  const auto steps = [&](double seconds) {
    return static_cast<long long>(std::fmin(std::fmax(std::round(seconds / per_cell), 1.0), 1e12));
  };
  for (std::size_t i = 0; i < p.current.size(); ++i) {
    p.current[i] = steps(m.current_seconds[i]);
    p.total += p.current[i];
  }
  return p;
}

// Every cell on its own, in any order, on any thread, after what the cells
// of each current share. A current's preparation not begun when cancel
// becomes true is left out (and not counted), one under way is left
// unfinished, and so are the cells not begun (their terms 0). progress,
// when given, counts each current's steps as its preparation ends and each
// cell as it is done.
cell_table tabulate(const study &s, const layout &l, const std::vector<stroke_angle> &angles,
                    int threads, const std::atomic<bool> *cancel, line_decision decision,
                    study_progress *progress, const progress_steps &steps) {
  cell_table t;
  t.currents = s.count < 0 ? 0 : s.count;
  t.angles = static_cast<int>(angles.size());
  t.shares = 1 + s.groups.size();
  t.conductors = static_cast<std::size_t>(l.n);
  const long long cells = static_cast<long long>(t.currents) * t.angles;
  t.terms.assign(static_cast<std::size_t>(cells) * t.per_cell(), 0.0);
  const int team = team_size(threads, cells);
  std::vector<current_setup> setups(static_cast<std::size_t>(t.currents));
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
  for (int i = 0; i < t.currents; ++i) {
    const auto iu = static_cast<std::size_t>(i);
    if (!cancelled(cancel)) {
      setups[iu] = setup_at(s, l, grid_current(s, i), cancel);
      if (progress != nullptr) {
        progress->done.fetch_add(steps.current[iu], std::memory_order_relaxed);
      }
    }
  }
  if (cancelled(cancel)) {
    return t;
  }
  // Cells are independent (each reads only its current's setup and its
  // angle, and writes only its own terms; the weighting sums them in its
  // own order afterwards), so their order changes no bit. Current-major:
  // a chunk's cells share one current's setup, which stays in cache, and
  // write neighbouring terms.
#pragma omp parallel for schedule(dynamic, 8) num_threads(team)
  for (long long cell = 0; cell < cells; ++cell) {
    if (!cancelled(cancel)) {
      const int i = static_cast<int>(cell / t.angles);
      const int a = static_cast<int>(cell % t.angles);
      double *const at = t.at(i, a);
      analyse_cell(s, l, setups[static_cast<std::size_t>(i)], angles[static_cast<std::size_t>(a)],
                   decision, at, at + 1 + t.shares);
    }
    if (progress != nullptr) {
      progress->done.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return t;
}

// The weighting, in one fixed order, currents outer and angles inner: each
// conductor's exposure and each share per current (an angle where nothing
// is exposed, w == 0, adds no share), the grid's currents and weights into
// r; returns the current-weighted sums of the shares.
std::vector<double> weigh(const study &s, const cell_table &t, study_result &r) {
  const auto n_currents = static_cast<std::size_t>(t.currents);
  r.exposure.assign(t.conductors, std::vector<double>(n_currents, 0.0));
  r.share.assign(t.shares, std::vector<double>(n_currents, 0.0));
  std::vector<double> weighted(t.shares, 0.0);
  for (int i = 0; i < t.currents; ++i) {
    const double current = grid_current(s, i);
    const double weight = current_weight(s.currents, current, s.step_kA);
    r.current.push_back(current);
    r.weight.push_back(weight);
    const auto iu = static_cast<std::size_t>(i);
    for (int a = 0; a < t.angles; ++a) {
      const double *const cell = t.at(i, a);
      for (std::size_t k = 0; k < t.conductors; ++k) {
        r.exposure[k][iu] += cell[1 + t.shares + k];
      }
      if (cell[0] == 0.0) {
        continue;
      }
      for (std::size_t v = 0; v < t.shares; ++v) {
        r.share[v][iu] += cell[1 + v];
      }
    }
    for (std::size_t v = 0; v < t.shares; ++v) {
      weighted[v] += r.share[v][iu] * weight;
    }
  }
  return weighted;
}

// The share rates of the weighted sums W: width_term * (((m2 * m1 * W) /
// 1000) * 100) * slope_factor, width_term = y1^0.6 * 28 + the shield wires'
// spread.
void share_rates(const study &s, const layout &l, const std::vector<double> &weighted,
                 study_result &r) {
  for (double w : weighted) {
    r.rate.push_back(share_rate(w, l.first_shield_height - foot_height(s), l.shield_spread, s.rate_multiplier_1,
                                s.rate_multiplier_2, s.slope_degrees));
  }
}

// The exposures of the groups and of all phases, and SFR, SFFOR and I_m per
// conductor, per group and for all phases.
void figures(const study &s, const layout &l, const std::vector<stroke_angle> &angles,
             const run_control &rc, beyond_grid_search search, study_result &r) {
  const std::atomic<bool> *cancel = rc.cancel;
  const std::size_t n = static_cast<std::size_t>(l.n);
  const std::size_t groups = s.groups.size();
  r.group_exposure.assign(groups, std::vector<double>(r.current.size(), 0.0));
  r.total_exposure.assign(r.current.size(), 0.0);
  const auto rate_of = [&](const std::vector<double> &exposure, double from) {
    double sum = 0.0;
    for (std::size_t i = 0; i < exposure.size(); ++i) {
      if (!(r.current[i] < from)) {
        sum += exposure[i] * r.weight[i];
      }
    }
    return 0.1 * s.ground_flash_density * sum;
  };
  r.sfr.group.assign(groups, 0.0);
  r.sffor.group.assign(groups, 0.0);
  r.max_current.group.assign(groups, not_given);
  r.max_current_end.group.assign(groups, exposure_end::shielded_on_grid);
  r.max_current.total = not_given;
  r.max_current_end.total = exposure_end::shielded_on_grid;
  // A group's and the total's I_m: beyond the grid when a member's is, else
  // the highest of their members' currents (a shielded member adds none).
  const auto merge = [](exposure_end &end, double &im, exposure_end member, double member_im) {
    if (end == exposure_end::beyond_grid || member == exposure_end::shielded_on_grid) {
      return;
    }
    im = member == exposure_end::beyond_grid ? not_given
         : end == exposure_end::at_current   ? std::max(im, member_im)
                                             : member_im;
    end = member;
  };
  bool any_phase = false;
  std::vector<std::size_t> beyond;
  r.phases = phase_insulations(s);
  for (std::size_t k = 0; k < n; ++k) {
    const double ic = r.phases[k].shielding_failure_critical_kA;
    const double sfr = rate_of(r.exposure[k], -HUGE_VAL);
    const double sffor = std::isnan(ic) ? not_given : rate_of(r.exposure[k], ic);
    exposure_end end = exposure_end::at_current;
    double im = clear_from(r.current, r.exposure[k], end);
    const auto at = std::find(r.current.begin(), r.current.end(), im);
    if (s.construction == construction_kind::exact && !l.earthed[k] && at != r.current.begin() && at != r.current.end()) {
      // On the current itself, not on the grid.
      im = vanishing_current(s, l, angles, k, *(at - 1), im);
    }
    r.sfr.conductor.push_back(sfr);
    r.sffor.conductor.push_back(sffor);
    r.max_current.conductor.push_back(im);
    r.max_current_end.conductor.push_back(end);
    if (l.earthed[k]) {
      continue;
    }
    if (end == exposure_end::beyond_grid) {
      beyond.push_back(k);
    }
    const auto g = static_cast<std::size_t>(l.group[k]);
    for (std::size_t i = 0; i < r.total_exposure.size(); ++i) {
      r.group_exposure[g][i] += r.exposure[k][i];
      r.total_exposure[i] += r.exposure[k][i];
    }
    r.sfr.group[g] += sfr;
    r.sffor.group[g] += sffor;
    merge(r.max_current_end.group[g], r.max_current.group[g], end, im);
    r.sfr.total += sfr;
    r.sffor.total += sffor;
    merge(r.max_current_end.total, r.max_current.total, end, im);
    any_phase = true;
  }
  if (!any_phase) {
    r.sffor.total = not_given;
  }
  if (search == beyond_grid_search::follow && !beyond.empty() && !(cancel != nullptr && cancel->load())) {
    r.beyond_grid = beyond_grid_of(s, l, angles, beyond, r.current.back(), rc);
  }
}

}  // namespace

study_circles circles_of(const study &s, double current, double h) {
  const std::size_t n = s.conductors.size();
  study_circles c;
  c.distances = model_distances(s.distance_model, current, h);
  std::vector<double> x(n), y(n);
  for (std::size_t k = 0; k < n; ++k) {
    x[k] = s.conductors[k].x;
    y[k] = s.conductors[k].y;
  }
  c.x.resize(n);
  c.y.resize(n);
  turn_points(static_cast<int>(n), x.data(), y.data(), s.slope_degrees, c.x.data(), c.y.data());
  for (const study_conductor &k : s.conductors) {
    c.r.push_back(k.role == conductor_role::phase ? c.distances.phase : c.distances.shield);
  }
  const window_pads pads = distance_model(s.distance_model.kind).pads(c.distances);
  c.horizontal_pad = pads.horizontal;
  c.vertical_pad = pads.vertical;
  return c;
}

double first_circle_set_height(const study &s) { return layout_of(s).heights[0] - foot_height(s); }

double share_rate(double weighted, double first_shield_height, double shield_spread,
                  double rate_multiplier_1, double rate_multiplier_2, double slope_degrees) {
  const double width_term = guarded_pow(first_shield_height, 0.6) * 28.0 + shield_spread;
  return width_term * (rate_multiplier_2 * rate_multiplier_1 * weighted / 1000.0 * 100.0) *
         share_rate_slope_factor(slope_degrees);
}

study_cell study_cell_runs(const study &s, double current, double theta, const cell_request &request) {
  const layout l = layout_of(s);
  const current_setup setup = setup_at(s, l, current);
  cell_record record;
  study_cell cell;
  cell_runs_of(s, l, setup, turned_angle(s, theta), air_width(s, theta), request.decision, record,
               {&cell.intervals, &cell.window, request.lines ? &cell.lines : nullptr, request.cancel});
  const auto n = static_cast<long>(l.n);
  cell.start.assign(record.start.begin(), record.start.begin() + n);
  cell.end.assign(record.end.begin(), record.end.begin() + n);
  cell.width.assign(record.width.begin(), record.width.begin() + n);
  std::stable_sort(cell.intervals.begin(), cell.intervals.end(),
                   [](const capture_interval &a, const capture_interval &b) { return a.from < b.from; });
  return cell;
}

double air_width(const study &s, double theta) {
  if (s.slope_mode != slope_treatment::vertical) {
    return 1.0;
  }
  const double slope = s.slope_degrees / 180.0 * pi;
  if (theta == half_pi) {
    return std::cos(slope);
  }
  const double turned = turned_angle(s, theta);
  if (along_ground(turned)) {
    return 1.0 / std::sin(theta);
  }
  return std::sin(turned) / std::sin(theta);
}

bool from_above_ground(double theta) { return theta >= parallel_angle && theta <= pi - parallel_angle; }

bool along_ground(double theta) {
  return std::fabs(theta) < parallel_angle || std::fabs(theta - pi) < parallel_angle;
}

double turned_angle(const study &s, double theta) {
  return s.slope_mode == slope_treatment::vertical ? theta + s.slope_degrees / 180.0 * pi : theta;
}

study_size estimate_study(const study &s) {
  study_size z;
  const layout l = layout_of(s);
  const double angles = angle_grid_count(s.angles);
  const double currents = s.count < 0 ? 0.0 : static_cast<double>(s.count);
  const double n = static_cast<double>(l.n);
  const double shares = 1.0 + static_cast<double>(s.groups.size());
  const double heights = static_cast<double>(l.heights.size());
  z.cells = currents * angles;
  const double table = z.cells * (1.0 + shares + n) * sizeof(double);
  // Per circle set: the circles, at most 8 n event points (the outline of
  // n circles has at most 6 n - 12 corners, each circle meets the ground
  // line twice), the circle lists, and the vectors' own records.
  const double circle_set = n * 3.0 * 8.0 + 8.0 * n * 16.0 + n * 20.0 + 256.0;
  const double setups = currents * heights * circle_set;
  const double grid = angles * sizeof(stroke_angle);
  const double result = currents * (n + 2.0 * shares + static_cast<double>(s.groups.size()) + 3.0) * 8.0;
  z.work = z.cells * heights * n;
  const work_model m = work_of(s, l);
  z.profile_bytes = m.surface_bytes;
  z.bytes = table + setups + grid + result + z.profile_bytes;
  z.preparation_seconds = 0.0;
  for (const double t : m.current_seconds) {
    z.preparation_seconds += t;
  }
  const exposure_foresight foresight(s);
  const search_work b = beyond_grid_expected(s, l, foresight);
  z.beyond_grid_cells = b.cells;
  z.beyond_grid_seconds = b.seconds;
  z.maximum_current_seconds = maximum_current_expected(s, l, foresight).seconds;
  z.seconds = m.cell_seconds + z.preparation_seconds + z.beyond_grid_seconds + z.maximum_current_seconds;
  z.literal_seconds = m.literal_seconds;
  return z;
}

double study_memory_bound() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGESIZE);
  const double cap = 4.0 * 1024.0 * 1024.0 * 1024.0;
  if (pages <= 0 || page <= 0) {
    return cap;
  }
  return std::fmin(cap, static_cast<double>(pages) * static_cast<double>(page) / 2.0);
}

std::string check_study_size(const study &s, std::string &warning, double *seconds) {
  warning.clear();
  const study_size z = estimate_study(s);
  if (seconds != nullptr) {
    *seconds = z.seconds;
  }
  const double bound = study_memory_bound();
  const std::size_t points = s.profile.x.size();
  char text[640];
  if (!(z.bytes <= bound)) {
    if (z.profile_bytes > 0.5 * z.bytes) {
      std::snprintf(text, sizeof text,
                    "the analysis would hold about %.3g GB (the capture surfaces "
                    "of a ground profile of %zu points over %.4g currents and %.4g angles), more than "
                    "the %.3g GB a study may take (half the physical memory, at most 4 GiB): fewer "
                    "profile points (a coarser cut), fewer currents or a coarser angle step",
                    z.bytes / 1e9, points, static_cast<double>(s.count), z.cells / std::fmax(s.count, 1),
                    bound / 1e9);
    } else {
      std::snprintf(text, sizeof text,
                    "the analysis would hold about %.3g GB (%.4g current-angle cells of %zu "
                    "conductors), more than the %.3g GB a study may take (half the physical "
                    "memory, at most 4 GiB): fewer currents, a coarser angle step or fewer "
                    "conductors",
                    z.bytes / 1e9, z.cells, s.conductors.size(), bound / 1e9);
    }
    return text;
  }
  if (!(z.seconds <= long_run_seconds)) {
    const bool hours = z.seconds > 2.0 * 3600.0;
    const double amount = std::ceil(z.seconds / (hours ? 3600.0 : 60.0));
    std::string why;
    if (z.literal_seconds > 0.5 * z.seconds) {
      why += ", their stroke lines decided one by one (circles reaching 1000 m below the ground: "
             "a striking distance law giving smaller radii, fewer high currents or a wider spacing_m)";
    }
    if (z.beyond_grid_seconds > 0.5 * z.seconds) {
      char beyond[160];
      std::snprintf(beyond, sizeof beyond,
                    ", most of it following a phase still exposed at the grid's highest current to "
                    "higher currents (doubled up to %s kA)",
                    std::to_string(static_cast<long long>(beyond_grid_ceiling_kA)).c_str());
      why += beyond;
    }
    if (z.preparation_seconds > 0.5 * z.seconds) {
      why += ", most of it preparing the ground profile of " + std::to_string(points) +
             " points (fewer points, fewer currents or fewer angles)";
    }
    std::snprintf(text, sizeof text,
                  "this study will take about %.0f %s on one thread (less on several): %.4g "
                  "current-angle cells of %zu conductors%s",
                  amount, hours ? "hours" : "minutes", z.cells, s.conductors.size(), why.c_str());
    warning = text;
  }
  return "";
}

study_result analyse_study(const study &s, int threads, const std::atomic<bool> *cancel,
                           line_decision decision, study_progress *progress, beyond_grid_search beyond) {
  const std::vector<stroke_angle> angles = angle_grid(s.angles);
  const layout l = layout_of(s);
  const long long cells = static_cast<long long>(s.count < 0 ? 0 : s.count) * static_cast<long long>(angles.size());
  progress_steps steps;
  steps.current.assign(static_cast<std::size_t>(s.count < 0 ? 0 : s.count), 0);
  steps.total = cells;
  if (progress != nullptr) {
    steps = steps_of(s, l, cells);
    progress->done.store(0);
    progress->total.store(steps.total);
  }
  study_result r;
  if (cancelled(cancel)) {
    return r;
  }
  const cell_table table = tabulate(s, l, angles, threads, cancel, decision, progress, steps);
  if (cancelled(cancel)) {
    return r;
  }
  const std::vector<double> weighted = weigh(s, table, r);
  share_rates(s, l, weighted, r);
  figures(s, l, angles, {threads, cancel, progress}, beyond, r);
  r.backflash = backflash_of_study(s, r.sffor.total, r.phases);
  return r;
}

}  // namespace egm
