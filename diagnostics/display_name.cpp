#include "diagnostics/display_name.h"

#include <cstdio>

namespace egm {

namespace {

// Length (2 to 4) of the valid UTF-8 sequence of two or more bytes at s[i],
// or 0 when the bytes there are no such sequence (overlong forms, surrogates
// and code points beyond U+10FFFF are not valid).
std::size_t utf8_length(const std::string &s, std::size_t i) {
  const auto at = [&](std::size_t k) {
    return k < s.size() ? static_cast<unsigned char>(s[k]) : 0U;
  };
  const unsigned c = at(i);
  const auto cont = [&](std::size_t k, unsigned lo, unsigned hi) {
    const unsigned b = at(k);
    return b >= lo && b <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) {
    return cont(i + 1, 0x80, 0xBF) ? 2 : 0;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = c == 0xED ? 0x9F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2, 0x80, 0xBF) && cont(i + 3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

void append_hex(std::string &out, unsigned char c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
  out += hex;
}

}  // namespace

std::string display_name(const std::string &text, std::size_t max_bytes) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size() && i < max_bytes) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c >= 0x80 ? utf8_length(text, i) : 1;
    const bool c1_control = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    const bool byte_order_mark = n == 3 && text.compare(i, 3, "\xEF\xBB\xBF") == 0;
    if (n == 0 || c1_control || byte_order_mark) {
      for (std::size_t k = 0; k < (n == 0 ? 1 : n); ++k) {
        append_hex(out, static_cast<unsigned char>(text[i + k]));
      }
      i += n == 0 ? 1 : n;
    } else if (n > 1) {
      out.append(text, i, n);
      i += n;
    } else if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      append_hex(out, c);
      ++i;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  if (i < text.size()) {
    out += "...";
  }
  out += '"';
  return out;
}

}  // namespace egm
