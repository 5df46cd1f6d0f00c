// The six parameters of a run, written once: their order in the parameter
// file, names, JSON keys, units and built-in values. The defaults, the
// reports and the report's --help all read this table.
#pragma once

#include <array>
#include <cstddef>

namespace egm {

// Index of each parameter in the parameter file and in a parameter_set.
namespace parameter {
enum : std::size_t {
  rate_multiplier_1,
  slope_degrees,
  lowest_current,
  rate_multiplier_2,
  median_current,
  current_exponent,
  count
};
}  // namespace parameter

using parameter_set = std::array<double, parameter::count>;

struct parameter_info {
  const char *name;     // for people: "lowest current"
  const char *key;      // JSON key: "lowest_current_kA"
  const char *unit;     // "kA", "degrees", or "" for a pure number
  double built_in;      // value when no parameter file supplies one
  const char *meaning;  // one line for tables and --help
};

inline constexpr std::array<parameter_info, parameter::count> parameter_table = {{
    {"rate multiplier 1", "rate_multiplier_1", "", 2.8, "multiplies every rate"},
    {"slope", "slope_degrees", "degrees", 0.0,
     "ground slope angle; below 10 the rate is scaled by 1/6, from 10 on by 1/3"},
    {"lowest current", "lowest_current_kA", "kA", 5.0,
     "first lightning current of the 1 kA steps"},
    {"rate multiplier 2", "rate_multiplier_2", "", 1.0, "multiplies every rate"},
    {"median current", "median_current_kA", "kA", 31.0,
     "current at which the current distribution is one half"},
    {"current exponent", "current_exponent", "", 2.8,
     "exponent of the current distribution 1 - 1 / (1 + (I / median)^exponent)"},
}};

constexpr parameter_set built_in_parameters() {
  parameter_set p{};
  for (std::size_t i = 0; i < parameter::count; ++i) {
    p[i] = parameter_table[i].built_in;
  }
  return p;
}

}  // namespace egm
