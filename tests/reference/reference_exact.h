// The plain exact construction, kept as the reference the pruned one in
// exact/ is tested against: every event of every pair of circles, every
// piece between neighbouring events decided at its middle by every circle.
#pragma once

#include "exact/exact_capture.h"

namespace egm_reference {

egm::exact_capture reference_exact_capture(const egm::circle_set &circles, double theta, double ground);

}  // namespace egm_reference
