// A file name or token made safe to show in a message: in double quotes,
// valid UTF-8 as it stands, and written as \xHH: control bytes, the
// characters U+0080 to U+009F and the byte-order mark U+FEFF (controls and
// an invisible mark), '"' and '\', and every byte of a sequence that is not
// valid UTF-8. Cut after about max_bytes bytes, never inside a character,
// with "...".
#pragma once

#include <cstddef>
#include <string>

namespace egm {

std::string display_name(const std::string &text, std::size_t max_bytes = 200);

}  // namespace egm
