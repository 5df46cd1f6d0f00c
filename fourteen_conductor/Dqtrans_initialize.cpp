/*
 * Start-up is a single call that sets the non-finite constants.
 */
#include "fourteen_conductor/Dqtrans_initialize.h"

#include "fourteen_conductor/rt_nonfinite.h"

namespace egm {

void Dqtrans_initialize() { rt_InitInfAndNaN(8U); }

}  // namespace egm
