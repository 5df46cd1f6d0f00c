// The names a study file gives its settings, one table per key: the name,
// the value it stands for, and what a message tells of it after the name
// ("" for nothing). The reader accepts these names and the reports write
// them back (name_of). The models' names and keys are their registries'
// (models/model_keys.h).
#pragma once

#include <array>
#include <cstddef>

#include "study/study.h"

namespace egm {

template <typename E>
struct named {
  const char *name;
  E value;
  const char *note;
};

inline constexpr std::array<named<slope_treatment>, 2> slope_treatments{{
    {"rotate", slope_treatment::rotate, ""},
    {"vertical", slope_treatment::vertical, ""},
}};
inline constexpr std::array<named<conductor_role>, 3> conductor_roles{{
    {"shield", conductor_role::shield, ""},
    {"phase", conductor_role::phase, ""},
    {"object", conductor_role::object, " (an earthed thing beside the line)"},
}};
inline constexpr std::array<named<construction_kind>, 2> constructions{{
    {"sweep", construction_kind::sweep, " (stroke lines spacing_m apart)"},
    {"exact", construction_kind::exact, " (capture intervals)"},
}};

// The name of value in names; "" when it has none.
template <typename E, std::size_t N>
constexpr const char *name_of(const std::array<named<E>, N> &names, E value) {
  for (const named<E> &e : names) {
    if (e.value == value) {
      return e.name;
    }
  }
  return "";
}

}  // namespace egm
