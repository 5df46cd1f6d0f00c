// The tower of examples/hillside.toml written out: a shield wire S over
// the phases A, B (group "lower") and C (group "upper"), a tree line
// "trees" 18 m uphill whose tops stand 20 m above the slope, on ground
// rising at 20 degrees towards +x through the tower's foot (72.794 m in
// 200 m: tan 20 deg to five digits), strokes vertical, stroke lines 1 cm
// apart; the striking-distance model and the construction as asked. The
// far end of the profile reaches x = -far and +far.
#pragma once

#include "study/study.h"
#include "tests/support/terrain_fixtures.h"

namespace egm_test {

inline constexpr double hillside_rise = 72.794 / 200.0;  // the slope's tangent

inline egm::study hillside_case(egm::distance_kind kind, egm::construction_kind construction,
                                double far = 200.0) {
  egm::study s;
  s.conductors = {wire("S", egm::conductor_role::shield, 0.0, 32.0),
                  wire("A", egm::conductor_role::phase, -3.0, 24.0),
                  wire("B", egm::conductor_role::phase, 3.0, 24.0),
                  wire("C", egm::conductor_role::phase, 2.0, 28.0),
                  wire("trees", egm::conductor_role::object, 18.0, 26.55)};
  s.conductors[1].group = s.conductors[2].group = "lower";
  s.conductors[3].group = "upper";
  s.groups = {"lower", "upper"};
  s.distance_model.kind = kind;
  s.construction = construction;
  s.angles.kind = egm::angle_kind::vertical;
  s.spacing_m = 0.01;
  s.lowest_kA = 10.0;
  s.step_kA = 1.0;
  s.count = 1;
  s.profile = profile({-far, far}, {-far * hillside_rise, far * hillside_rise});
  return s;
}

}  // namespace egm_test
