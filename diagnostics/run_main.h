// The body of a program's main, run so that no exception ends it with an
// abort: whatever is thrown and left uncaught, on any thread, ends the
// program with "<program>: <what>" on standard error ("out of memory" for
// exhausted memory) and exit status 1.
#pragma once

#include <functional>

namespace egm {

// Returns what body returns, or 1 after the message when it throws.
int run_main(const std::function<int()> &body);

}  // namespace egm
