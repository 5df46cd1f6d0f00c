/*
 * Draws the exposed shares and the current weight against lightning current as one cairo picture.
 * Both scales share one plot area: px maps currents to x, and py maps a value to y against the top
 * value of its own axis, shares on the left and weight on the right. The curves are clipped to
 * that area, and the frame, title and legend are drawn after the clip is lifted. The current from
 * which the total share stays zero is worked out by one function and used for both the dotted
 * marker and the subtitle.
 */
#include "app/draw_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/picture.h"

namespace egm {

// Scans down from the highest current and stops at the first total that is not zero, so the result
// is the lowest current of the closing run of zeros. Totals 0.2, 0, 0 at 10, 20, 30 kA give 20;
// totals 0, 0.1, 0 give 30, because an earlier zero does not count. An empty grid, or a last total
// that is nonzero or NaN, gives NaN.
double full_shielding_current(const current_shares &s) {
  double from = std::numeric_limits<double>::quiet_NaN();
  // The test comes before the decrement, so the unsigned index runs from size - 1 to 0 and the
  // body is skipped when the grid is empty.
  for (std::size_t i = s.current.size(); i-- > 0;) {
    if (s.total[i] != 0.0) {
      break;
    }
    from = s.current[i];
  }
  return from;
}

namespace {

// Starting from 0 means an empty, all-negative or all-non-finite vector gives 0, which is why
// callers add their own small floor.
double finite_max(const std::vector<double> &v) {
  double m = 0.0;
  for (double x : v) {
    if (std::isfinite(x)) {
      m = std::max(m, x);
    }
  }
  return m;
}

}  // namespace

int draw_plot(const std::string &path, const report_data &d, int width, int height) {
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  cairo_t *cr = pic.cr;
  const current_shares &s = d.shares;
  const double left = 80.0, top = 64.0, right = width - 90.0, bottom = height - 120.0;
  // Relies on the currents being in rising order, front lowest and back highest. The upper end is
  // held at least 1 kA above the lower, so a grid of one current does not make px divide by zero.
  const double x_lo = s.current.empty() ? 0.0 : s.current.front();
  const double x_hi = s.current.empty() ? 1.0 : std::max(s.current.back(), x_lo + 1.0);
  // The floor of 1e-12 keeps py from dividing by zero when the shares are all zero. The factor 1.1
  // leaves headroom: a largest share of 0.5 gives an axis up to 0.55.
  const double share_top =
      std::max({finite_max(s.total), finite_max(s.group1), finite_max(s.group2),
                finite_max(s.group3), 1e-12}) * 1.1;
  const double weight_top = std::max(finite_max(s.weight), 1e-12) * 1.1;
  const auto px = [&](double x) { return left + (x - x_lo) / (x_hi - x_lo) * (right - left); };
  // Cairo's y grows downwards, so 0 lands on bottom and top_value on top.
  const auto py = [&](double y, double top_value) {
    return bottom - y / top_value * (bottom - top);
  };

  // Grid and axes.
  cairo_set_line_width(cr, 1.0);
  for (double t : axis_ticks(x_lo, x_hi, 10)) {
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, px(t), top);
    cairo_line_to(cr, px(t), bottom);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    draw_text(cr, px(t), bottom + 16.0, tick_label(t), 11.0, 0.5);
  }
  for (double t : axis_ticks(0.0, share_top, 6)) {
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, left, py(t, share_top));
    cairo_line_to(cr, right, py(t, share_top));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    draw_text(cr, left - 6.0, py(t, share_top) + 4.0, tick_label(t), 11.0, 1.0);
  }
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  // The right axis gets labels but no grid lines, since the horizontal grid follows the share
  // ticks.
  for (double t : axis_ticks(0.0, weight_top, 6)) {
    draw_text(cr, right + 6.0, py(t, weight_top) + 4.0, tick_label(t), 11.0, 0.0);
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  draw_text(cr, (left + right) / 2.0, bottom + 36.0, "lightning current (kA)", 12.0, 0.5);
  draw_text_turned(cr, 24.0, (top + bottom) / 2.0, "angle-weighted share of the exposed width",
                   12.0, -3.141592653589793 / 2.0);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  draw_text_turned(cr, width - 24.0, (top + bottom) / 2.0, "current weight (per kA)", 12.0,
                   3.141592653589793 / 2.0);

  // A non-finite value breaks the line, and the next finite one starts a new piece with a move, so
  // gaps are not bridged. Each y vector must be at least as long as s.current.
  const auto curve = [&](const std::vector<double> &y, double top_value) {
    bool drawing = false;
    for (std::size_t i = 0; i < s.current.size(); ++i) {
      if (!std::isfinite(y[i])) {
        drawing = false;
        continue;
      }
      if (drawing) {
        cairo_line_to(cr, px(s.current[i]), py(y[i], top_value));
      } else {
        cairo_move_to(cr, px(s.current[i]), py(y[i], top_value));
        drawing = true;
      }
    }
    cairo_stroke(cr);
  };
  // The save also covers dash, width and colour, so the restore below undoes these together with
  // the clip.
  cairo_save(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  const double dashes[2] = {7.0, 5.0};
  cairo_set_dash(cr, dashes, 2, 0.0);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_set_line_width(cr, 2.0);
  curve(s.weight, weight_top);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_line_width(cr, 2.2);
  set_colour(cr, conductor_colour(3));
  curve(s.group1, share_top);
  set_colour(cr, conductor_colour(4));
  curve(s.group2, share_top);
  set_colour(cr, conductor_colour(5));
  curve(s.group3, share_top);
  // The total is drawn after the groups so that it lies on top where curves coincide.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 2.8);
  curve(s.total, share_top);

  const double full = full_shielding_current(s);
  // When the total is zero over the whole grid, full equals x_lo and the marker would fall on the
  // left edge; it is then left out and only the subtitle says so.
  if (std::isfinite(full) && full > x_lo) {
    const double dots[2] = {2.0, 4.0};
    cairo_set_dash(cr, dots, 2, 0.0);
    set_colour(cr, conductor_colour(1));
    cairo_set_line_width(cr, 1.8);
    cairo_move_to(cr, px(full), top);
    cairo_line_to(cr, px(full), bottom);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    char text[96];
    std::snprintf(text, sizeof text, "shield wires take every stroke from %g kA", full);
    draw_text(cr, px(full) + 6.0, top + 18.0, text, 12.0);
  }
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_stroke(cr);

  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, left, 28.0, "Exposed share of the phase conductors against lightning current", 17.0);
  char sub[300];
  const double full_from = full_shielding_current(s);
  char shielding[120];
  // NaN stands both for phases still exposed at the highest current and for an empty grid, so the
  // empty case has to be told apart before back() is called.
  if (std::isfinite(full_from)) {
    std::snprintf(shielding, sizeof shielding, "shield wires take every stroke from %g kA",
                  full_from);
  } else if (!s.current.empty()) {
    std::snprintf(shielding, sizeof shielding, "phases still exposed at %g kA, the highest current",
                  s.current.back());
  } else {
    std::snprintf(shielding, sizeof shielding, "no current evaluated");
  }
  std::snprintf(sub, sizeof sub, "%s; total rate %.6f; %s", d.source.c_str(), d.total_rate,
                shielding);
  draw_text(cr, left, 48.0, sub, 11.5);

  struct entry {
    rgb colour;
    const char *text;
    bool dashed;
  };
  // These colours repeat the ones set for the curves above and must change together with them.
  const entry entries[] = {{{0, 0, 0}, "all phase conductors (3 to 14)", false},
                           {conductor_colour(3), "phase group 1 (3, 6, 9, 12)", false},
                           {conductor_colour(4), "phase group 2 (4, 7, 10, 13)", false},
                           {conductor_colour(5), "phase group 3 (5, 8, 11, 14)", false},
                           {{0.55, 0.55, 0.55}, "current weight (right axis)", true}};
  double lx = left;
  const double ly = bottom + 70.0;
  for (const entry &e : entries) {
    if (e.dashed) {
      cairo_set_dash(cr, dashes, 2, 0.0);
    }
    set_colour(cr, e.colour);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, lx, ly - 4.0);
    cairo_line_to(cr, lx + 24.0, ly - 4.0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    draw_text(cr, lx + 30.0, ly, e.text, 11.5);
    cairo_text_extents_t ext{};
    // The advance width places the next entry: 24 units of line, text from 30, then a gap of 24,
    // so a text 150 wide moves lx by 204.
    cairo_text_extents(cr, e.text, &ext);
    lx += 30.0 + ext.x_advance + 24.0;
  }
  return picture_close(pic);
}

}  // namespace egm
