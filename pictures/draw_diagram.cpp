#include "pictures/draw_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/profile_file.h"
#include "pictures/picture.h"
#include "geometry/constants.h"

namespace egm {

namespace {

// From the turned frame (ground line horizontal) back to the tower frame.
plane_point to_tower(double x, double y, double slope_degrees) {
  const double a = slope_degrees / 180.0 * pi;
  return {x * std::cos(a) + y * std::sin(a), -x * std::sin(a) + y * std::cos(a)};
}

void line_to(cairo_t *cr, const diagram_view &v, const plane_point &p, bool move) {
  const plane_point q = diagram_pixel(v, p[0], p[1]);
  if (move) {
    cairo_move_to(cr, q[0], q[1]);
  } else {
    cairo_line_to(cr, q[0], q[1]);
  }
}

// Lines along the ground line: the turned-frame x of the first circle's
// edge they meet coming from upstream (the least cx - r from the left, the
// greatest cx + r from the right; infinite with no finite circle).
double upstream_edge(const sweep_picture &sweep) {
  double edge = sweep.from_left ? HUGE_VAL : -HUGE_VAL;
  for (const picture_conductor &k : sweep.conductors) {
    if (std::isfinite(k.rx) && std::isfinite(k.r)) {
      edge = sweep.from_left ? std::min(edge, k.rx - k.r) : std::max(edge, k.rx + k.r);
    }
  }
  return edge;
}

bool took_lines(const sweep_picture &p, std::size_t ku) {
  return !(p.start[ku] == 0.0 && p.end[ku] == 0.0);
}

}  // namespace

diagram_ground diagram_ground_of(const study &s) {
  diagram_ground g;
  g.profile = s.profile;
  for (const study_conductor &c : s.conductors) {
    g.object.push_back(c.role == conductor_role::object);
  }
  return g;
}

diagram_view diagram_view_of(const sweep_picture &sweep, int width, int height,
                             const diagram_ground &ground) {
  const double slope_degrees = sweep.slope_degrees;
  const auto finite = [](const plane_point &p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]);
  };
  diagram_view v{};
  v.left = 70.0;
  v.top = 64.0;
  v.right = width - 260.0;
  v.bottom = height - 56.0;
  // The world shown: every capture circle, and the ground below the tower.
  double x_lo = HUGE_VAL, x_hi = -HUGE_VAL, y_lo = 0.0, y_hi = -HUGE_VAL;
  for (const picture_conductor &k : sweep.conductors) {
    const plane_point c = to_tower(k.rx, k.ry, slope_degrees);
    const double r = k.r;
    if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(r))) {
      continue;
    }
    x_lo = std::min(x_lo, c[0] - r);
    x_hi = std::max(x_hi, c[0] + r);
    y_lo = std::min(y_lo, c[1] - r);
    y_hi = std::max(y_hi, c[1] + r);
  }
  // and every exposure run on the ground line (lines along it: across
  // them, at the circles' upstream edge).
  const double edge = sweep.along ? upstream_edge(sweep) : 0.0;
  for (std::size_t k = 0; k < sweep.start.size() && x_lo < x_hi; ++k) {
    for (double g : {sweep.start[k], sweep.end[k]}) {
      const plane_point p = sweep.along ? to_tower(edge, g, slope_degrees) : to_tower(g, 0.0, slope_degrees);
      if (finite(p) && !(sweep.start[k] == 0.0 && sweep.end[k] == 0.0)) {
        x_lo = std::min(x_lo, p[0]);
        x_hi = std::max(x_hi, p[0]);
        y_lo = std::min(y_lo, p[1]);
        y_hi = std::max(y_hi, p[1]);
      }
    }
  }
  if (!(x_lo < x_hi)) {
    x_lo = -100.0;
    x_hi = 100.0;
    y_hi = 100.0;
  }
  y_lo = std::max(y_lo, -0.15 * (y_hi - y_lo));
  // The profile under the span shown: its points within it and its
  // heights at both ends.
  const ground_profile &p = ground.profile;
  if (p.x.size() >= 2) {
    double z_lo = std::min(profile_height(p, x_lo), profile_height(p, x_hi));
    for (std::size_t k = 0; k < p.x.size(); ++k) {
      z_lo = p.x[k] >= x_lo && p.x[k] <= x_hi ? std::min(z_lo, p.z[k]) : z_lo;
    }
    y_lo = std::min(y_lo, z_lo - 0.05 * (y_hi - z_lo));
  }
  const double pad = 0.04 * (x_hi - x_lo);
  x_lo -= pad;
  x_hi += pad;
  y_hi += pad;
  y_lo -= pad;
  const double sx = (v.right - v.left) / (x_hi - x_lo);
  const double sy = (v.bottom - v.top) / (y_hi - y_lo);
  v.scale = std::min(sx, sy);
  // Centre the world in the plot area.
  v.x0 = x_lo - ((v.right - v.left) / v.scale - (x_hi - x_lo)) / 2.0;
  v.y0 = y_hi + ((v.bottom - v.top) / v.scale - (y_hi - y_lo)) / 2.0;
  return v;
}

