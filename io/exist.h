// 1 when the named file can be opened for reading (mode "r"), else 0. The
// file is closed again at once; nothing is read.
#pragma once

namespace egm {

int exist(const char *name);

}  // namespace egm
