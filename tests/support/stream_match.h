// What a program or routine wrote to a stream, against a row's expectation:
// an empty pattern means it must have written nothing, anything else is an
// ECMAScript regular expression searched in the text.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace egm_test {

::testing::AssertionResult matches_or_silent(const std::string &text, const std::string &pattern);

}  // namespace egm_test
