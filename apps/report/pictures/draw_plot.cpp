/*
 * Draws curves against lightning current, with the shares on the left axis and the current weight
 * on its own right axis. draw_plot derives the scales from the data, puts them with the cairo
 * context into one plot_frame, and hands that to the axes, curves, title and legend in turn. Later
 * parts paint over earlier ones, so the grid must come first. The helpers share the context's
 * state: whoever sets a dash must reset it, or the next line is dashed too.
 */
#include "apps/report/pictures/draw_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "apps/report/pictures/picture.h"
#include "geometry/constants.h"
#include "geometry/tower.h"

namespace egm {

namespace {

// Starts from 0, so an empty vector, or one without a finite positive value, gives 0; callers put
// their own floor under it.
double finite_max(const std::vector<double> &v) {
  double m = 0.0;
  for (double x : v) {
    if (std::isfinite(x)) {
      m = std::max(m, x);
    }
  }
  return m;
}

const rgb weight_grey{0.55, 0.55, 0.55};
const double weight_dashes[2] = {7.0, 5.0};

// The plot area in pixels and the scales of its three axes.
struct plot_frame {
  cairo_t *cr;
  // A reference to the caller's report data, which must outlive the frame.
  const current_shares &s;
  double left, top, right, bottom;  // pixels
  double x_lo, x_hi;                // kA
  double share_top, weight_top;     // top of the left and right axis

  // Linear from x_lo at left to x_hi at right: with pixels 80 to 580 and 0 to 100 kA, 25 kA lies
  // at 205. x_hi must differ from x_lo.
  double px(double x) const { return left + (x - x_lo) / (x_hi - x_lo) * (right - left); }
  // Pixels count downwards, so the height is taken off bottom: with bottom 500 and top 100, half
  // of top_value lies at 300.
  double py(double y, double top_value) const { return bottom - y / top_value * (bottom - top); }
};

void draw_axes(const plot_frame &f, int width) {
  cairo_t *cr = f.cr;
  cairo_set_line_width(cr, 1.0);
  for (double t : axis_ticks(f.x_lo, f.x_hi, 10)) {
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, f.px(t), f.top);
    cairo_line_to(cr, f.px(t), f.bottom);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    draw_text(cr, f.px(t), f.bottom + 16.0, tick_label(t), 11.0, 0.5);
  }
  for (double t : axis_ticks(0.0, f.share_top, 6)) {
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, f.left, f.py(t, f.share_top));
    cairo_line_to(cr, f.right, f.py(t, f.share_top));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    draw_text(cr, f.left - 6.0, f.py(t, f.share_top) + 4.0, tick_label(t), 11.0, 1.0);
  }
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  // Labels only: the grid lines belong to the left axis, and a second set at other heights would
  // confuse them.
  for (double t : axis_ticks(0.0, f.weight_top, 6)) {
    draw_text(cr, f.right + 6.0, f.py(t, f.weight_top) + 4.0, tick_label(t), 11.0, 0.0);
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  draw_text(cr, (f.left + f.right) / 2.0, f.bottom + 36.0, "lightning current (kA)", 12.0, 0.5);
  draw_text_turned(cr, 24.0, (f.top + f.bottom) / 2.0,
                   "angle-weighted share of the exposed width", 12.0, -half_pi);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  draw_text_turned(cr, width - 24.0, (f.top + f.bottom) / 2.0, "current weight (per kA)", 12.0,
                   half_pi);
}

// One curve against current; a value that is not finite breaks it.
void draw_curve(const plot_frame &f, const std::vector<double> &y, double top_value) {
  bool drawing = false;
  for (std::size_t i = 0; i < f.s.current.size(); ++i) {
    // y needs a value for each current, as it is read by the same index.
    if (!std::isfinite(y[i])) {
      drawing = false;
      continue;
    }
    if (drawing) {
      cairo_line_to(f.cr, f.px(f.s.current[i]), f.py(y[i], top_value));
    } else {
      // Starts a new piece after a gap or at the beginning. A lone finite value between two gaps
      // gets no line and so does not show.
      cairo_move_to(f.cr, f.px(f.s.current[i]), f.py(y[i], top_value));
      drawing = true;
    }
  }
  cairo_stroke(f.cr);
}

// The curves within the plot area, and the full-shielding current dotted.
void draw_curves(const plot_frame &f, double full) {
  cairo_t *cr = f.cr;
  // Clip and dashes last until the restore below; without it the title and legend would be cut
  // away.
  cairo_save(cr);
  cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
  cairo_clip(cr);
  // The weight goes first and the total last, so that the total stays on top where curves meet.
  cairo_set_dash(cr, weight_dashes, 2, 0.0);
  set_colour(cr, weight_grey);
  cairo_set_line_width(cr, 2.0);
  draw_curve(f, f.s.weight, f.weight_top);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_line_width(cr, 2.2);
  for (const phase_group &g : phase_groups) {
    set_colour(cr, conductor_colour(g.conductors[0]));
    // The group's number is used directly as an index into share, where all_phases marks the
    // total.
    draw_curve(f, f.s.share[static_cast<std::size_t>(g.number)], f.share_top);
  }
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 2.8);
  draw_curve(f, f.s.share[all_phases], f.share_top);

