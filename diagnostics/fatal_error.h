// End the program at once with "<program>: <message>" on standard error and
// exit status 1. For the few conditions no result can survive: memory
// exhausted, a table beyond the 32-bit range, a caller breaking a contract.
#pragma once

namespace egm {

[[noreturn]] void fatal_error(const char *message);

}  // namespace egm
