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

// What escape writes as \xHH besides the bytes that are no UTF-8: quoted
// and terminal also controls, C1, the byte-order mark and bidi controls;
// quoted also '"' and '\\', name and bytes also '\\'.
enum class escape_kind { quoted, terminal, name, bytes, utf8_only };

// Whether the three-byte character at s[i] is a bidi control: U+200E and
// U+200F, U+202A to U+202E, U+2066 to U+2069 (they reorder the text shown
// around them).
bool bidi_control(const std::string &s, std::size_t i) {
  if (s.compare(i, 2, "\xE2\x80") == 0) {
    const auto c = static_cast<unsigned char>(s[i + 2]);
    return c == 0x8E || c == 0x8F || (c >= 0xAA && c <= 0xAE);
  }
  if (s.compare(i, 2, "\xE2\x81") == 0) {
    const auto c = static_cast<unsigned char>(s[i + 2]);
    return c >= 0xA6 && c <= 0xA9;
  }
  return false;
}

void append_hex(std::string &out, unsigned char c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
  out += hex;
}

// The bytes of text from i up to end, each unsafe one as \xHH: every byte
// of a sequence that is no valid UTF-8, and as kind says control bytes,
// DEL, the C1 controls U+0080 to U+009F, the byte-order mark, bidi controls,
// '"' and '\\'. Stops at the first character that would end past end.
void escape(std::string &out, const std::string &text, std::size_t &i, std::size_t end,
            escape_kind kind) {
  while (i < end) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c >= 0x80 ? utf8_length(text, i) : 1;
    if (n > 1 && i + n > end) {
      return;
    }
    const bool c1_control = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    const bool byte_order_mark = n == 3 && text.compare(i, 3, "\xEF\xBB\xBF") == 0;
    const bool control = n == 1 && c < 0x80 && (c < 0x20 || c == 0x7F);
    const bool invisible =
        c1_control || byte_order_mark || control || (n == 3 && bidi_control(text, i));
    const bool backslash = n == 1 && c == '\\';
    const bool text_only = kind == escape_kind::bytes || kind == escape_kind::utf8_only;
    const bool unsafe = n == 0 || (!text_only && invisible) ||
                        (kind != escape_kind::terminal && kind != escape_kind::utf8_only &&
                         backslash) ||
                        (kind == escape_kind::quoted && c == '"');
    if (unsafe) {
      for (std::size_t k = 0; k < (n == 0 ? 1 : n); ++k) {
        append_hex(out, static_cast<unsigned char>(text[i + k]));
      }
    } else {
      out.append(text, i, n);
    }
    i += n == 0 ? 1 : n;
  }
}

// Where a character starts at or before i (never inside a UTF-8 sequence).
std::size_t character_start(const std::string &text, std::size_t i) {
  for (std::size_t back = 0; back < 4 && i >= back; ++back) {
    const std::size_t at = i - back;
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t n = c >= 0x80 ? utf8_length(text, at) : 1;
    if (n != 0 && at + n > i) {
      return at;
    }
    if ((c & 0xC0) != 0x80) {
      break;
    }
  }
  return i;
}

}  // namespace

std::string display_name(const std::string &text, std::size_t max_bytes) {
  std::string out = "\"";
  std::size_t i = 0;
  if (text.size() <= max_bytes) {
    escape(out, text, i, text.size(), escape_kind::quoted);
    return out + '"';
  }
  // The head and the tail, about max_bytes / 2 each, with the length.
  const std::size_t head = max_bytes - max_bytes / 2;
  escape(out, text, i, head, escape_kind::quoted);
  out += "...";
  std::size_t tail = character_start(text, text.size() - max_bytes / 2);
  tail = tail < i ? i : tail;
  escape(out, text, tail, text.size(), escape_kind::quoted);
  return out + "\" (" + std::to_string(text.size()) + " bytes)";
}

std::string display_key(const std::string &key, std::size_t max_bytes) {
  const bool bare = !key.empty() && key.size() <= max_bytes &&
                    key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm"
                                          "nopqrstuvwxyz0123456789_-") == std::string::npos;
  return bare ? key : display_name(key, max_bytes);
}

namespace {

// The whole of text escaped as kind says.
std::string escaped(const std::string &text, escape_kind kind) {
  std::string out;
  std::size_t i = 0;
  escape(out, text, i, text.size(), kind);
  return out;
}

}  // namespace

std::string terminal_text(const std::string &text) { return escaped(text, escape_kind::terminal); }

std::string name_text(const std::string &text) { return escaped(text, escape_kind::name); }

std::string byte_text(const std::string &text) { return escaped(text, escape_kind::bytes); }

std::string utf8_text(const std::string &text) { return escaped(text, escape_kind::utf8_only); }

}  // namespace egm
