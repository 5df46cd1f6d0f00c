// The frame every chart is drawn in (the plot against current, the map,
// the route's bars): the plot area in pixels, its axes with their scales,
// ticks and titles, the outline and the title lines above. A chart draws
// draw_chart_axes first, its content over the grid, then
// draw_chart_outline.
#pragma once

#include <string>
#include <vector>

#include "pictures/picture.h"

namespace egm {

struct chart_tick {
  double value;       // on the axis's scale
  std::string label;  // drawn at the tick
};

// One axis: the values at its two ends (left and right, or bottom and
// top), its ticks and its title. A light grid line crosses the area at
// each tick of an axis with grid; the labels and the title are drawn in
// colour.
struct chart_axis {
  double low = 0.0, high = 1.0;
  std::vector<chart_tick> ticks;
  std::string title;  // empty: none
  double label_size = 11.0;
  bool grid = true;
  rgb colour{0.2, 0.2, 0.2};
};

// The chart's area (pixels from the picture's top left corner) and its
// axes: x along the bottom, y on the left, y2 on the right (nothing drawn
// for it while it has no ticks and no title). Under the title (17 px, at
// 28 px) one subtitle line stands at 48 px; two or more start at 44 px,
// 14.5 px apart, so that the second still clears an area from 64 px.
struct chart_frame {
  double left, top, right, bottom;
  chart_axis x, y, y2;
  std::string title;
  std::vector<std::string> subtitle;

  // The pixel of a value on each axis, linear from the edge of low to the
  // edge of high: edge + (v - low) / (high - low) * (other edge - edge),
  // in that order (x from left, y and y2 from bottom); NaN for NaN.
  double px(double value) const;
  double py(double value) const;
  double py2(double value) const;
};

// About `target` round ticks from low to high (axis_ticks), each labelled
// by tick_label followed by unit ("°"); none when the span is empty.
std::vector<chart_tick> round_ticks(double low, double high, int target,
                                    const std::string &unit = "");

// Under the content: the grid lines and tick labels of x, y and y2 (16 px
// below the area, 6 px left and right of it) and the axes' titles (x's
// 36 px below the area; y's and y2's turned, 24 px in from the picture's
// edges).
void draw_chart_axes(const picture &p, const chart_frame &f);

// Over the content: the area's outline, the title and the subtitle lines.
void draw_chart_outline(const picture &p, const chart_frame &f);

}  // namespace egm
