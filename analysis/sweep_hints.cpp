/*
 * Hands the sweep the exact capture intervals of one stroke angle as expected pieces, replacing
 * the old list and numbering conductors from 1.
 */
#include "analysis/sweep_hints.h"

namespace egm {

void expected_pieces(const circle_set &circles, double theta, double ground,
                     const exact_points &points, std::vector<expected_piece> &pieces) {
  thread_local exact_capture capture;
  exact_capture_of(circles, theta, ground, points, capture);
  pieces.clear();
  for (const capture_interval &i : capture.intervals) {
    pieces.push_back({i.from, i.to, static_cast<double>(i.conductor + 1)});
  }
}

}  // namespace egm
