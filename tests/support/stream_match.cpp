/*
 * An empty pattern is tested before a regex is built, because an empty regular expression would
 * match every text instead of demanding silence.
 */
#include "tests/support/stream_match.h"

#include <regex>

namespace egm_test {

::testing::AssertionResult matches_or_silent(const std::string &text, const std::string &pattern) {
  if (pattern.empty() ? text.empty() : std::regex_search(text, std::regex(pattern))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << (pattern.empty() ? "expected nothing" : "expected /" + pattern + "/")
         << ", the stream held: \"" << text << "\"";
}

}  // namespace egm_test