plane_point diagram_pixel(const diagram_view &v, double x, double y) {
  return {v.left + (x - v.x0) * v.scale, v.top + (v.y0 - y) * v.scale};
}

namespace {

// A world box, m: x from x0 to x1, y from y0 to y1.
struct world_box {
  double x0, x1, y0, y1;
};

// The segment a-b cut to the box by Liang and Barsky's parameters: false
// when no part of it lies within (NaN ends included).
bool clip_segment(const world_box &b, plane_point &a, plane_point &e) {
  const double dx = e[0] - a[0];
  const double dy = e[1] - a[1];
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a[0] - b.x0, b.x1 - a[0], a[1] - b.y0, b.y1 - a[1]};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(q[i])) {
      return false;
    }
    if (p[i] == 0.0) {
      if (q[i] < 0.0) {
        return false;
      }
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) {
    return false;
  }
  const plane_point s = a;
  a = {s[0] + t0 * dx, s[1] + t0 * dy};
  e = {s[0] + t1 * dx, s[1] + t1 * dy};
  return true;
}

// The polyline's parts within the box appended to out, each a polyline of
// its own.
void clip_polyline(const world_box &b, const std::vector<plane_point> &line,
                   std::vector<std::vector<plane_point>> &out) {
  bool open = false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    plane_point a = line[i], e = line[i + 1];
    if (!clip_segment(b, a, e)) {
      open = false;
      continue;
    }
    if (!open || out.back().back() != a) {
      out.push_back({a});
    }
    out.back().push_back(e);
    open = e == line[i + 1];
  }
}

// The polygon cut to the box, one side after another (Sutherland and
// Hodgman): the box is convex, so the part within is one polygon.
std::vector<plane_point> clip_polygon(const world_box &b, std::vector<plane_point> poly) {
  for (int side = 0; side < 4 && !poly.empty(); ++side) {
    const int axis = side / 2;
    const double edge = side == 0 ? b.x0 : side == 1 ? b.x1 : side == 2 ? b.y0 : b.y1;
    const bool keep_above = side % 2 == 0;
    const auto inside = [&](const plane_point &p) {
      return keep_above ? p[axis] >= edge : p[axis] <= edge;
    };
    std::vector<plane_point> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const plane_point &a = poly[i];
      const plane_point &e = poly[(i + 1) % poly.size()];
      if (inside(a)) {
        out.push_back(a);
      }
      if (inside(a) != inside(e)) {
        const double t = (edge - a[axis]) / (e[axis] - a[axis]);
        plane_point c{a[0] + t * (e[0] - a[0]), a[1] + t * (e[1] - a[1])};
        c[axis] = edge;
        out.push_back(c);
      }
    }
    poly = std::move(out);
  }
  return poly;
}

}  // namespace

