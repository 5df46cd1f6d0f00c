#include "report/json_text.h"

#include "diagnostics/display_name.h"

namespace egm {

namespace {

// j with utf8_text applied to every string and key.
nlohmann::ordered_json with_utf8_strings(const nlohmann::ordered_json &j) {
  if (j.is_string()) {
    return utf8_text(j.get_ref<const std::string &>());
  }
  if (j.is_array()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const nlohmann::ordered_json &e : j) {
      out.push_back(with_utf8_strings(e));
    }
    return out;
  }
  if (j.is_object()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto &[key, value] : j.items()) {
      out[utf8_text(key)] = with_utf8_strings(value);
    }
    return out;
  }
  return j;
}

}  // namespace

std::string json_text(const nlohmann::ordered_json &j) { return with_utf8_strings(j).dump(2); }

}  // namespace egm
