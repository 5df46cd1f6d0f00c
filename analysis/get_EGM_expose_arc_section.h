// The electrogeometric construction for one current and one stroke angle.
//
// Striking distances (m) of current I (kA), every power through rt_powd_snf:
//   phase  = 10 * I^0.65
//   shield = 1.63 * (5.015 * I^0.578)^1.125
//   ground = ground_factor * shield, ground_factor = 0.36 + 0.17 ln(43 - h)
//            for h < 40 and 0.55 otherwise (NaN too); h is conductor 1's
//            input height.
// The tower (radii: shield for conductors 1-2, phase for 3-14) is turned by
// the slope (degrees). Stroke lines at angle theta (radians, 0 < theta < pi),
// 1/sin(theta) apart on the ground, sweep a window holding every capture
// circle; scan records each conductor's run. bounds receives, per conductor,
// the ground positions (m) where its run starts and ends, 0 and 0 when it
// took no line. NaN coordinates are passed over by the window; a window that
// is NaN, infinite or too wide for a 32-bit count holds no line.
#pragma once

#include <cstdint>

#include "geometry/records.h"
#include "geometry/sweep_capture.h"

namespace egm {

void get_EGM_expose_arc_section(double current, double theta, double slope_degrees,
                                const conductor_xy &xy, exposure_bounds &bounds);

// The striking distances of current I (kA) over a tower whose conductor 1
// stands h m high in the input frame.
struct striking_distances {
  double phase;         // m, capture radius of conductors 3-14
  double ground_factor; // no unit
  double shield;        // m, capture radius of conductors 1-2
  double ground;        // m, lowest capture height that counts
};
striking_distances egm_striking_distances(double current, double h);

// The sweep of one stroke angle over a rotated table: its first ground
// position, spacing and number of lines (0 for a window that is NaN,
// infinite or beyond the 32-bit range).
struct sweep_window {
  double start;  // m
  double end;    // m
  double step;   // m, 1 / sin(theta)
  std::int32_t count;
};
sweep_window egm_sweep_window(const conductor_table &rotated, double theta,
                              const striking_distances &s);

// Prepare the fast capture decision for the sweep of window w at angle
// theta (radians); the promised range of ground positions is that of the
// window's lines.
void egm_prepare_sweep(const conductor_table &rotated, double theta, const striking_distances &s,
                       const sweep_window &w, sweep_setup &setup);

// The tower's table with capture radii, turned onto the slope (degrees).
conductor_table egm_rotated_table(const conductor_xy &xy, double slope_degrees,
                                  const striking_distances &s);

}  // namespace egm
