#include "fourteen_conductor/sweep_lines.h"

#include <string>

#include "fourteen_conductor/fourteen_conductor_study.h"
#include "io/tower_file.h"

namespace egm {

sweep_picture sweep_lines(double current, double angle_degrees, double slope_degrees,
                          const conductor_xy &xy) {
  // Only the tower and the slope matter for one cell; the other parameters
  // are the built-in ones.
  const study s = fourteen_conductor_study(xy, 2.8, slope_degrees, 5.0, 1.0, 31.0, 2.8);
  sweep_picture p = study_sweep_lines(s, current, angle_degrees);
  p.groups.clear();
  for (const phase_group &g : phase_groups) {
    p.groups.push_back(std::to_string(g.number));
  }
  // egmshield's share rates take each run whole, from its first line to
  // its last.
  for (std::size_t k = 0; k < p.width.size(); ++k) {
    p.width[k] = p.end[k] - p.start[k];
  }
  return p;
}

}  // namespace egm
