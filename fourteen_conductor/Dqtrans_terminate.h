// Shutdown counterpart of Dqtrans_initialize. It releases nothing, since
// start-up acquires nothing; no caller needs it.
#pragma once

namespace egm {

void Dqtrans_terminate();

}  // namespace egm
