#include "pictures/draw_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "pictures/picture.h"
#include "geometry/constants.h"

namespace egm {

namespace {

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
  const plot_data &s;
  double left, top, right, bottom;  // pixels
  double x_lo, x_hi;                // kA
  double share_top, weight_top;     // top of the left and right axis

  double px(double x) const { return left + (x - x_lo) / (x_hi - x_lo) * (right - left); }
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
  for (double t : axis_ticks(0.0, f.weight_top, 6)) {
    draw_text(cr, f.right + 6.0, f.py(t, f.weight_top) + 4.0, tick_label(t), 11.0, 0.0);
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  draw_text(cr, (f.left + f.right) / 2.0, f.bottom + 36.0, "lightning current (kA)", 12.0, 0.5);
  draw_text_turned(cr, 24.0, (f.top + f.bottom) / 2.0, f.s.axis, 12.0, -half_pi);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  draw_text_turned(cr, width - 24.0, (f.top + f.bottom) / 2.0, "current weight (per kA)", 12.0,
                   half_pi);
}

// One curve against current; a value that is not finite breaks it.
void draw_curve(const plot_frame &f, const std::vector<double> &y, double top_value) {
  bool drawing = false;
  for (std::size_t i = 0; i < f.s.current.size(); ++i) {
    if (!std::isfinite(y[i])) {
      drawing = false;
      continue;
    }
    if (drawing) {
      cairo_line_to(f.cr, f.px(f.s.current[i]), f.py(y[i], top_value));
    } else {
      cairo_move_to(f.cr, f.px(f.s.current[i]), f.py(y[i], top_value));
      drawing = true;
    }
  }
  cairo_stroke(f.cr);
}

// The curves within the plot area, and the full-shielding current dotted.
void draw_curves(const plot_frame &f, double full) {
  cairo_t *cr = f.cr;
  cairo_save(cr);
  cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
  cairo_clip(cr);
  cairo_set_dash(cr, weight_dashes, 2, 0.0);
  set_colour(cr, weight_grey);
  cairo_set_line_width(cr, 2.0);
  draw_curve(f, f.s.weight, f.weight_top);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  // The first curve (all phases) last, on top.
  for (std::size_t c = f.s.curves.size(); c-- > 0;) {
    set_colour(cr, f.s.curves[c].colour);
    cairo_set_line_width(cr, f.s.curves[c].line_width);
    draw_curve(f, f.s.curves[c].y, f.share_top);
  }

  if (std::isfinite(full) && full > f.x_lo) {
    const double dots[2] = {2.0, 4.0};
    cairo_set_dash(cr, dots, 2, 0.0);
    set_colour(cr, group_colour(-1));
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
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
  cairo_stroke(cr);
}

void draw_title(const plot_frame &f) {
  cairo_t *cr = f.cr;
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  draw_text(cr, f.left, 28.0, f.s.title, 17.0);
  draw_text(cr, f.left, 48.0, f.s.subtitle, 11.5);
}

// "shield wires take every stroke from 25 kA", or why they do not.
std::string shielding_text(const std::vector<double> &current, double full) {
  char text[120];
  if (std::isfinite(full)) {
    std::snprintf(text, sizeof text, "shield wires take every stroke from %g kA", full);
  } else if (!current.empty()) {
    std::snprintf(text, sizeof text, "phases still exposed at %g kA, the highest current",
                  current.back());
  } else {
    std::snprintf(text, sizeof text, "no current evaluated");
  }
  return text;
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
  std::vector<entry> entries;
  for (const plot_curve &c : f.s.curves) {
    entries.push_back({c.colour, c.label, false});
  }
  entries.push_back({weight_grey, "current weight (right axis)", true});

  double lx = f.left;
  double ly = f.bottom + 62.0;
  for (const entry &e : entries) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11.5);
    cairo_text_extents_t ext{};
    cairo_text_extents(cr, e.text.c_str(), &ext);
    const double span = 30.0 + ext.x_advance;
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

namespace {

// The lowest current of the grid from which every later current has a zero
// share of all phase conductors (kA): from there on the shield wires take
// every stroke. NaN when the last current still has an exposed phase.
double full_shielding_current(const study_result &r) {
  double from = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> &total = r.share[0];
  for (std::size_t i = r.current.size(); i-- > 0;) {
    if (total[i] != 0.0) {
      break;
    }
    from = r.current[i];
  }
  return from;
}

// "3, 6, 9, 12": the names of the conductors of group g (0-based).
std::string group_members(const study &s, std::size_t g) {
  std::string text;
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (group_number(s, k) == static_cast<int>(g + 1)) {
      text += (text.empty() ? "" : ", ") + s.conductors[k].name;
    }
  }
  return text;
}

}  // namespace

plot_data share_plot_of(const study_report &r) {
  plot_data p;
  p.current = r.result.current;
  p.weight = r.result.weight;
  p.curves.push_back({"all phase conductors (3 to 14)", {0, 0, 0}, r.result.share[0], 2.8});
  for (std::size_t g = 0; g < r.input.groups.size(); ++g) {
    p.curves.push_back({"phase group " + std::to_string(g + 1) + " (" + group_members(r.input, g) + ")",
                        group_colour(static_cast<int>(g)), r.result.share[1 + g], 2.2});
  }
  p.full_shielding = full_shielding_current(r.result);
  p.title = "Exposed share of the phase conductors against lightning current";
  char rate[40];
  std::snprintf(rate, sizeof rate, "; total rate %.6f; ", r.result.rate[0]);
  p.subtitle = r.source + rate + shielding_text(p.current, p.full_shielding);
  p.axis = "angle-weighted share of the exposed width";
  return p;
}

plot_data exposure_plot_of(const study_report &r) {
  plot_data p;
  p.current = r.result.current;
  p.weight = r.result.weight;
  p.curves.push_back({"all phase conductors", {0, 0, 0}, r.result.total_exposure, 2.8});
  for (std::size_t g = 0; g < r.input.groups.size(); ++g) {
    p.curves.push_back({"phase group " + r.input.groups[g], group_colour(static_cast<int>(g)),
                        r.result.group_exposure[g], 2.2});
  }
  p.full_shielding = r.result.max_current.total;
  p.title = "Exposed width of the phase conductors against lightning current";
  char rates[120];
  std::snprintf(rates, sizeof rates, "; SFR %.4g, SFFOR %.4g per 100 km and year; ",
                r.result.sfr.total, r.result.sffor.total);
  p.subtitle = r.source + rates + shielding_text(p.current, p.full_shielding);
  p.axis = "angle-weighted exposed width D (m)";
  return p;
}

int draw_plot(const std::string &path, const plot_data &s, int width, int height) {
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  double share_top = 1e-12;
  for (const plot_curve &c : s.curves) {
    share_top = std::max(share_top, finite_max(c.y));
  }
  const double x_lo = s.current.empty() ? 0.0 : s.current.front();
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
  draw_axes(f, width);
  draw_curves(f, s.full_shielding);
  draw_title(f);
  draw_legend(f, width);
  return picture_close(pic);
}

}  // namespace egm
