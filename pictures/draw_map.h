// A map of points over their longitude and latitude (WGS84 degrees),
// drawn with cairo: a route's towers joined in order, each coloured by a
// figure against a target.
#pragma once

#include <string>
#include <vector>

namespace egm {

struct map_point {
  double longitude, latitude;  // degrees east and north; NaN: not placed, left out
  std::string label;           // drawn beside the point (for 40 points or fewer)
  double value;                // the figure coloured; NaN: none, drawn hollow and hatched
  bool failed;                 // no figures at all: a grey cross
};

// The points on an equirectangular map (east scaled by the cosine of the
// middle latitude, so that a kilometre is as long either way), with a grid
// in degrees and a scale bar in km (1 degree of latitude 111.2 km, the
// mean Earth radius 6371 km); green at or below target, red above. The
// title, the figure's name for the legend ("SFFOR") and why a point may
// have no value ("no insulation given") are given. Returns 0, or 1 after
// a message.
int draw_map(const std::string &path, const std::vector<map_point> &points, double target,
             const std::string &title, const std::string &figure, const std::string &lacking);

}  // namespace egm
