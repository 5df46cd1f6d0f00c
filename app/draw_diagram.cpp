/*
 * Draws one sweep as a picture: the stroke lines, capture circles, exposure runs and conductors
 * over a metre grid, with a title and legend at the side. Sweep results lie in a turned frame
 * whose ground line is horizontal, so they pass through to_tower and then diagram_pixel, while the
 * input conductors need only the second step. The view is fitted once from the sweep and shared by
 * all the plotting. Drawing order matters, since later shapes cover earlier ones.
 */
#include "app/draw_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/picture.h"
#include "app/report_data.h"

namespace egm {

namespace {

constexpr double pi = 3.141592653589793;

// From the turned frame (ground line horizontal) back to the tower frame.
plane_point to_tower(double x, double y, double slope_degrees) {
  // Turns clockwise by the slope, so a positive slope makes the ground fall to the right: at 30
  // degrees the point (10, 0) becomes about (8.66, -5).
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

}  // namespace

// Chooses the world rectangle to show and the scale that fits it to the plot area. The rectangle
// grows over the circles and runs, is limited below ground, padded by 4% of its width, then
// centred.
diagram_view diagram_view_of(const sweep_picture &sweep, double slope_degrees, int width,
                             int height) {
  const auto finite = [](const plane_point &p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]);
  };
  diagram_view v{};
  v.left = 70.0;
  v.top = 64.0;
  // The margins hold the title, axis labels and legend. They take 330 pixels of width and 120 of
  // height, so the picture must be larger than that for the plot area to have a positive size.
  v.right = width - 260.0;
  v.bottom = height - 56.0;
  // The world shown: every capture circle, and the ground below the tower.
  double x_lo = HUGE_VAL, x_hi = -HUGE_VAL, y_lo = 0.0, y_hi = -HUGE_VAL;
  for (std::size_t k = 0; k < 14; ++k) {
    const plane_point c = to_tower(sweep.rotated[k], sweep.rotated[14 + k], slope_degrees);
    const double r = sweep.rotated[28 + k];
    if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(r))) {
      // A conductor with a coordinate or radius that is not finite is left out, so that it cannot
      // spoil the limits for the others.
      continue;
    }
    x_lo = std::min(x_lo, c[0] - r);
    x_hi = std::max(x_hi, c[0] + r);
    y_lo = std::min(y_lo, c[1] - r);
    y_hi = std::max(y_hi, c[1] + r);
  }
  // and every exposure run on the ground line.
  for (std::size_t k = 0; k < 14 && x_lo < x_hi; ++k) {
    for (double g : {sweep.bounds[k], sweep.bounds[14 + k]}) {
      const plane_point p = to_tower(g, 0.0, slope_degrees);
      // Bounds of 0 and 0 mean the conductor took no line, so that pair must not pull the view
      // towards the origin.
      if (finite(p) && !(sweep.bounds[k] == 0.0 && sweep.bounds[14 + k] == 0.0)) {
        x_lo = std::min(x_lo, p[0]);
        x_hi = std::max(x_hi, p[0]);
        y_lo = std::min(y_lo, p[1]);
        y_hi = std::max(y_hi, p[1]);
      }
    }
  }
  // Still infinite limits mean that no circle was usable; a default world 200 m wide keeps the
  // scale below finite.
  if (!(x_lo < x_hi)) {
    x_lo = -100.0;
    x_hi = 100.0;
    y_hi = 100.0;
  }
  // Shows at most 15% of the height found so far below zero, since large circles reach deep
  // underground. With y_lo = -100 and y_hi = 60 the limit is -0.15 * 160 = -24; a y_lo of -5 would
  // stay as it is.
  y_lo = std::max(y_lo, -0.15 * (y_hi - y_lo));
  const double pad = 0.04 * (x_hi - x_lo);
  x_lo -= pad;
  x_hi += pad;
  y_hi += pad;
  y_lo -= pad;
  const double sx = (v.right - v.left) / (x_hi - x_lo);
  const double sy = (v.bottom - v.top) / (y_hi - y_lo);
  // One scale serves both axes, so circles stay round; the smaller one makes width and height both
  // fit.
  v.scale = std::min(sx, sy);
  // Centre the world in the plot area.
  v.x0 = x_lo - ((v.right - v.left) / v.scale - (x_hi - x_lo)) / 2.0;
  // The unused height is split evenly above and below. A 60 m world in 600 pixels at 5 pixels per
  // metre leaves 120 - 60 = 60 m spare, so the top edge rises by 30 m.
  v.y0 = y_hi + ((v.bottom - v.top) / v.scale - (y_hi - y_lo)) / 2.0;
  return v;
}

