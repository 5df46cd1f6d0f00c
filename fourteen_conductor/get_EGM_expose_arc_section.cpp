#include "fourteen_conductor/get_EGM_expose_arc_section.h"

#include "fourteen_conductor/fourteen_conductor_study.h"
#include "study/analyse_study.h"

namespace egm {

void get_EGM_expose_arc_section(double current, double theta, double slope_degrees,
                                const conductor_xy &xy, exposure_bounds &bounds) {
  // Only the tower and the slope matter for one cell; the other parameters
  // are the built-in ones.
  const study s = fourteen_conductor_study(xy, 2.8, slope_degrees, 5.0, 1.0, 31.0, 2.8);
  const study_cell cell = study_cell_runs(s, current, theta);
  for (std::size_t k = 0; k < conductor_count; ++k) {
    bounds[k] = cell.start[k];
    bounds[conductor_count + k] = cell.end[k];
  }
}

}  // namespace egm