  // No line when no such current was found, or when it is the lowest one evaluated and the line
  // would fall on the left border.
  if (std::isfinite(full) && full > f.x_lo) {
    const double dots[2] = {2.0, 4.0};
    cairo_set_dash(cr, dots, 2, 0.0);
    set_colour(cr, conductor_colour(1));
    cairo_set_line_width(cr, 1.8);
    cairo_move_to(cr, f.px(full), f.top);
    cairo_line_to(cr, f.px(full), f.bottom);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    char text[96];
    std::snprintf(text, sizeof text, "shield wires take every stroke from %g kA", full);
    draw_text(cr, f.px(full) + 6.0, f.top + 18.0, text, 12.0);
  }
  cairo_restore(cr);
  // Drawn after the restore, because the clip would cut off the outer half of the border's width.
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
  cairo_stroke(cr);
}

void draw_title(const plot_frame &f, const report_data &d, double full) {
  cairo_t *cr = f.cr;
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, f.left, 28.0, "Exposed share of the phase conductors against lightning current",
            17.0);
  char shielding[120];
  // Three cases in this order: a current was found; none was, so the highest one evaluated is
  // named; or the list is empty, and back() must not be called.
  if (std::isfinite(full)) {
    std::snprintf(shielding, sizeof shielding, "shield wires take every stroke from %g kA", full);
  } else if (!f.s.current.empty()) {
    std::snprintf(shielding, sizeof shielding,
                  "phases still exposed at %g kA, the highest current", f.s.current.back());
  } else {
    std::snprintf(shielding, sizeof shielding, "no current evaluated");
  }
  char sub[300];
  std::snprintf(sub, sizeof sub, "%s; total rate %.6f; %s", d.source.c_str(),
                d.rates[all_phases], shielding);
  draw_text(cr, f.left, 48.0, sub, 11.5);
}

// The legend below the axis, entry after entry, on a new row where the
// next entry would pass the right edge of the picture.
void draw_legend(const plot_frame &f, int width) {
  cairo_t *cr = f.cr;
  struct entry {
    rgb colour;
    std::string text;
    bool dashed;
  };
  std::vector<entry> entries{{{0, 0, 0}, "all phase conductors (3 to 14)", false}};
  for (const phase_group &g : phase_groups) {
    entries.push_back({conductor_colour(g.conductors[0]),
                       "phase group " + std::to_string(g.number) + " (" + group_conductors(g) + ")",
                       false});
  }
  entries.push_back({weight_grey, "current weight (right axis)", true});

  double lx = f.left;
  double ly = f.bottom + 62.0;
  for (const entry &e : entries) {
    // Font and size must match those of draw_text below, or the measured width would not be that
    // of the text drawn.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11.5);
    cairo_text_extents_t ext{};
    cairo_text_extents(cr, e.text.c_str(), &ext);
    // 30 pixels are the 24 of the sample line and a gap of 6 before the text.
    const double span = 30.0 + ext.x_advance;
    // With width 800 the limit is 790: at lx 600 a text of 170 would end at 800, so it moves to
    // the next row. An entry already at the left edge stays, since a new row would give it no more
    // room.
    if (lx > f.left && lx + span > width - 10.0) {
      lx = f.left;
      ly += 20.0;
    }
    if (e.dashed) {
      cairo_set_dash(cr, weight_dashes, 2, 0.0);
    }
    set_colour(cr, e.colour);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, lx, ly - 4.0);
    cairo_line_to(cr, lx + 24.0, ly - 4.0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    draw_text(cr, lx + 30.0, ly, e.text, 11.5);
    lx += span + 24.0;
  }
}

}  // namespace

int draw_plot(const std::string &path, const report_data &d, int width, int height) {
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  const current_shares &s = d.shares;
  // A tiny floor instead of 0, because py divides by the top value and all shares may be zero.
  double share_top = 1e-12;
  for (const std::vector<double> &share : s.share) {
    share_top = std::max(share_top, finite_max(share));
  }
  const double x_lo = s.current.empty() ? 0.0 : s.current.front();
  // The axis spans at least 1 kA, so that px never divides by zero: a single current of 50 gives
  // 50 to 51, an empty list 0 to 1. The factor 1.1 leaves a tenth of headroom above the highest
  // curve.
  const plot_frame f{pic.cr,
                     s,
                     80.0,
                     64.0,
                     width - 90.0,
                     height - 120.0,
                     x_lo,
                     s.current.empty() ? 1.0 : std::max(s.current.back(), x_lo + 1.0),
                     share_top * 1.1,
                     std::max(finite_max(s.weight), 1e-12) * 1.1};
  // Found once and passed to both, so that the marked line and the title name the same current.
  const double full = full_shielding_current(s);
  draw_axes(f, width);
  draw_curves(f, full);
  draw_title(f, d, full);
  draw_legend(f, width);
  return picture_close(pic);
}

}  // namespace egm
