// Start-up of the analysis code: fills the non-finite constants
// (rt_InitInfAndNaN(8)). Call once, before anything computes.
#pragma once

namespace egm {

void Dqtrans_initialize();

}  // namespace egm
