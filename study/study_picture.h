// The picture of a study's sweep at one current and stroke angle: every
// stroke line with what takes it, as for egmshield's tower, and with the
// exact construction each conductor's capture intervals. For ieee-1243 at
// each phase's own height, the construction of the first phase height.
#pragma once

#include <atomic>

#include "analysis/sweep_lines.h"
#include "study/study.h"

namespace egm {

// current in kA, angle in degrees from level ground. When cancel is given
// and becomes true, the sweep stops early and the picture is to be discarded.
sweep_picture study_sweep_lines(const study &s, double current, double angle_degrees,
                                const std::atomic<bool> *cancel = nullptr);

}  // namespace egm
