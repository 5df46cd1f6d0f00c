/*
 * An empty shutdown routine, so calling it changes no state.
 */
#include "fourteen_conductor/Dqtrans_terminate.h"

namespace egm {

void Dqtrans_terminate() {}

}  // namespace egm
