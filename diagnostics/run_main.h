// The body of a program's main, run so that no exception ends it with an
// abort: whatever is thrown and left uncaught, on any thread, ends the
// program with "<program>: <what>" on standard error ("out of memory" for
// exhausted memory) and exit status 1.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace egm {

// The words for an exception: its own text when the program wrote it; the
// standard library's terse ones ("vector::_M_default_append", "map::at",
// "stoi": a text without a space) said as the program says them: a
// std::length_error as a table larger than memory can hold, any other as
// an internal error naming the library's text.
std::string exception_text(const std::exception &x);

// Returns what body returns, or 1 after the message when it throws.
int run_main(const std::function<int()> &body);

}  // namespace egm
