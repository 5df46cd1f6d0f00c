// Say on standard error, before the analysis starts, when a case will
// examine far more stroke lines than a transmission tower normally needs
// (over 1e9; the built-in tower needs under 1e7), so that a run of hours
// (lightning currents in the thousands of kA, say) is never silent.
#pragma once

#include "io/load_inputs.h"

namespace egm {

void warn_long_run(const run_inputs &inputs);

}  // namespace egm
