// A picture file drawn with cairo: PNG or SVG, chosen by the file's ending
// (".png" or ".svg", any case), plus the small drawing helpers the diagram
// and the charts share (colours, text, axis ticks).
#pragma once

#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace egm {

struct rgb {
  double r, g, b;
};

// The colour of a phase group by its index from 0 (red, green, orange, then
// three more, repeating); -1 the shield wires (blue).
rgb group_colour(int group);
rgb ground_colour();
// Objects beside the line (masts, trees, another line's wires): olive.
rgb object_colour();

struct picture {
  cairo_surface_t *surface = nullptr;
  cairo_t *cr = nullptr;
  bool png = false;
  std::string path;
  int width = 0;   // pixels (SVG: points)
  int height = 0;
  std::FILE *file = nullptr;  // where cairo's output goes
  int write_errno = 0;        // why writing it failed, 0 while it has not
};

// Whether a picture can be drawn to path by its name: 0, or 1 after
// "picture file <path> must end in .png or .svg" or "... is only an
// ending" (a file name that is ".png" alone).
int check_picture_name(const std::string &path);

// Start a white picture of width x height for path. Returns 0, or 1 after a
// message when the ending is neither .png nor .svg, the size is not from 16
// to 20000, or the file cannot be started.
int picture_open(picture &p, const std::string &path, int width, int height);

// Finish the picture and write the file. Returns 0, or 1 after a message.
int picture_close(picture &p);

void set_colour(cairo_t *cr, const rgb &c, double alpha = 1.0);

// A straight line from (x0, y0) to (x1, y1) in pixels, width px wide,
// dashed by the `count` lengths of `dashes` (none: solid); the lines drawn
// after it are solid again.
void draw_line(cairo_t *cr, double x0, double y0, double x1, double y1, const rgb &colour,
               double width, const double *dashes = nullptr, int count = 0);

// Text at (x, y) in pixels; align 0 left, 0.5 centre, 1 right of x, with y
// the baseline.
void draw_text(cairo_t *cr, double x, double y, const std::string &text, double size,
               double align = 0.0);

// Text centred on (x, y), turned by angle radians (a vertical axis title:
// -pi/2 reads upwards).
void draw_text_turned(cairo_t *cr, double x, double y, const std::string &text, double size,
                      double angle);

// Round tick positions covering [low, high], about `target` of them, rising;
// never more than 4 target + 2, whatever the magnitude of the values, and
// none when the span is not a positive finite number.
std::vector<double> axis_ticks(double low, double high, int target);

// A number for a tick label: no trailing zeros.
std::string tick_label(double value);

}  // namespace egm
