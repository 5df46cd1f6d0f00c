// Text made safe to show: on a terminal, in a message, in a JSON file.
#pragma once

#include <cstddef>
#include <string>

namespace egm {

// A file name, token, key or id for a message: in double quotes, valid
// UTF-8 as it stands, and written as \xHH: control bytes, the characters
// U+0080 to U+009F and the byte-order mark U+FEFF (controls and an
// invisible mark), '"' and '\', and every byte of a sequence that is not
// valid UTF-8. A text longer than max_bytes keeps about max_bytes / 2 bytes
// of its head and of its tail, never cut inside a character, with "..."
// between and its length after: "head...tail" (10240 bytes).
std::string display_name(const std::string &text, std::size_t max_bytes = 200);

// The same escapes without the quotes and without '"' and '\', the whole
// text: what a terminal may be given of any text.
std::string terminal_text(const std::string &text);

// Only the bytes that are no valid UTF-8 as \xHH: text every JSON reader
// takes.
std::string utf8_text(const std::string &text);

}  // namespace egm
