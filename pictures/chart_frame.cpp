/*
 * Maps axis values to pixels and draws the parts of a chart that surround its content. The three
 * pixel methods share one linear scale, and the axes are drawn through them, so content placed
 * with the same methods lines up with the grid. Axes and outline are separate calls because the
 * grid belongs under the content and the border over it.
 */
#include "pictures/chart_frame.h"

#include "numeric/constants.h"

namespace egm {

namespace {

// The pixel of value on a scale with low at pixel `from` and high at `to`.
double scale(double value, double low, double high, double from, double to) {
  // With low 0, high 10, from 100 and to 300, the value 2.5 gives 100 + 0.25 * 200 = 150. Values
  // outside the range are not clamped, and low must differ from high or the division is by zero.
  return from + (value - low) / (high - low) * (to - from);
}

// One tick of axis a: its grid line from (x0, y0) to (x1, y1) when the axis
// has a grid, then its label at (x, y), aligned as draw_text aligns.
void draw_tick(cairo_t *cr, const chart_axis &a, const std::string &label, double x0, double y0,
               double x1, double y1, double x, double y, double align) {
  if (a.grid) {
    draw_line(cr, x0, y0, x1, y1, {0.92, 0.92, 0.92}, 1.0);
  }
  // Set after the grid line, which is drawn in a grey of its own.
  set_colour(cr, a.colour);
  draw_text(cr, x, y, label, a.label_size, align);
}

}  // namespace

double chart_frame::px(double value) const { return scale(value, x.low, x.high, left, right); }

// Pixel y grows downward, so bottom goes in as the start: low lands on the bottom edge and larger
// values rise.
double chart_frame::py(double value) const { return scale(value, y.low, y.high, bottom, top); }

double chart_frame::py2(double value) const { return scale(value, y2.low, y2.high, bottom, top); }

std::vector<chart_tick> round_ticks(double low, double high, int target, const std::string &unit) {
  std::vector<chart_tick> ticks;
  for (double t : axis_ticks(low, high, target)) {
    ticks.push_back({t, tick_label(t) + unit});
  }
  return ticks;
}

void draw_chart_axes(const picture &p, const chart_frame &f) {
  cairo_t *cr = p.cr;
  for (const chart_tick &t : f.x.ticks) {
    const double q = f.px(t.value);
    draw_tick(cr, f.x, t.label, q, f.top, q, f.bottom, q, f.bottom + 16.0, 0.5);
  }
  for (const chart_tick &t : f.y.ticks) {
    const double q = f.py(t.value);
    draw_tick(cr, f.y, t.label, f.left, q, f.right, q, f.left - 6.0, q + 4.0, 1.0);
  }
  // These grid lines cross the same area as those of y, so both sets show unless one axis turns
  // its grid off.
  for (const chart_tick &t : f.y2.ticks) {
    const double q = f.py2(t.value);
    draw_tick(cr, f.y2, t.label, f.left, q, f.right, q, f.right + 6.0, q + 4.0, 0.0);
  }
  const double middle = (f.top + f.bottom) / 2.0;
  if (!f.x.title.empty()) {
    set_colour(cr, f.x.colour);
    draw_text(cr, (f.left + f.right) / 2.0, f.bottom + 36.0, f.x.title, 12.0, 0.5);
  }
  if (!f.y.title.empty()) {
    set_colour(cr, f.y.colour);
    draw_text_turned(cr, 24.0, middle, f.y.title, 12.0, -half_pi);
  }
  if (!f.y2.title.empty()) {
    set_colour(cr, f.y2.colour);
    // Placed from the picture's width, not the area's right edge, so the frame must leave room for
    // the tick labels between them.
    draw_text_turned(cr, p.width - 24.0, middle, f.y2.title, 12.0, half_pi);
  }
}

void draw_chart_outline(const picture &p, const chart_frame &f) {
  cairo_t *cr = p.cr;
  // Content drawn earlier may have left a dash pattern on the shared context; this makes the
  // border solid.
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, f.left, 28.0, f.title, 17.0);
  // Two lines stand at 44 and 58.5 px; starting from 48 would put the second at 62.5, almost
  // touching an area that begins at 64.
  double y = f.subtitle.size() > 1 ? 44.0 : 48.0;
  for (const std::string &line : f.subtitle) {
    draw_text(cr, f.left, y, line, 11.5);
    y += 14.5;
  }
}

}  // namespace egm
