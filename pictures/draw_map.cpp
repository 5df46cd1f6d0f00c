/*
 * Draws a route of points as a map picture and marks each placed point by how its value compares
 * with a target. map_layout_of turns the extent of the placed points into a chart_frame, and
 * draw_map puts the route, marks and labels through that frame's px and py, so they agree with the
 * axes. Positions keep the longitudes as given; only the grid labels pass through
 * wrapped_longitude and degree_label. Later steps paint over earlier ones, so the marks come after
 * the route. draw_mark serves both the map and its legend, which keeps the two alike.
 */
#include "pictures/draw_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numeric/constants.h"
#include "pictures/chart_frame.h"
#include "pictures/picture.h"

namespace egm {

namespace {

constexpr double km_per_degree = 6371.0 * pi / 180.0;  // of latitude, on the mean sphere

const rgb within_colour{0.10, 0.45, 0.20};
const rgb above_colour{0.84, 0.13, 0.13};
const rgb none_colour{0.45, 0.45, 0.45};

// A point's mark at (x, y) pixels, of radius r: a filled circle within or
// above the target (outlined when large), a hollow hatched one without a
// value, a cross for a failed one.
void draw_mark(cairo_t *cr, double x, double y, const map_point &p, double target, double r) {
  cairo_set_line_width(cr, 1.5);
  // Tested before the value, so a failed point gets its cross whatever its value holds.
  if (p.failed) {
    set_colour(cr, none_colour);
    cairo_move_to(cr, x - r, y - r);
    cairo_line_to(cr, x + r, y + r);
    cairo_move_to(cr, x - r, y + r);
    cairo_line_to(cr, x + r, y - r);
    cairo_stroke(cr);
    return;
  }
  // Drops any current point left by earlier drawing; cairo_arc would otherwise join it to the
  // circle with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0.0, 2.0 * pi);
  if (std::isnan(p.value)) {
    set_colour(cr, {1.0, 1.0, 1.0});
    cairo_fill_preserve(cr);
    set_colour(cr, none_colour);
    cairo_stroke_preserve(cr);
    // The outline was stroked with preserve because the circle is needed once more as the clip for
    // the hatching. The restore removes that clip, without which later drawing would stay confined
    // to this mark.
    cairo_save(cr);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1.0);
    // Slanted lines shifted by d sideways. At d = -2r and 2r they just touch opposite corners of
    // the square around the circle, so the range covers all of it.
    for (double d = -2.0 * r; d <= 2.0 * r; d += 3.5) {
      cairo_move_to(cr, x - r + d, y + r);
      cairo_line_to(cr, x + r + d, y - r);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }
  // A value equal to the target counts as within, as the legend's "at or below" says.
  set_colour(cr, p.value > target ? above_colour : within_colour);
  if (r < 5.0) {
    cairo_fill(cr);
    return;
  }
  cairo_fill_preserve(cr);
  set_colour(cr, {0.15, 0.15, 0.15});
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

// A round length for the scale bar: 1, 2 or 5 times a power of ten, at
// most most_km.
double scale_length(double most_km) {
  // most_km must be above zero for the logarithm. For 21.75 the magnitude is 10; 20 fits and 50
  // does not, so the result is 20. For 0.3 the magnitude is 0.1 and the result 0.2.
  const double magnitude = std::pow(10.0, std::floor(std::log10(most_km)));
  double length = magnitude;
  for (double m : {2.0, 5.0}) {
    if (m * magnitude <= most_km) {
      length = m * magnitude;
    }
  }
  return length;
}

}  // namespace

double wrapped_longitude(double degrees) {
  if (degrees > -180.0 && degrees <= 180.0) {
    return degrees;
  }
  // fmod keeps the sign of its first argument, so results at or below zero are turned up by 360.
  // 190 gives 10 and then -170; -190 gives -10, 350 and then 170; -180 gives 0, 360 and then 180,
  // which keeps the open end of the range at -180.
  const double turned = std::fmod(degrees + 180.0, 360.0);
  return (turned <= 0.0 ? turned + 360.0 : turned) - 180.0;
}

std::string degree_label(double degrees, const char *positive, const char *negative) {
  const std::string size = tick_label(std::fabs(degrees));
  // The test is on the written label, not the number, so a tiny value that is written as "0" gets
  // no letter either.
  if (size == "0") {
    return "0\u00B0";
  }
  return size + "\u00B0" + (degrees > 0.0 ? positive : negative);
}

map_layout map_layout_of(const std::vector<map_point> &points, int width, int height) {
  double lon0 = HUGE_VAL, lon1 = -HUGE_VAL, lat0 = HUGE_VAL, lat1 = -HUGE_VAL;
  for (const map_point &p : points) {
    if (!std::isnan(p.longitude)) {
      lon0 = std::min(lon0, p.longitude);
      lon1 = std::max(lon1, p.longitude);
      lat0 = std::min(lat0, p.latitude);
      lat1 = std::max(lat1, p.latitude);
    }
  }
  // Without a placed point the bounds are still infinite and the wrong way round, so this
  // comparison fails and the map falls back to (0, 0).
  if (!(lon0 <= lon1)) {
    lon0 = lon1 = lat0 = lat1 = 0.0;
  }
  map_layout m{{90.0, 70.0, width - 40.0, height - 110.0, {}, {}, {}, "", {}}, 0.0};
  chart_frame &f = m.frame;
  // East scaled by the cosine of the middle latitude; the extent padded,
  // never below about 200 m, and centred in the area at one scale both ways.
  const double east = std::max(std::cos((lat0 + lat1) / 2.0 * pi / 180.0), 0.01);
  // The 0.002 keeps the pad above zero, so that a single point, whose extent is zero, does not
  // make the scale below divide by zero.
  const double pad = std::max({(lon1 - lon0) * east, lat1 - lat0, 0.002}) * 0.08;
  const double x0 = lon0 * east - pad, x1 = lon1 * east + pad;
  const double y0 = lat0 - pad, y1 = lat1 + pad;
  // The smaller of the two scales lets both extents fit; the other direction shows more ground
  // than was asked for.
  const double scale =
      std::min((f.right - f.left) / (x1 - x0), (f.bottom - f.top) / (y1 - y0));
  m.pixels_per_degree = scale;
  const double cx = (f.left + f.right) / 2.0, cy = (f.top + f.bottom) / 2.0;
  // The degrees at the area's edges.
  f.x.low = (x0 + x1) / 2.0 / east - (cx - f.left) / scale / east;
  // Dividing by scale turns pixels into degrees of latitude, and dividing by east turns those into
  // degrees of longitude.
  f.x.high = (x0 + x1) / 2.0 / east + (f.right - cx) / scale / east;
  f.y.low = (y0 + y1) / 2.0 - (f.bottom - cy) / scale;
  f.y.high = (y0 + y1) / 2.0 + (cy - f.top) / scale;
  for (double t : axis_ticks(f.x.low, f.x.high, 6)) {
    // Only the label is wrapped. A tick at 190 stays at 190 on the axis, where the continuous
    // route runs, and reads 170 west.
    const double lon = wrapped_longitude(t);
    f.x.ticks.push_back({t, lon == 180.0 ? tick_label(lon) + "\u00B0" : degree_label(lon, "E", "W")});
  }
  for (double t : axis_ticks(f.y.low, f.y.high, 6)) {
    if (std::fabs(t) <= 90.0) {
      f.y.ticks.push_back({t, degree_label(t, "N", "S")});
    }
  }
  f.x.label_size = f.y.label_size = 10.5;
  return m;
}

int draw_map(const std::string &path, const std::vector<map_point> &points, double target,
             const std::string &title, const std::string &figure, const std::string &lacking,
             int width, int height) {
  picture pic;
  if (picture_open(pic, path, width, height) != 0) {
    return 1;
  }
  cairo_t *cr = pic.cr;
  map_layout m = map_layout_of(points, width, height);
  chart_frame &f = m.frame;
  const double scale = m.pixels_per_degree;
  f.title = title;
  char sub[160];
  std::snprintf(sub, sizeof sub, "%s per 100 km and year against the target %g; longitude and "
                "latitude in WGS84 degrees", figure.c_str(), target);
  f.subtitle = {sub};
  draw_chart_axes(pic, f);
  // The route, through the placed points in order.
  set_colour(cr, {0.55, 0.55, 0.55});
  cairo_set_line_width(cr, 2.0);
  // Not reset at a point without a place, so the line runs straight from the placed point before
  // it to the next one.
  bool drawing = false;
  for (const map_point &p : points) {
    if (!std::isnan(p.longitude)) {
      (drawing ? cairo_line_to : cairo_move_to)(cr, f.px(p.longitude), f.py(p.latitude));
      drawing = true;
    }
  }
  cairo_stroke(cr);
  // Marks of many points smaller, so that neighbours stay apart.
  const double radius = points.size() > 100 ? 3.5 : 6.5;
  for (const map_point &p : points) {
    if (!std::isnan(p.longitude)) {
      draw_mark(cr, f.px(p.longitude), f.py(p.latitude), p, target, radius);
    }
  }
  // The count includes points that are not placed.
  if (points.size() <= 40) {
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    for (const map_point &p : points) {
      if (!std::isnan(p.longitude)) {
        draw_text(cr, f.px(p.longitude) + 9.0, f.py(p.latitude) - 8.0, p.label, 10.0);
      }
    }
  }
  // The scale bar, at the lower left of the map.
  const double km_per_pixel = km_per_degree / scale;
  // At most a quarter of the map's width. With 870 pixels across and 0.1 km per pixel that is
  // 21.75 km, so the bar stands for 20 km and is 200 pixels long.
  const double bar_km = scale_length(km_per_pixel * (f.right - f.left) / 4.0);
  const double bar = bar_km / km_per_pixel;
  draw_line(cr, f.left + 16.0, f.bottom - 16.0, f.left + 16.0 + bar, f.bottom - 16.0,
            {0.0, 0.0, 0.0}, 2.0);
  char length[40];
  if (bar_km < 1.0) {
    std::snprintf(length, sizeof length, "%g m", bar_km * 1000.0);
  } else {
    std::snprintf(length, sizeof length, "%g km", bar_km);
  }
  draw_text(cr, f.left + 16.0 + bar / 2.0, f.bottom - 22.0, length, 10.5, 0.5);
  draw_chart_outline(pic, f);
  // The legend: a mark of each kind.
  char within[80], above[80];
  std::snprintf(within, sizeof within, "%s at or below %g", figure.c_str(), target);
  std::snprintf(above, sizeof above, "%s above %g", figure.c_str(), target);
  // Sample values that lead draw_mark into each of its cases: 0 is within any target of zero or
  // more, infinity is above any finite one, and the last value is not read because its mark is set
  // as failed.
  const double values[4] = {0.0, HUGE_VAL, not_given, 0.0};
  const std::string texts[4] = {within, above, "no " + figure + " (" + lacking + ")",
                                "not computed"};
  double x = f.left + 8.0;
  for (int k = 0; k < 4; ++k) {
    map_point mark;
    mark.longitude = mark.latitude = 0.0;
    mark.value = values[k];
    mark.failed = k == 3;
    draw_mark(cr, x, f.bottom + 50.0, mark, target, 6.5);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    draw_text(cr, x + 12.0, f.bottom + 54.0, texts[k], 11.0);
    cairo_text_extents_t e;
    // The size must match the one the text is drawn at, since the measured advance decides where
    // the next entry starts.
    cairo_set_font_size(cr, 11.0);
    cairo_text_extents(cr, texts[k].c_str(), &e);
    x += 12.0 + e.x_advance + 30.0;
  }
  return picture_close(pic);
}

}  // namespace egm
