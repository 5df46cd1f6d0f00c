/*
 * Draws curves against lightning current, with the current weight dashed on a right axis of its
 * own scale. share_plot_of and exposure_plot_of each turn a study_report into plot_data, and
 * draw_plot works from that alone, so both plots share their scaling, curves and legend. The first
 * curve is the total over all phase conductors, and the painting order relies on that place.
 * full_shielding feeds both the subtitle and the dotted line.
 */
#include "pictures/draw_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numeric/constants.h"
#include "pictures/chart_frame.h"
#include "pictures/picture.h"

namespace egm {

namespace {

double finite_max(const std::vector<double> &v) {
  // Starting from 0 means that an empty list, or one without a finite positive value, gives 0;
  // draw_plot raises that to a tiny positive number before using it as an axis top.
  double m = 0.0;
  for (double x : v) {
    if (std::isfinite(x)) {
      m = std::max(m, x);
    }
  }
  return m;
}

// Colour and dashes are shared by the curve and its legend entry, so that the two match.
const rgb weight_grey{0.55, 0.55, 0.55};
const double weight_dashes[2] = {7.0, 5.0};

// One curve against current, on the left axis or the right one; a value
// that is not finite breaks it.
void draw_curve(cairo_t *cr, const chart_frame &f, const std::vector<double> &current,
                const std::vector<double> &y, bool right_axis) {
  // y needs a value for each current. After a break the next finite value starts a new piece, so a
  // lone finite value between two breaks leaves no mark.
  bool drawing = false;
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (!std::isfinite(y[i])) {
      drawing = false;
      continue;
    }
    const double x_pixel = f.px(current[i]), y_pixel = right_axis ? f.py2(y[i]) : f.py(y[i]);
    if (drawing) {
      cairo_line_to(cr, x_pixel, y_pixel);
    } else {
      cairo_move_to(cr, x_pixel, y_pixel);
      drawing = true;
    }
  }
  cairo_stroke(cr);
}

// The curves within the plot area, and the full-shielding current dotted.
void draw_curves(cairo_t *cr, const chart_frame &f, const plot_data &s) {
  // The restore at the end lifts the clip again; the legend lies below the plot area and would
  // vanish under it.
  cairo_save(cr);
  cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
  cairo_clip(cr);
  cairo_set_dash(cr, weight_dashes, 2, 0.0);
  set_colour(cr, weight_grey);
  cairo_set_line_width(cr, 2.0);
  draw_curve(cr, f, s.current, s.weight, true);
  // Dashes stay set in the cairo context, so they are cleared here or the curves that follow would
  // be dashed too.
  cairo_set_dash(cr, nullptr, 0, 0.0);
  // The first curve (all phases) last, on top.
  for (std::size_t c = s.curves.size(); c-- > 0;) {
    set_colour(cr, s.curves[c].colour);
    cairo_set_line_width(cr, s.curves[c].line_width);
    draw_curve(cr, f, s.current, s.curves[c].y, false);
  }

  const double full = s.full_shielding;
  // A current at the lower end of the axis gets no line, as it would fall on the plot's left edge.
  if (std::isfinite(full) && full > f.x.low) {
    const double dots[2] = {2.0, 4.0};
    draw_line(cr, f.px(full), f.top, f.px(full), f.bottom, group_colour(-1), 1.8, dots, 2);
    char text[96];
    std::snprintf(text, sizeof text, "shield wires take every stroke from %g kA", full);
    draw_text(cr, f.px(full) + 6.0, f.top + 18.0, text, 12.0);
  }
  cairo_restore(cr);
}

// "shield wires take every stroke from 25 kA", or why they do not.
std::string shielding_text(const std::vector<double> &current, double full) {
  char text[120];
  // A finite current decides first; the last current is read only when the list has one, and is
  // the highest only if the currents ascend.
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
void draw_legend(cairo_t *cr, const chart_frame &f, const plot_data &s, int width) {
  struct entry {
    rgb colour;
    std::string text;
    bool dashed;
  };
  std::vector<entry> entries;
  for (const plot_curve &c : s.curves) {
    entries.push_back({c.colour, c.label, false});
  }
  entries.push_back({weight_grey, "current weight (right axis)", true});

  double lx = f.left;
  double ly = f.bottom + 62.0;
  for (const entry &e : entries) {
    // Face and size are set before measuring, so that the width is that of the text at its drawn
    // size.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11.5);
    cairo_text_extents_t ext{};
    cairo_text_extents(cr, e.text.c_str(), &ext);
    const double span = 30.0 + ext.x_advance;
    // An entry already at the left edge stays there even if it is too wide, which avoids an empty
    // row. In a picture 1000 wide the limit is 990: an entry of span 130 at 900 would reach 1030
    // and moves to the next row.
    if (lx > f.left && lx + span > width - 10.0) {
      lx = f.left;
      ly += 20.0;
    }
    draw_line(cr, lx, ly - 4.0, lx + 24.0, ly - 4.0, e.colour, 2.5,
              e.dashed ? weight_dashes : nullptr, e.dashed ? 2 : 0);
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
  // Walks down from the highest current and stops at the first share that is not exactly zero.
  // Shares 0.4, 0, 0.1, 0, 0 at 5, 10, 15, 20, 25 kA give 20, not 10, because the phases are
  // exposed again at 15. An empty grid gives not_given.
  double from = not_given;
  const std::vector<double> &total = r.share[0];
  for (std::size_t i = r.current.size(); i-- > 0;) {
    if (total[i] != 0.0) {
      break;
    }
    from = r.current[i];
  }
  return from;
}

}  // namespace

plot_data share_plot_of(const study_report &r) {
  plot_data p;
  p.current = r.result.current;
  p.weight = r.result.weight;
  p.curves.push_back({"all phase conductors (3 to 14)", {0, 0, 0}, r.result.share[0], 2.8});
  for (std::size_t g = 0; g < r.input.groups.size(); ++g) {
    // share[0] holds the total, so group g is found at 1 + g; the label counts groups from 1 as
    // well.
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
  // Taken from the study's result, where share_plot_of searches the grid for it.
  p.full_shielding = r.result.max_current.total;
  p.title = "Exposed width of the phase conductors against lightning current";
  char rates[120];
  std::snprintf(rates, sizeof rates, "; SFR %.4g, SFFOR %.4g per 100 km and year; ",
                r.result.sfr.total, r.result.sffor.total);
  // This case is read from how the search for the highest current ended, and it replaces the
  // wording that shielding_text would choose.
  const bool shielded = r.result.max_current_end.total == exposure_end::shielded_on_grid;
  p.subtitle = r.source + rates +
               (shielded ? "shield wires take every stroke at every current of the grid"
                         : shielding_text(p.current, p.full_shielding));
  p.axis = "angle-weighted exposed width D (m)";
  return p;
}

int draw_plot(const std::string &path, const plot_data &s, int width, int height) {
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  // The small floor keeps the axis from having zero height when every curve is zero.
  double share_top = 1e-12;
  for (const plot_curve &c : s.curves) {
    share_top = std::max(share_top, finite_max(c.y));
  }
  // The 120 pixels below the plot hold the axis labels and up to three legend rows, at 62, 82 and
  // 102 pixels under it.
  chart_frame f{80.0, 64.0, width - 90.0, height - 120.0, {}, {}, {}, s.title, {s.subtitle}};
  f.x.low = s.current.empty() ? 0.0 : s.current.front();
  // At least 1 kA wide, so a single current of 30 gives an axis from 30 to 31 instead of one
  // without width.
  f.x.high = s.current.empty() ? 1.0 : std::max(s.current.back(), f.x.low + 1.0);
  f.x.ticks = round_ticks(f.x.low, f.x.high, 10);
  f.x.title = "lightning current (kA)";
  // A tenth of headroom keeps the highest curve off the top edge: a peak of 0.5 gives an axis to
  // 0.55.
  f.y.high = share_top * 1.1;
  f.y.ticks = round_ticks(0.0, f.y.high, 6);
  f.y.title = s.axis;
  f.y2.high = std::max(finite_max(s.weight), 1e-12) * 1.1;
  f.y2.ticks = round_ticks(0.0, f.y2.high, 6);
  f.y2.title = "current weight (per kA)";
  f.y2.grid = false;
  f.y2.colour = {0.45, 0.45, 0.45};
  draw_chart_axes(pic, f);
  draw_curves(pic.cr, f, s);
  draw_chart_outline(pic, f);
  draw_legend(pic.cr, f, s, width);
  // The result of closing the picture is the plot's own, so a failure there reaches the caller.
  return picture_close(pic);
}

}  // namespace egm
