// Text made safe to show: on a terminal, in a message, in a JSON file.
#pragma once

#include <cstddef>
#include <string>

namespace egm {

// A file name, token, key or id for a message: in double quotes, valid
// UTF-8 as it stands, and written as \xHH: control bytes, the characters
// U+0080 to U+009F and the byte-order mark U+FEFF (controls and an
// invisible mark), the bidi controls U+200E, U+200F, U+202A to U+202E and
// U+2066 to U+2069 (each byte of them), '"' and '\', and every byte of a
// sequence that is not valid UTF-8. A text longer than max_bytes keeps
// about max_bytes / 2 bytes of its head and of its tail, never cut inside a
// character, with "..." between and its length after: "head...tail"
// (10240 bytes).
std::string display_name(const std::string &text, std::size_t max_bytes = 200);

// A TOML key for a message: a bare key (letters, digits, _ and -) of at
// most max_bytes as it stands, any other, and a longer one, as
// display_name shows it.
std::string display_key(const std::string &key, std::size_t max_bytes = 200);

// The same escapes without the quotes and without '"' and '\', the whole
// text: what a terminal may be given of any text (a message line, whose
// names are display_names already).
std::string terminal_text(const std::string &text);

// A name or id in a table on standard output: the escapes of display_name
// but '"' as it stands, without quotes, the whole text. '\' is written
// \x5C, so that every \xHH shown stands for one byte of the name.
std::string name_text(const std::string &text);

// Only the bytes that are no valid UTF-8 as \xHH: text every JSON reader
// takes (for text that is UTF-8 already, such as names read from TOML, and
// text made by display_name).
std::string utf8_text(const std::string &text);

// Text read as bytes that may be no UTF-8 (a CSV cell), for JSON: those
// bytes and '\' as \xHH, so that each \xHH stands for one byte of the text
// and nothing else (plain UTF-8 without '\' is unchanged).
std::string byte_text(const std::string &text);

}  // namespace egm
