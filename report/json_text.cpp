#include "report/json_text.h"

#include <cmath>

#include "diagnostics/display_name.h"
#include "io/number_text.h"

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

// j (its strings valid UTF-8) appended to out in the layout of nlohmann's
// dump(2), each double by json_number_text (a value that is not finite as
// null, as dump writes it); depth is the nesting of j.
void put_json(const nlohmann::ordered_json &j, std::size_t depth, std::string &out) {
  const std::string inner(2 * (depth + 1), ' ');
  if (j.is_object() && !j.empty()) {
    out += "{\n";
    bool first = true;
    for (const auto &[key, value] : j.items()) {
      out += (first ? "" : ",\n") + inner + nlohmann::ordered_json(key).dump() + ": ";
      put_json(value, depth + 1, out);
      first = false;
    }
    out += "\n" + std::string(2 * depth, ' ') + "}";
  } else if (j.is_array() && !j.empty()) {
    out += "[\n";
    bool first = true;
    for (const nlohmann::ordered_json &e : j) {
      out += (first ? "" : ",\n") + inner;
      put_json(e, depth + 1, out);
      first = false;
    }
    out += "\n" + std::string(2 * depth, ' ') + "]";
  } else if (j.is_number_float()) {
    const double v = j.get<double>();
    out += std::isfinite(v) ? json_number_text(v) : "null";
  } else {
    out += j.dump();
  }
}

}  // namespace

std::string json_text(const nlohmann::ordered_json &j) {
  std::string out;
  put_json(with_utf8_strings(j), 0, out);
  return out;
}

}  // namespace egm