diagram_outline diagram_outline_of(const diagram_view &v, const ground_profile &p, double rho,
                                   double margin) {
  diagram_outline o;
  if (p.x.size() < 2 || p.x.size() != p.z.size()) {
    return o;
  }
  const double m = margin / v.scale;
  const world_box box{v.x0 - m, v.x0 + (v.right - v.left) / v.scale + m,
                      v.y0 - (v.bottom - v.top) / v.scale - m, v.y0 + m};
  // The level ends reach past the box on both sides.
  const double far_left = std::min(box.x0, p.x.front()) - 1.0;
  const double far_right = std::max(box.x1, p.x.back()) + 1.0;
  std::vector<plane_point> line{{far_left, p.z.front()}};
  for (std::size_t k = 0; k < p.x.size(); ++k) {
    line.push_back({p.x[k], p.z[k]});
  }
  line.push_back({far_right, p.z.back()});
  clip_polyline(box, line, o.profile);
  const double deep = std::min(*std::min_element(p.z.begin(), p.z.end()), box.y0) - 1.0;
  std::vector<plane_point> region = line;
  region.push_back({far_right, deep});
  region.push_back({far_left, deep});
  o.below = clip_polygon(box, std::move(region));
  // Pieces that meet are drawn as one line, so that its dashes run on.
  std::vector<std::vector<plane_point>> joined;
  for (const surface_piece &s : capture_surface(p, rho)) {
    std::vector<plane_point> piece;
    if (s.kind == piece_kind::arc) {
      if (s.cx + s.r < box.x0 || s.cx - s.r > box.x1 || s.cy + s.r < box.y0 ||
          s.cy - s.r > box.y1) {
        continue;
      }
      // Chords of sagitta r (1 - cos(da / 2)) <= 2 pixels.
      const double r_px = s.r * v.scale;
      const double da = r_px > 2.0 ? 2.0 * std::acos(1.0 - 2.0 / r_px) : s.a0 - s.a1;
      const int steps = std::max(1, static_cast<int>(std::ceil((s.a0 - s.a1) / da)));
      for (int i = 0; i <= steps; ++i) {
        const double a = i == steps ? s.a1 : s.a0 - (s.a0 - s.a1) * i / steps;
        piece.push_back({s.cx + s.r * std::cos(a), s.cy + s.r * std::sin(a)});
      }
    } else if (s.kind == piece_kind::segment) {
      piece = {{s.x0, s.y0}, {s.x1, s.y1}};
    } else {
      // A ray is level: its infinite end may be brought in.
      piece = {{std::max(s.x0, far_left), s.y0}, {std::min(s.x1, far_right), s.y1}};
    }
    if (!joined.empty() && joined.back().back() == piece.front()) {
      joined.back().insert(joined.back().end(), piece.begin() + 1, piece.end());
    } else {
      joined.push_back(std::move(piece));
    }
  }
  for (const std::vector<plane_point> &curve : joined) {
    clip_polyline(box, curve, o.surface);
  }
  return o;
}

namespace {

// What every piece of the drawing needs: the context, the view, the sweep,
// and the size of the world the plot area shows.
struct diagram_canvas {
  cairo_t *cr;
  const diagram_view &v;
  const sweep_picture &sweep;
  double world_w, world_h;  // m
  double reach;             // m, far beyond the plot area
  const diagram_ground &ground;
};

bool is_object(const diagram_canvas &d, std::size_t k) {
  return k < d.ground.object.size() && d.ground.object[k];
}

bool has_profile(const diagram_canvas &d) { return d.ground.profile.x.size() >= 2; }

// The colour of conductor k (0-based) of the picture.
rgb colour_of(const diagram_canvas &d, std::size_t k) {
  return is_object(d, k) ? object_colour() : group_colour(d.sweep.conductors[k].group);
}

// Ticks in metres and a light grid, with the axis titles.
void draw_axes(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  const diagram_view &v = d.v;
  cairo_set_line_width(cr, 1.0);
  for (double t : axis_ticks(v.x0, v.x0 + d.world_w, 10)) {
    const plane_point p = diagram_pixel(v, t, v.y0);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, p[0], v.top);
    cairo_line_to(cr, p[0], v.bottom);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    draw_text(cr, p[0], v.bottom + 16.0, tick_label(t), 11.0, 0.5);
  }
  for (double t : axis_ticks(v.y0 - d.world_h, v.y0, 8)) {
    const plane_point p = diagram_pixel(v, v.x0, t);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, v.left, p[1]);
    cairo_line_to(cr, v.right, p[1]);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    draw_text(cr, v.left - 6.0, p[1] + 4.0, tick_label(t), 11.0, 1.0);
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  draw_text(cr, (v.left + v.right) / 2.0, v.bottom + 36.0, "horizontal position (m)", 12.0, 0.5);
  draw_text_turned(cr, v.left - 48.0, (v.top + v.bottom) / 2.0, "height (m)", 12.0, -half_pi);
}

// Stroke lines along the ground line, from far upstream to where they are
// taken; those taken by none across the whole picture.
void draw_along_lines(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  const double slope = d.sweep.slope_degrees;
  const double upstream = d.sweep.from_left ? -d.reach : d.reach;
  cairo_set_line_width(cr, 1.0);
  for (const along_line &line : d.sweep.along_lines) {
    const auto c = static_cast<std::size_t>(line.conductor);
    set_colour(cr, c == 0 ? ground_colour() : colour_of(d, c - 1), c == 0 ? 0.45 : 0.6);
    line_to(cr, d.v, to_tower(upstream, line.height, slope), true);
    line_to(cr, d.v, to_tower(c == 0 ? -upstream : line.taken_at, line.height, slope), false);
    cairo_stroke(cr);
  }
}

