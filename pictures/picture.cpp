/*
 * Opens a picture file, hands out a cairo context to draw in, and on closing turns the outcome of
 * drawing and writing into one result. A picture must go through picture_open, then drawing on
 * p.cr, then picture_close, which is only for a picture whose open returned 0. Both output kinds
 * reach the file through write_to_file, which gets the picture itself as its closure, so the
 * picture must not move in memory between open and close. The helpers below set the context's
 * colour, font and line state as they go, and a caller should not count on earlier settings
 * surviving them.
 */
#include "pictures/picture.h"

#include <cairo-svg.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"

namespace egm {

rgb group_colour(int group) {
  if (group < 0) {
    return {0.09, 0.31, 0.80};  // shield wires: blue
  }
  const rgb palette[] = {{0.84, 0.13, 0.13},   // red
                         {0.10, 0.60, 0.20},   // green
                         {0.93, 0.55, 0.02},   // orange
                         {0.55, 0.20, 0.70},   // purple
                         {0.00, 0.60, 0.65},   // teal
                         {0.60, 0.40, 0.20}};  // brown
  // The six colours repeat: group 6 is red again and group 7 green.
  return palette[static_cast<std::size_t>(group) % (sizeof palette / sizeof palette[0])];
}

rgb ground_colour() { return {0.62, 0.62, 0.62}; }

rgb object_colour() { return {0.42, 0.45, 0.12}; }

namespace {

// The ending runs from the last dot anywhere in the path, so "a.b/c" gives ".b/c", which matches
// no picture type. Without a dot it is empty.
std::string lower_ending(const std::string &path) {
  const std::size_t dot = path.rfind('.');
  std::string e = dot == std::string::npos ? "" : path.substr(dot);
  for (char &c : e) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return e;
}

}  // namespace

namespace {

// cairo's output goes through here to the picture's file, so that a failed
// write keeps its reason.
cairo_status_t write_to_file(void *closure, const unsigned char *data, unsigned int length) {
  picture &p = *static_cast<picture *>(closure);
  // fwrite need not set errno when it fails, so it is cleared first and EIO stands in when no
  // reason was left.
  errno = 0;
  if (std::fwrite(data, 1, length, p.file) != length) {
    p.write_errno = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int check_picture_name(const std::string &path) {
  const std::string ending = lower_ending(path);
  if (ending != ".png" && ending != ".svg") {
    report_error("picture file %s must end in .png or .svg", display_name(path).c_str());
    return 1;
  }
  // For "out/.png" the character just before the ending is the slash, so the file has no name of
  // its own.
  if (path.size() == ending.size() || path[path.size() - ending.size() - 1] == '/') {
    report_error("picture file %s is only an ending: it needs a name before .png or .svg",
                 display_name(path).c_str());
    return 1;
  }
  return 0;
}

namespace {

// Why cairo could not draw or write a picture, in the program's words; a
// status it rarely gives with cairo's own text after "cairo:".
std::string cairo_fault(cairo_status_t status) {
  switch (status) {
    case CAIRO_STATUS_NO_MEMORY: return "out of memory";
    case CAIRO_STATUS_WRITE_ERROR: return "the file could not be written";
    case CAIRO_STATUS_INVALID_SIZE: return "the picture is too large to draw";
    default: return std::string("cairo: ") + cairo_status_to_string(status);
  }
}

}  // namespace

int picture_open(picture &p, const std::string &path, int width, int height) {
  if (check_picture_name(path) != 0) {
    return 1;
  }
  const std::string ending = lower_ending(path);
  // Checked before fopen, since opening with "wb" empties a file already there.
  if (width < 16 || height < 16 || width > 20000 || height > 20000) {
    report_error("picture size %d x %d is outside 16 to 20000", width, height);
    return 1;
  }
  p.path = path;
  p.png = ending == ".png";
  p.width = width;
  p.height = height;
  p.write_errno = 0;
  p.file = std::fopen(path.c_str(), "wb");
  if (p.file == nullptr) {
    // Kept at once, because building the message may change errno.
    const int err = errno;
    report_error("cannot create picture %s: %s", display_name(path).c_str(), std::strerror(err));
    return 1;
  }
  // A PNG is drawn in memory and encoded only in picture_close; an SVG surface may write to the
  // file at any time until it is finished.
  p.surface = p.png ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)
                    : cairo_svg_surface_create_for_stream(write_to_file, &p, width, height);
  if (cairo_surface_status(p.surface) != CAIRO_STATUS_SUCCESS) {
    report_error("cannot create picture %s: %s", display_name(path).c_str(),
                 cairo_fault(cairo_surface_status(p.surface)).c_str());
    // cairo returns an error surface rather than null, and it too has to be destroyed.
    cairo_surface_destroy(p.surface);
    p.surface = nullptr;
    std::fclose(p.file);
    p.file = nullptr;
    return 1;
  }
  p.cr = cairo_create(p.surface);
  // Both surfaces start transparent, so the white ground has to be painted.
  cairo_set_source_rgb(p.cr, 1.0, 1.0, 1.0);
  cairo_paint(p.cr);
  return 0;
}

int picture_close(picture &p) {
  // An error in a cairo context sticks, so this one reading covers all the drawing; it must come
  // before the context is destroyed.
  cairo_status_t status = cairo_status(p.cr);
  cairo_destroy(p.cr);
  p.cr = nullptr;
  if (status == CAIRO_STATUS_SUCCESS && p.png) {
    status = cairo_surface_write_to_png_stream(p.surface, write_to_file, &p);
  }
  // Finishing flushes the rest of an SVG through write_to_file, so the file must still be open
  // here, and the surface's status is read only afterwards.
  cairo_surface_finish(p.surface);
  if (status == CAIRO_STATUS_SUCCESS) {
    status = cairo_surface_status(p.surface);
  }
  cairo_surface_destroy(p.surface);
  p.surface = nullptr;
  errno = 0;
  // Buffered bytes may fail only now, on a full disk for instance; an earlier write error is kept
  // as the first cause.
  if (std::fclose(p.file) != 0 && p.write_errno == 0) {
    p.write_errno = errno != 0 ? errno : EIO;
  }
  p.file = nullptr;
  if (status != CAIRO_STATUS_SUCCESS || p.write_errno != 0) {
    report_error("cannot write picture %s: %s", display_name(p.path).c_str(),
                 p.write_errno != 0 ? std::strerror(p.write_errno)
                                    : cairo_fault(status).c_str());
    return 1;
  }
  return 0;
}

void set_colour(cairo_t *cr, const rgb &c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void draw_line(cairo_t *cr, double x0, double y0, double x1, double y1, const rgb &colour,
               double width, const double *dashes, int count) {
  cairo_set_dash(cr, dashes, count, 0.0);
  set_colour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0.0);
}

void draw_text(cairo_t *cr, double x, double y, const std::string &text, double size,
               double align) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext{};
  cairo_text_extents(cr, text.c_str(), &ext);
  // With align 0.5 and an advance of 40 px the text starts 20 px left of x.
  cairo_move_to(cr, x - align * ext.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

void draw_text_turned(cairo_t *cr, double x, double y, const std::string &text, double size,
                      double angle) {
  // Save and restore keep the shift and turn from reaching later drawing.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  draw_text(cr, 0.0, 0.0, text, size, 0.5);
  cairo_restore(cr);
}

std::vector<double> axis_ticks(double low, double high, int target) {
  std::vector<double> ticks;
  const double span = high - low;
  if (!(span > 0.0) || !std::isfinite(span) || target < 1) {
    return ticks;
  }
  // The step is the first of 1, 2, 5 or 10 times a power of ten that is not below raw. For 0 to 37
  // with target 5, raw is 7.4 and magnitude 1, so the step is 10 and the ticks are 0, 10, 20 and
  // 30.
  const double raw = span / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * magnitude;
    if (step >= raw) {
      break;
    }
  }
  // Each tick is first + i * step, never a running sum: far from 0 a sum
  // stops growing once step is below the spacing of the doubles there.
  // Ticks that round to the previous one are left out, and there are never
  // more than a few times the target.
  const double first = std::ceil(low / step) * step;
  const int most = 4 * target + 2;
  for (int i = 0; i < most; ++i) {
    const double t = first + i * step;
    // The small allowance keeps a last tick that rounding puts just past high, as 3 * 0.1 lands
    // just above 0.3.
    if (!(t <= high + step * 1e-9)) {
      break;
    }
    if (!ticks.empty() && !(t > ticks.back())) {
      continue;
    }
    // Rounding residue near zero, and the negative zero that ceil can give, become plain 0, so no
    // label reads "-0".
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  }
  return ticks;
}

std::string tick_label(double value) {
  char text[32];
  // Six significant digits: 0.5 stays "0.5", while 2000000 becomes "2e+06".
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace egm