plane_point diagram_pixel(const diagram_view &v, double x, double y) {
  // x0 and y0 are the world point at the top left corner of the plot area. Pixel rows grow
  // downwards, hence y is subtracted from y0.
  return {v.left + (x - v.x0) * v.scale, v.top + (v.y0 - y) * v.scale};
}

// Returns 1 when the picture cannot be opened, otherwise the result of picture_close.
int draw_diagram(const std::string &path, const run_inputs &inputs, double current,
                 double angle_degrees, int width, int height) {
  const double slope = inputs.parameters[1];
  const double theta = angle_degrees / 180.0 * pi;
  const sweep_picture sweep = sweep_lines(current, theta, slope, inputs.xy);
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  cairo_t *cr = pic.cr;
  const diagram_view v = diagram_view_of(sweep, slope, width, height);
  // The extent really visible, including the spare room from centring, so that grid and ticks
  // cover the whole plot area.
  const double world_w = (v.right - v.left) / v.scale;
  const double world_h = (v.bottom - v.top) / v.scale;

  // Axes: ticks in metres, a light grid.
  cairo_set_line_width(cr, 1.0);
  for (double t : axis_ticks(v.x0, v.x0 + world_w, 10)) {
    const plane_point p = diagram_pixel(v, t, v.y0);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, p[0], v.top);
    cairo_line_to(cr, p[0], v.bottom);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    draw_text(cr, p[0], v.bottom + 16.0, tick_label(t), 11.0, 0.5);
  }
  for (double t : axis_ticks(v.y0 - world_h, v.y0, 8)) {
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
  draw_text_turned(cr, v.left - 48.0, (v.top + v.bottom) / 2.0, "height (m)", 12.0, -pi / 2.0);

  // The clip keeps the long lines inside the plot area. It must be undone by the matching
  // cairo_restore before the frame, title and legend are drawn, or those outside the area would
  // vanish.
  cairo_save(cr);
  cairo_rectangle(cr, v.left, v.top, v.right - v.left, v.bottom - v.top);
  cairo_clip(cr);
  const double reach = 4.0 * (world_w + world_h);  // far beyond the plot area

  // Stroke lines, down to where they are taken.
  const double cot = std::cos(theta) / std::sin(theta);
  cairo_set_line_width(cr, 1.0);
  for (const line_capture &line : sweep.lines) {
    const auto c = static_cast<int>(line.conductor);
    // Conductor 0 is the ground; its lines are drawn fainter so that captured strokes stand out.
    set_colour(cr, conductor_colour(c), c == 0 ? 0.45 : 0.6);
    const double h = line.height;
    // In the turned frame a line through ground position g is at x = g + y * cot. With cot = 1, g
    // = 10 and a capture height of 20, it ends at (30, 20); a line to the ground has height 0 and
    // ends at g.
    line_to(cr, v, to_tower(line.g + reach * cot, reach, slope), true);
    line_to(cr, v, to_tower(line.g + h * cot, h, slope), false);
    cairo_stroke(cr);
  }

  // Ground line and the line at the ground striking distance.
  cairo_set_source_rgb(cr, 0.35, 0.22, 0.10);
  cairo_set_line_width(cr, 2.5);
  line_to(cr, v, to_tower(-reach, 0.0, slope), true);
  line_to(cr, v, to_tower(reach, 0.0, slope), false);
  cairo_stroke(cr);
  const double ground = sweep.distances.ground;
  if (std::isfinite(ground)) {
    const double dashes[2] = {8.0, 5.0};
    cairo_set_dash(cr, dashes, 2, 0.0);
    cairo_set_source_rgb(cr, 0.35, 0.22, 0.10);
    cairo_set_line_width(cr, 1.2);
    line_to(cr, v, to_tower(-reach, ground, slope), true);
    line_to(cr, v, to_tower(reach, ground, slope), false);
    cairo_stroke(cr);
    // The dash pattern stays in the cairo state, so it is cleared here to keep the circles and
    // bars solid.
    cairo_set_dash(cr, nullptr, 0, 0.0);
  }

  // Capture circles.
  for (int k = 14; k >= 1; --k) {
    // Counting down puts the lower numbers, with the shield wires last, on top where circles
    // overlap.
    const auto ku = static_cast<std::size_t>(k - 1);
    const plane_point c = to_tower(sweep.rotated[ku], sweep.rotated[14 + ku], slope);
    const double r = sweep.rotated[28 + ku];
    if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(r))) {
      continue;
    }
    const plane_point p = diagram_pixel(v, c[0], c[1]);
    set_colour(cr, conductor_colour(k), 0.75);
    cairo_set_line_width(cr, 1.4);
    // cairo_arc joins the arc to any current point with a straight line; starting a new path
    // prevents that.
    cairo_new_path(cr);
    cairo_arc(cr, p[0], p[1], r * v.scale, 0.0, 2.0 * pi);
    cairo_stroke(cr);
  }

  // Exposure runs on the ground line, each a bar just below it.
  int shown = 0;
  const double a = slope / 180.0 * pi;
  for (int k = 1; k <= 14; ++k) {
    const auto ku = static_cast<std::size_t>(k - 1);
    const double start = sweep.bounds[ku];
    const double end = sweep.bounds[14 + ku];
    if (start == 0.0 && end == 0.0) {
      continue;
    }
    // Bars are stacked by how many have been drawn, not by conductor number, so skipped conductors
    // leave no gap. At 4 pixels per metre the first lies 7 / 4 = 1.75 m below the line and the
    // second 3.5 m.
    const double offset = (7.0 + 7.0 * shown) / v.scale;  // metres below the ground line
    // Below the ground line, at right angles to it.
    const plane_point s0 = to_tower(start, 0.0, slope);
    const plane_point s1 = to_tower(end, 0.0, slope);
    // This is the turned frame's downward direction (0, -1) taken through to_tower, so the bars
    // stay parallel to a sloping ground line.
    const double dx = -std::sin(a) * offset;
    const double dy = -std::cos(a) * offset;
    set_colour(cr, conductor_colour(k));
    cairo_set_line_width(cr, 5.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    line_to(cr, v, {s0[0] + dx, s0[1] + dy}, true);
    line_to(cr, v, {s1[0] + dx, s1[1] + dy}, false);
    cairo_stroke(cr);
    const plane_point label = diagram_pixel(v, s1[0] + dx, s1[1] + dy);
    draw_text(cr, label[0] + 4.0, label[1] + 4.0, std::to_string(k), 10.0);
    ++shown;
  }

  // Conductors on top of everything, with their numbers.
  for (int k = 14; k >= 1; --k) {
    const auto ku = static_cast<std::size_t>(k - 1);
    // The input coordinates are already in the tower frame, so to_tower must not be applied to
    // them.
    const double x = inputs.xy[ku];
    const double y = inputs.xy[14 + ku];
    if (!(std::isfinite(x) && std::isfinite(y))) {
      continue;
    }
    const plane_point p = diagram_pixel(v, x, y);
    cairo_new_path(cr);
    cairo_arc(cr, p[0], p[1], 5.0, 0.0, 2.0 * pi);
    set_colour(cr, conductor_colour(k));
    // Keeps the path after filling, so that the stroke below outlines the same disc.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // Labels point away from the tower's centre line: for x = -5 the text sits 8 pixels to the
    // left of the conductor, for x = 5 to its right.
    const double side = x < 0.0 ? -1.0 : 1.0;
    draw_text(cr, p[0] + side * 8.0, p[1] + 4.0, std::to_string(k), 10.0, side < 0 ? 1.0 : 0.0);
  }
  cairo_restore(cr);

  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, v.left, v.top, v.right - v.left, v.bottom - v.top);
  cairo_stroke(cr);

  // Title and legend.
  char title[160];
  // The degree sign is given as its two UTF-8 bytes. A hex escape swallows any hex digits that
  // follow, so the next character must not be one.
  std::snprintf(title, sizeof title, "Lightning current %g kA, stroke angle %g\xC2\xB0, slope %g\xC2\xB0",
                current, angle_degrees, slope);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, v.left, 28.0, title, 17.0);
  char sub[200];
  std::snprintf(sub, sizeof sub,
                "capture radius %.1f m (phase), %.1f m (shield wires); ground striking distance %.1f m; %d stroke lines",
                sweep.distances.phase, sweep.distances.shield, ground,
                static_cast<int>(sweep.lines.size()));
  draw_text(cr, v.left, 48.0, sub, 11.5);

  const double lx = v.right + 20.0;
  double ly = v.top + 10.0;
  struct entry {
    int conductor;
    const char *text;
  };
  // Each entry takes its colour from one member of its group, so the texts must match the grouping
  // behind conductor_colour.
  const entry entries[] = {{1, "shield wires (1, 2)"},
                           {3, "phase group 1 (3, 6, 9, 12)"},
                           {4, "phase group 2 (4, 7, 10, 13)"},
                           {5, "phase group 3 (5, 8, 11, 14)"},
                           {0, "ground"}};
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, lx, ly, "Stroke taken by", 12.5);
  ly += 20.0;
  for (const entry &e : entries) {
    set_colour(cr, conductor_colour(e.conductor));
    cairo_rectangle(cr, lx, ly - 9.0, 18.0, 10.0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    draw_text(cr, lx + 26.0, ly, e.text, 11.5);
    ly += 18.0;
  }
  ly += 6.0;
  const double dashes[2] = {8.0, 5.0};
  cairo_set_dash(cr, dashes, 2, 0.0);
  cairo_set_source_rgb(cr, 0.35, 0.22, 0.10);
  cairo_move_to(cr, lx, ly - 4.0);
  cairo_line_to(cr, lx + 18.0, ly - 4.0);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, lx + 26.0, ly, "ground striking distance", 11.5);
  ly += 30.0;
  draw_text(cr, lx, ly, "Exposed width on the ground", 12.5);
  ly += 18.0;
  bool any = false;
  for (int k = 1; k <= 14; ++k) {
    const auto ku = static_cast<std::size_t>(k - 1);
    const double w = sweep.bounds[14 + ku] - sweep.bounds[ku];
    // Zero width alone does not mean no capture: bounds of 12 and 12 are a run of one line, listed
    // as such below, while 0 and 0 are skipped.
    if (w == 0.0 && sweep.bounds[ku] == 0.0) {
      continue;
    }
    char text[96];
    if (w == 0.0) {
      std::snprintf(text, sizeof text, "conductor %d: a single line", k);
    } else {
      std::snprintf(text, sizeof text, "conductor %d: %.2f m", k, w);
    }
    set_colour(cr, conductor_colour(k));
    cairo_rectangle(cr, lx, ly - 9.0, 18.0, 10.0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    draw_text(cr, lx + 26.0, ly, text, 11.5);
    ly += 16.0;
    any = true;
  }
  if (!any) {
    draw_text(cr, lx, ly, "none: every stroke to the ground", 11.5);
  }
  return picture_close(pic);
}

}  // namespace egm
