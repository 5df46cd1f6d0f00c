// Names in messages: readable text as it stands, everything a terminal would
// hide or mangle written as \xHH. Expected strings written by hand from the
// UTF-8 encoding rules.
#include "diagnostics/display_name.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DisplayName, Cases) {
  struct Case {
    const char *name;
    std::string text;
    std::size_t max_bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "tower.txt", 200, "\"tower.txt\""},
      {"quote and backslash", "a\"b\\c", 200, "\"a\\x22b\\x5Cc\""},
      {"tab, line break, DEL", "a\tb\nc\x7F", 200, "\"a\\x09b\\x0Ac\\x7F\""},
      {"UTF-8 as it stands", "m\xC3\xA4st_\xE6\x9D\x86.txt", 200, "\"m\xC3\xA4st_\xE6\x9D\x86.txt\""},
      {"four-byte character", "\xF0\x9F\x97\xBC", 200, "\"\xF0\x9F\x97\xBC\""},
      {"byte-order mark", "\xEF\xBB\xBFg.txt", 200, "\"\\xEF\\xBB\\xBFg.txt\""},
      {"C1 control U+0085", "a\xC2\x85z", 200, "\"a\\xC2\\x85z\""},
      {"lone continuation byte", "a\x80z", 200, "\"a\\x80z\""},
      {"truncated sequence", "a\xE6\x9D", 200, "\"a\\xE6\\x9D\""},
      {"overlong slash", "\xC0\xAF", 200, "\"\\xC0\\xAF\""},
      {"surrogate", "\xED\xA0\x80", 200, "\"\\xED\\xA0\\x80\""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 200, "\"\\xF4\\x90\\x80\\x80\""},
      {"ESC and BEL that would clear a screen", "X\x1B[2J\x07", 200, "\"X\\x1B[2J\\x07\""},
      {"NUL inside a name", std::string("a\0b", 3), 200, "\"a\\x00b\""},
      {"long: head and tail, with the length", "abcdefgh", 4, "\"ab...gh\" (8 bytes)"},
      {"head never cut inside a character", "a\xC3\xA4" "bcd", 4, "\"a...cd\" (6 bytes)"},
      {"tail never cut inside a character", "abcd\xC3\xA4", 3, "\"ab...\xC3\xA4\" (6 bytes)"},
      {"bidi overrides and isolates", "a\xE2\x80\xAEgnp.exe\xE2\x81\xA6z", 200,
       "\"a\\xE2\\x80\\xAEgnp.exe\\xE2\\x81\\xA6z\""},
      {"bidi marks U+200E and U+200F", "\xE2\x80\x8E" "a\xE2\x80\x8F", 200,
       "\"\\xE2\\x80\\x8Ea\\xE2\\x80\\x8F\""},
      {"neighbours of the bidi controls as they stand", "\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xA5", 200,
       "\"\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xA5\""},
      {"10 kB name", std::string(5000, 'a') + "\x1B" + std::string(5000, 'b'), 200,
       "\"" + std::string(100, 'a') + "..." + std::string(100, 'b') + "\" (10001 bytes)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(egm::display_name(c.text, c.max_bytes), c.shown) << c.name;
  }
}

// The same escapes for a whole text on a terminal (no quotes, nothing cut),
// for a name in a table also '\\', for JSON only the bytes that are no
// UTF-8, and for a byte text in JSON also '\\': a byte E9 and the four
// characters \xE9 of a name never come out the same.
TEST(DisplayName, TerminalAndJsonText) {
  struct Case {
    const char *name;
    std::string text, terminal, shown, utf8, bytes;
  };
  const Case cases[] = {
      {"plain, quotes kept", "T \"1\" m\xC3\xA4st", "T \"1\" m\xC3\xA4st", "T \"1\" m\xC3\xA4st",
       "T \"1\" m\xC3\xA4st", "T \"1\" m\xC3\xA4st"},
      {"controls", std::string("a\x1B[2J\x07\0\n", 8), "a\\x1B[2J\\x07\\x00\\x0A",
       "a\\x1B[2J\\x07\\x00\\x0A", std::string("a\x1B[2J\x07\0\n", 8),
       std::string("a\x1B[2J\x07\0\n", 8)},
      {"Latin-1 bytes", "Tr\xE4ger", "Tr\\xE4ger", "Tr\\xE4ger", "Tr\\xE4ger", "Tr\\xE4ger"},
      {"the text \\xE9", "T\\xE9", "T\\xE9", "T\\x5CxE9", "T\\xE9", "T\\x5CxE9"},
      {"C1 control", "a\xC2\x9B" "b", "a\\xC2\\x9Bb", "a\\xC2\\x9Bb", "a\xC2\x9B" "b",
       "a\xC2\x9B" "b"},
      {"bidi override", "a\xE2\x80\xAE" "b", "a\\xE2\\x80\\xAEb", "a\\xE2\\x80\\xAEb",
       "a\xE2\x80\xAE" "b", "a\xE2\x80\xAE" "b"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(egm::terminal_text(c.text), c.terminal) << c.name;
    EXPECT_EQ(egm::name_text(c.text), c.shown) << c.name;
    EXPECT_EQ(egm::utf8_text(c.text), c.utf8) << c.name;
    EXPECT_EQ(egm::byte_text(c.text), c.bytes) << c.name;
  }
  const std::string long_text(10000, 'x');
  EXPECT_EQ(egm::terminal_text(long_text), long_text);
}

// Keys for messages: bare keys as they stand up to the limit, longer ones
// and any other key shortened and quoted as display_name does.
TEST(DisplayName, Keys) {
  struct Case {
    const char *name;
    std::string key, shown;
  };
  const Case cases[] = {
      {"bare", "count_2-x", "count_2-x"},
      {"with a dot", "a.b", "\"a.b\""},
      {"empty", "", "\"\""},
      {"10 kB bare key", std::string(10000, 'K'),
       "\"" + std::string(100, 'K') + "..." + std::string(100, 'K') + "\" (10000 bytes)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(egm::display_key(c.key), c.shown) << c.name;
  }
}

}  // namespace
