#include "fourteen_conductor/sweep_lines.h"

#include "geometry/constants.h"
#include "fourteen_conductor/sweep_plan.h"
#include "fourteen_conductor/tower.h"

namespace egm {

sweep_picture sweep_lines(double current, double angle_degrees, double slope_degrees,
                          const conductor_xy &xy) {
  const double theta = angle_degrees / 180.0 * pi;
  const sweep_plan plan(current, theta, slope_degrees, xy);
  sweep_picture p{};
  p.current = current;
  p.angle_degrees = angle_degrees;
  p.slope_degrees = slope_degrees;
  p.distances = plan.distances;
  for (const phase_group &g : phase_groups) {
    p.groups.push_back(std::to_string(g.number));
  }
  for (int k = 1; k <= conductor_count; ++k) {
    const auto ku = static_cast<std::size_t>(k - 1);
    p.conductors.push_back({std::to_string(k), conductor_group(k) - 1, position_of(xy, k),
                            height_of(xy, k), plan.rotated[ku],
                            plan.rotated[conductor_count + ku],
                            plan.rotated[2 * conductor_count + ku]});
  }
  sweep_picture_lines(p, theta, p.distances.ground, p.distances.phase, p.distances.shield, 1.0);
  return p;
}

}  // namespace egm