// Stroke lines, down to where they are taken.
void draw_stroke_lines(const diagram_canvas &d) {
  if (d.sweep.along) {
    draw_along_lines(d);
    return;
  }
  cairo_t *cr = d.cr;
  const double slope = d.sweep.slope_degrees;
  const double theta = d.sweep.theta;
  const double cot = std::cos(theta) / std::sin(theta);
  cairo_set_line_width(cr, 1.0);
  for (const line_capture &line : d.sweep.lines) {
    const auto c = static_cast<std::size_t>(line.conductor);
    set_colour(cr, c == 0 ? ground_colour() : colour_of(d, c - 1), c == 0 ? 0.45 : 0.6);
    // Over a profile, a line the ground takes ends where it enters the
    // ground's capture region.
    const double h = c == 0 && has_profile(d)
                         ? ground_entry_height(d.ground.profile, d.sweep.distances.ground, theta, line.g)
                         : line.height;
    line_to(cr, d.v, to_tower(line.g + d.reach * cot, d.reach, slope), true);
    line_to(cr, d.v, to_tower(line.g + h * cot, h, slope), false);
    cairo_stroke(cr);
  }
}

// The profile filled below, and, dashed, its capture surface at the ground
// striking distance: offset segments, arcs round convex corners, level rays;
// each cut to the plot area first (diagram_outline_of).
void draw_profile(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  const diagram_outline o = diagram_outline_of(d.v, d.ground.profile, d.sweep.distances.ground);
  const auto trace = [&](const std::vector<plane_point> &points) {
    for (std::size_t k = 0; k < points.size(); ++k) {
      line_to(cr, d.v, points[k], k == 0);
    }
  };
  cairo_new_path(cr);
  if (!o.below.empty()) {
    trace(o.below);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.80, 0.70, 0.52, 0.55);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0.35, 0.22, 0.10);
  cairo_set_line_width(cr, 2.5);
  for (const std::vector<plane_point> &part : o.profile) {
    trace(part);
  }
  cairo_stroke(cr);
  const double dashes[2] = {8.0, 5.0};
  cairo_set_dash(cr, dashes, 2, 0.0);
  cairo_set_line_width(cr, 1.2);
  cairo_new_path(cr);
  for (const std::vector<plane_point> &part : o.surface) {
    trace(part);
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0.0);
}

// The ground line and, dashed, the line at the ground striking distance.
void draw_ground(const diagram_canvas &d) {
  if (has_profile(d)) {
    draw_profile(d);
    return;
  }
  cairo_t *cr = d.cr;
  const double slope = d.sweep.slope_degrees;
  cairo_set_source_rgb(cr, 0.35, 0.22, 0.10);
  cairo_set_line_width(cr, 2.5);
  line_to(cr, d.v, to_tower(-d.reach, 0.0, slope), true);
  line_to(cr, d.v, to_tower(d.reach, 0.0, slope), false);
  cairo_stroke(cr);
  const double ground = d.sweep.distances.ground;
  if (std::isfinite(ground)) {
    const double dashes[2] = {8.0, 5.0};
    cairo_set_dash(cr, dashes, 2, 0.0);
    cairo_set_source_rgb(cr, 0.35, 0.22, 0.10);
    cairo_set_line_width(cr, 1.2);
    line_to(cr, d.v, to_tower(-d.reach, ground, slope), true);
    line_to(cr, d.v, to_tower(d.reach, ground, slope), false);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
  }
}

void draw_capture_circles(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  for (std::size_t ku = d.sweep.conductors.size(); ku-- > 0;) {
    const picture_conductor &k = d.sweep.conductors[ku];
    const plane_point c = to_tower(k.rx, k.ry, d.sweep.slope_degrees);
    const double r = k.r;
    if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(r))) {
      continue;
    }
    const plane_point p = diagram_pixel(d.v, c[0], c[1]);
    set_colour(cr, colour_of(d, ku), 0.75);
    cairo_set_line_width(cr, 1.4);
    cairo_new_path(cr);
    cairo_arc(cr, p[0], p[1], r * d.v.scale, 0.0, 2.0 * pi);
    cairo_stroke(cr);
  }
}

