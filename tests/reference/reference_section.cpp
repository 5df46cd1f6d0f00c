/*
 * Builds the exposure bounds by passing the stroke lines of the sweep window through scan in
 * order, then compares them with the fast construction's. The bounds, flags, last_opened and
 * last_extended persist from one line to the next.
 */
#include "tests/reference/reference_section.h"

#include "fourteen_conductor/get_EGM_expose_arc_section.h"
#include "fourteen_conductor/sweep_plan.h"
#include "fourteen_conductor/scan.h"
#include "tests/reference/same_bits.h"

namespace egm_reference {

void reference_expose_arc_section(double current, double theta, double slope_degrees,
                                  const egm::conductor_xy &xy, egm::exposure_bounds &bounds) {
  const egm::striking_distances s = egm::egm_striking_distances(current, xy[14]);
  const egm::conductor_table rotated = egm::egm_rotated_table(xy, slope_degrees, s);
  const egm::sweep_window w = egm::egm_sweep_window(rotated, theta, s);
  bounds.fill(0.0);
  egm::capture_flags flags{};
  double last_opened = 0.0;
  double last_extended = 0.0;
  for (int i = 0; i < w.count; ++i) {
    // Multiplying by i avoids the rounding that repeated addition of step would build up.
    const egm::stroke_line line{theta, static_cast<double>(i) * w.step + w.start};
    // Rebuilt on each pass to hold last_opened and last_extended as the previous scan left them.
    const egm::scan_control control{14.0, s.ground, last_opened, last_extended, 0.0};
    egm::scan(bounds, flags, rotated, line, control, last_opened, last_extended);
  }
}

}  // namespace egm_reference

namespace egm_reference {

int section_mismatch(double current, double theta, double slope_degrees,
                     const egm::conductor_xy &xy, egm::exposure_bounds &fast,
                     egm::exposure_bounds &literal) {
  egm::get_EGM_expose_arc_section(current, theta, slope_degrees, xy, fast);
  reference_expose_arc_section(current, theta, slope_degrees, xy, literal);
  for (std::size_t e = 0; e < fast.size(); ++e) {
    // Unlike ==, this tells 0.0 from -0.0 and accepts two NaNs.
    if (!same_bits(fast[e], literal[e])) {
      return static_cast<int>(e);
    }
  }
  return -1;
}

}  // namespace egm_reference
