// JSON as the programs write it: indented by two spaces, every string and
// every key valid UTF-8 (a byte that is no UTF-8 written as the text \xHH),
// so that writing never fails on a name read from a file.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace egm {

// The text of j, without a final line break: the layout of nlohmann's
// dump(2), every double the shortest text that reads back to it
// (json_number_text).
std::string json_text(const nlohmann::ordered_json &j);

}  // namespace egm