// Each conductor's exposure run as diagram_runs_of places it, numbered at
// its end.
void draw_exposure_runs(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  for (const diagram_run &run : diagram_runs_of(d.v, d.sweep)) {
    set_colour(cr, colour_of(d, run.conductor));
    cairo_set_line_width(cr, 5.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    line_to(cr, d.v, run.from, true);
    line_to(cr, d.v, run.to, false);
    cairo_stroke(cr);
    const plane_point label = diagram_pixel(d.v, run.label[0], run.label[1]);
    draw_text(cr, label[0] + 4.0, label[1] + 4.0, d.sweep.conductors[run.conductor].name, 10.0);
  }
}

// The exact capture intervals, when there are any, as thin bars on the
// ground line itself.
void draw_exact_intervals(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  const double slope = d.sweep.slope_degrees;
  const double a = slope / 180.0 * pi;
  const double offset = 2.0 / d.v.scale;  // metres below the ground line
  for (const sweep_picture::interval &i : d.sweep.exact) {
    const plane_point s0 = to_tower(i.from, 0.0, slope);
    const plane_point s1 = to_tower(i.to, 0.0, slope);
    set_colour(cr, colour_of(d, static_cast<std::size_t>(i.conductor) - 1));
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    line_to(cr, d.v, {s0[0] - std::sin(a) * offset, s0[1] - std::cos(a) * offset}, true);
    line_to(cr, d.v, {s1[0] - std::sin(a) * offset, s1[1] - std::cos(a) * offset}, false);
    cairo_stroke(cr);
  }
}

// The conductors as read, on top of everything, with their numbers.
void draw_conductors(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  for (std::size_t ku = d.sweep.conductors.size(); ku-- > 0;) {
    const double x = d.sweep.conductors[ku].x;
    const double y = d.sweep.conductors[ku].y;
    if (!(std::isfinite(x) && std::isfinite(y))) {
      continue;
    }
    const plane_point p = diagram_pixel(d.v, x, y);
    cairo_new_path(cr);
    cairo_arc(cr, p[0], p[1], 5.0, 0.0, 2.0 * pi);
    set_colour(cr, colour_of(d, ku));
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    const double side = x < 0.0 ? -1.0 : 1.0;
    draw_text(cr, p[0] + side * 8.0, p[1] + 4.0, d.sweep.conductors[ku].name, 10.0,
              side < 0 ? 1.0 : 0.0);
  }
}

void draw_title(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  const sweep_picture &s = d.sweep;
  char title[160];
  if (has_profile(d)) {
    std::snprintf(title, sizeof title,
                  "Lightning current %g kA, stroke angle %g\xC2\xB0, ground profile", s.current,
                  s.angle_degrees);
  } else {
    std::snprintf(title, sizeof title,
                  "Lightning current %g kA, stroke angle %g\xC2\xB0, slope %g\xC2\xB0", s.current,
                  s.angle_degrees, s.slope_degrees);
  }
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, d.v.left, 28.0, title, 17.0);
  char sub[200];
  std::snprintf(sub, sizeof sub,
                "capture radius %.1f m (phase), %.1f m (shield wires); ground striking distance "
                "%.1f m; %d stroke lines",
                s.distances.phase, s.distances.shield, s.distances.ground,
                static_cast<int>(s.along ? s.along_lines.size() : s.lines.size()));
  draw_text(cr, d.v.left, 48.0, sub, 11.5);
}

// A colour swatch and its text at (x, y).
void legend_entry(cairo_t *cr, double x, double y, const rgb &colour, const std::string &text) {
  set_colour(cr, colour);
  cairo_rectangle(cr, x, y - 9.0, 18.0, 10.0);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, x + 26.0, y, text, 11.5);
}

