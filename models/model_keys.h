// How a model of the lightning is written in a study file, told by the
// model itself: the keys it takes (name, what the value is, its range,
// what it stands for when left out, the field of the model it sets), the
// checks across its keys, and the lookups of a registry, one entry per
// model in the order of its enum. The engine reads no file: the study
// file's reader (io/study_file.cpp) reads the keys of the model chosen by
// these descriptions and refuses those of the others.
//
// Every registry's entry has these fields of the study file:
//   kind              its enum value; entry k of a registry is of kind k
//   name              its name in a study file and in the text report
//                     ("ieee-1243"); for a model written as a table of its
//                     keys, the name messages give it
//   written_as_table  written as a table of its keys ({ cos_power = 3 })
//                     rather than by its name (at most one entry of a
//                     registry)
//   former            a former name still read as this one, with a
//                     warning; nullptr for none
//   keys              the keys it takes: in its table when written as a
//                     table, else beside its name
//   check             a check across its keys given, or nullptr
//   json              its name in the JSON report
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace egm {

// r = A I^b, m for I in kA.
struct power_law {
  double A;
  double b;
};

// The numbers a key takes: [low, high], or (low, high] when open_low.
struct key_range {
  double low, high;
  bool open_low;
};

enum class key_form {
  number,  // a number within range
  law,     // [A, b]: A within range, b within exponent (r = A I^b, m and kA)
  choice,  // one of two names: names[0] sets false, names[1] true
};

// One key of a model. Left out, a number takes its fallback, a choice its
// first name, and a law keeps the model's law (a required key is a fault).
template <typename M>
struct model_key {
  const char *name;
  key_form form;
  bool required;
  key_range range;     // a number's, a law's A
  key_range exponent;  // a law's b
  double fallback;     // a number's value when left out
  double M::*number;
  power_law M::*law;
  bool M::*choice;
  std::array<const char *, 2> names;  // a choice's: false, then true
  const char *json;                   // a number's name in the JSON report, nullptr for none
};

template <typename M>
constexpr model_key<M> number_key(const char *name, double fallback, key_range range,
                                  double M::*field, const char *json = nullptr) {
  return {name, key_form::number, false, range, {}, fallback, field, nullptr, nullptr, {}, json};
}

template <typename M>
constexpr model_key<M> law_key(const char *name, bool required, key_range A, key_range b,
                               power_law M::*field) {
  return {name, key_form::law, required, A, b, 0.0, nullptr, field, nullptr, {}, nullptr};
}

template <typename M>
constexpr model_key<M> choice_key(const char *name, const char *if_false, const char *if_true,
                                  bool M::*field) {
  return {name, key_form::choice, false, {}, {}, 0.0, nullptr, nullptr, field, {if_false, if_true}, nullptr};
}

// The keys of one model: a view of a constant array (none by default).
template <typename M>
struct key_list {
  const model_key<M> *first = nullptr;
  std::size_t count = 0;
  constexpr const model_key<M> *begin() const { return first; }
  constexpr const model_key<M> *end() const { return first + count; }
  // The key called name, nullptr for none.
  const model_key<M> *find(const std::string &name) const {
    for (const model_key<M> &k : *this) {
      if (name == k.name) {
        return &k;
      }
    }
    return nullptr;
  }
};

template <typename M, std::size_t N>
constexpr key_list<M> keys_of(const std::array<model_key<M>, N> &keys) {
  return {keys.data(), N};
}

// A fault across a model's keys: the key it concerns ("" for the model's
// own key) and what is wrong; no fault when what is empty.
struct key_fault {
  std::string key;
  std::string what;
};

// A check across a model's keys, given the names of those the file gives.
using key_check = key_fault (*)(const std::vector<std::string> &given);

// The text of a number as the report that asks writes numbers.
using number_writer = std::string (*)(double);

// The entry of registry written by this name (not one written as a
// table), nullptr for none.
template <typename Entry, std::size_t N>
const Entry *entry_named(const std::array<Entry, N> &registry, const std::string &name) {
  for (const Entry &e : registry) {
    if (!e.written_as_table && name == e.name) {
      return &e;
    }
  }
  return nullptr;
}

// The entry of registry written as a table of its keys, nullptr for none.
template <typename Entry, std::size_t N>
const Entry *entry_as_table(const std::array<Entry, N> &registry) {
  for (const Entry &e : registry) {
    if (e.written_as_table) {
      return &e;
    }
  }
  return nullptr;
}

// Whether entry k of registry is of kind k for every k, and last, the
// enum's last kind, that of its last entry: the registry's order is its
// enum's.
template <typename Entry, std::size_t N, typename Kind>
constexpr bool in_kind_order(const std::array<Entry, N> &registry, Kind last) {
  for (std::size_t k = 0; k < N; ++k) {
    if (static_cast<std::size_t>(registry[k].kind) != k) {
      return false;
    }
  }
  return static_cast<std::size_t>(last) + 1 == N;
}

}  // namespace egm
