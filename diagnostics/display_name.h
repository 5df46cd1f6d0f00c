// A file name or token made safe to show in a message: in double quotes,
// control and non-ASCII bytes written as \xHH, cut after max_bytes with "...".
#pragma once

#include <cstddef>
#include <string>

namespace egm {

std::string display_name(const std::string &text, std::size_t max_bytes = 200);

}  // namespace egm
