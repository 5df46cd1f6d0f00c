/*
 * Fills the shared infinities and NaNs, which are zero until this runs.
 */
#include "numeric/Dqtrans_initialize.h"

#include "numeric/rt_nonfinite.h"

namespace egm {

void Dqtrans_initialize() { rt_InitInfAndNaN(8U); }

}  // namespace egm