// Who takes the strokes, by colour, and each conductor's exposed width.
void draw_legend(const diagram_canvas &d) {
  cairo_t *cr = d.cr;
  const double lx = d.v.right + 20.0;
  double ly = d.v.top + 10.0;
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, lx, ly, "Stroke taken by", 12.5);
  ly += 20.0;
  // The shield wires, each phase group, then the objects (group -2 here).
  for (int g = -1; g <= static_cast<int>(d.sweep.groups.size()); ++g) {
    const int shown = g == static_cast<int>(d.sweep.groups.size()) ? -2 : g;
    std::string members;
    for (std::size_t k = 0; k < d.sweep.conductors.size(); ++k) {
      if ((shown == -2) == is_object(d, k) && (shown == -2 || d.sweep.conductors[k].group == g)) {
        members += (members.empty() ? "" : ", ") + d.sweep.conductors[k].name;
      }
    }
    if (members.empty()) {
      continue;
    }
    const std::string name = shown == -2 ? "objects"
                             : g < 0     ? "shield wires"
                                         : "phase group " + d.sweep.groups[static_cast<std::size_t>(g)];
    legend_entry(cr, lx, ly, shown == -2 ? object_colour() : group_colour(g),
                 name + " (" + members + ")");
    ly += 18.0;
  }
  legend_entry(cr, lx, ly, ground_colour(), "ground");
  ly += 18.0;
  ly += 6.0;
  const double dashes[2] = {8.0, 5.0};
  cairo_set_dash(cr, dashes, 2, 0.0);
  cairo_set_source_rgb(cr, 0.35, 0.22, 0.10);
  cairo_move_to(cr, lx, ly - 4.0);
  cairo_line_to(cr, lx + 18.0, ly - 4.0);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, lx + 26.0, ly, has_profile(d) ? "ground capture surface" : "ground striking distance",
            11.5);
  ly += 30.0;
  draw_text(cr, lx, ly, "Exposed width on the ground", 12.5);
  ly += 18.0;
  bool any = false;
  for (std::size_t ku = 0; ku < d.sweep.conductors.size(); ++ku) {
    const double w = ku < d.sweep.width.size() ? d.sweep.width[ku] : 0.0;
    if (!took_lines(d.sweep, ku) && !(w > 0.0)) {
      continue;
    }
    char text[96];
    if (w == 0.0 && d.sweep.start[ku] == d.sweep.end[ku]) {
      std::snprintf(text, sizeof text, "%s %s: a single line", is_object(d, ku) ? "object" : "conductor",
                    d.sweep.conductors[ku].name.c_str());
    } else {
      std::snprintf(text, sizeof text, "%s %s: %.2f m", is_object(d, ku) ? "object" : "conductor",
                    d.sweep.conductors[ku].name.c_str(), w);
    }
    legend_entry(cr, lx, ly, colour_of(d, ku), text);
    ly += 16.0;
    any = true;
  }
  if (!any) {
    draw_text(cr, lx, ly, "none: every stroke to the ground", 11.5);
  }
}

}  // namespace

std::vector<diagram_run> diagram_runs_of(const diagram_view &v, const sweep_picture &sweep) {
  const double slope = sweep.slope_degrees;
  const double a = slope / 180.0 * pi;
  const double edge = upstream_edge(sweep);
  std::vector<diagram_run> runs;
  int shown = 0;
  for (std::size_t ku = 0; ku < sweep.conductors.size() && ku < sweep.start.size(); ++ku) {
    if (!took_lines(sweep, ku)) {
      continue;
    }
    const double offset = (7.0 + 7.0 * shown) / v.scale;  // metres below the ground line
    if (sweep.along) {
      const double x = sweep.from_left ? edge - offset : edge + offset;
      const plane_point top = to_tower(x, sweep.end[ku], slope);
      runs.push_back({ku, to_tower(x, sweep.start[ku], slope), top, top});
    } else {
      const plane_point s0 = to_tower(sweep.start[ku], 0.0, slope);
      const plane_point s1 = to_tower(sweep.end[ku], 0.0, slope);
      const double dx = -std::sin(a) * offset;
      const double dy = -std::cos(a) * offset;
      const plane_point to{s1[0] + dx, s1[1] + dy};
      runs.push_back({ku, {s0[0] + dx, s0[1] + dy}, to, to});
    }
    ++shown;
  }
  return runs;
}

int draw_diagram(const std::string &path, const sweep_picture &sweep, int width, int height,
                 const diagram_ground &ground) {
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  cairo_t *cr = pic.cr;
  const diagram_view v = diagram_view_of(sweep, width, height, ground);
  const double world_w = (v.right - v.left) / v.scale;
  const double world_h = (v.bottom - v.top) / v.scale;
  const diagram_canvas d{cr, v, sweep, world_w, world_h, 4.0 * (world_w + world_h), ground};

  draw_axes(d);
  cairo_save(cr);
  cairo_rectangle(cr, v.left, v.top, v.right - v.left, v.bottom - v.top);
  cairo_clip(cr);
  draw_stroke_lines(d);
  draw_ground(d);
  draw_capture_circles(d);
  draw_exposure_runs(d);
  draw_exact_intervals(d);
  draw_conductors(d);
  cairo_restore(cr);

  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, v.left, v.top, v.right - v.left, v.bottom - v.top);
  cairo_stroke(cr);
  draw_title(d);
  draw_legend(d);
  return picture_close(pic);
}

}  // namespace egm
