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
      {"cut after the limit", "abcdef", 3, "\"abc...\""},
      {"never inside a character", "ab\xC3\xA4z", 3, "\"ab\xC3\xA4...\""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(egm::display_name(c.text, c.max_bytes), c.shown) << c.name;
  }
}

}  // namespace
