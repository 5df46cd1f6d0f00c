// A map of points over their longitude and latitude (WGS84 degrees),
// drawn with cairo: a route's towers joined in order, each coloured by a
// figure against a target.
#pragma once

#include <string>
#include <vector>

#include "pictures/chart_frame.h"

namespace egm {

// A longitude brought into (-180, 180] degrees, one given there as it is.
double wrapped_longitude(double degrees);

// A grid label of degrees by their hemisphere, as maps name them: the
// size with positive's letter above 0 ("E", "N"), negative's below ("W",
// "S"), and "0°" alone at 0 (-0 too). 180° east and west is one meridian,
// labelled by the caller without a letter.
std::string degree_label(double degrees, const char *positive, const char *negative);

struct map_point {
  // Degrees east and north; NaN: not placed, left out. The longitudes of
  // a route across the antimeridian may run past 180 (or -180), continuous
  // (unwrapped_route), so that it is drawn as it runs.
  double longitude, latitude;
  std::string label;           // drawn beside the point (for 40 points or fewer)
  double value;                // the figure coloured; NaN: none, drawn hollow and hatched
  bool failed;                 // no figures at all: a grey cross
};

// The points on an equirectangular map (east scaled by the cosine of the
// middle latitude, so that a kilometre is as long either way), with a grid
// in degrees and a scale bar in km (1 degree of latitude 111.2 km, the
// mean Earth radius 6371 km); green at or below target, red above. The
// grid's longitudes are labelled as wrapped_longitude names them, east or
// west (180° alone), its latitudes north or south, only within [-90, 90]:
// a route across the antimeridian reads 179.99°E, 180°, 179.995°W. The
// title, the figure's name for the legend ("SFFOR") and why a point may
// have no value ("no insulation given") are given. Returns 0, or 1 after
// a message.
// Where the map draws points of width x height pixels: its frame (the
// area 90 px from the left, 70 px from the top, 40 px from the right and
// 110 px from the bottom; the axes' degrees at its edges, their ticks), and
// its pixels per degree of latitude (as many as per degree east times the
// cosine of the middle latitude). Without a placed point, around (0, 0).
struct map_layout {
  chart_frame frame;
  double pixels_per_degree;
};
map_layout map_layout_of(const std::vector<map_point> &points, int width, int height);

// width x height pixels.
inline constexpr int map_width = 1000, map_height = 800;
int draw_map(const std::string &path, const std::vector<map_point> &points, double target,
             const std::string &title, const std::string &figure, const std::string &lacking,
             int width = map_width, int height = map_height);

}  // namespace egm
