// The models' registries as a study file meets them: every model is read
// by its name (or as the table of its keys) with each of its keys, each
// key's value lands in the model's own field, and a key of another model
// is refused with a message naming that key.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/number_text.h"
#include "io/study_file.h"
#include "tests/support/bits.h"
#include "tests/support/capture_output.h"

namespace {

const std::string tower =
    "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 }, { role = \"phase\", x = 3, y = 25 }]\n";

// Where a study file writes the models of one registry: the key naming
// the model; the prefix of the keys of a model named (beside that key) and
// of one written as a table; and the study text of a model called name,
// written as the table of the keys own or by its name with own beside it,
// with the lines beside (where a named model's keys stand) added.
struct registry_place {
  const char *naming;
  std::string named_prefix;
  std::string table_prefix;
  std::function<std::string(const std::string &name, bool as_table, const std::vector<std::string> &own,
                            const std::vector<std::string> &beside)>
      write;
};

std::string joined(const std::vector<std::string> &lines, const char *between) {
  std::string text;
  for (const std::string &l : lines) {
    text += (text.empty() ? "" : between) + l;
  }
  return text;
}

// [model] naming = "name" with the keys beside it, or naming = { keys }.
registry_place model_place(const char *naming) {
  return {naming, "model", std::string("model.") + naming,
          [naming](const std::string &name, bool as_table, const std::vector<std::string> &own,
                   const std::vector<std::string> &beside) {
            std::string text = tower + "[model]\n" + naming + " = " +
                               (as_table ? "{ " + joined(own, ", ") + " }" : "\"" + name + "\"") + "\n";
            for (const std::string &l : as_table ? beside : own) {
              text += l + "\n";
            }
            if (!as_table) {
              for (const std::string &l : beside) {
                text += l + "\n";
              }
            }
            return text;
          }};
}

// [currents] distribution = { kind = "name", keys }.
registry_place distribution_place() {
  return {"kind", "currents.distribution", "",
          [](const std::string &name, bool, const std::vector<std::string> &own,
             const std::vector<std::string> &beside) {
            std::vector<std::string> keys{"kind = \"" + name + "\""};
            keys.insert(keys.end(), own.begin(), own.end());
            keys.insert(keys.end(), beside.begin(), beside.end());
            return tower + "[currents]\ndistribution = { " + joined(keys, ", ") + " }\n";
          }};
}

// A value of key k other than its fallback: 7/16 of the way through a
// number's range (digits no text of a model holds otherwise), a law other than the models' 10 I^0.65 and the model's other
// laws, a choice's second name.
template <typename M>
double number_given(const egm::model_key<M> &k) {
  return k.range.low + (k.range.high - k.range.low) * 0.4375;
}

// (a law: 11 I^0.6 for a model's first key, 12 I^0.6 for its second, ...)
template <typename M>
egm::power_law law_given(const egm::model_key<M> &k, const egm::key_list<M> &keys) {
  return {11.0 + static_cast<double>(&k - keys.begin()), 0.6};
}

template <typename M>
std::string line_of(const egm::model_key<M> &k, const egm::key_list<M> &keys) {
  switch (k.form) {
    case egm::key_form::number:
      return std::string(k.name) + " = " + egm::number_text(number_given(k));
    case egm::key_form::law: {
      const egm::power_law l = law_given(k, keys);
      return std::string(k.name) + " = [" + egm::number_text(l.A) + ", " + egm::number_text(l.b) + "]";
    }
    case egm::key_form::choice:
      return std::string(k.name) + " = \"" + k.names[1] + "\"";
  }
  return "";
}

// The text a report gives of model m of entry e.
std::string text_of(const egm::distance_model_entry &e, const egm::striking_model &m) { return e.applied(m); }
std::string text_of(const egm::angle_distribution_entry &e, const egm::angle_model &m) {
  return e.text(m, egm::number_text);
}
std::string text_of(const egm::current_distribution_entry &e, const egm::current_model &m) {
  return e.text(m, egm::number_text);
}

// Reads text; the status and what went to standard error.
int read(const std::string &text, egm::study &s, std::string &err) {
  int status = 0;
  err = egm_test::capture_output([&] { status = egm::read_study_text(text, "s.toml", s); }).err;
  return status;
}

// The sets of e's keys to give so that each key is given once: the
// required keys with that key, and, where e's check refuses them alone,
// with the first other key that makes the check pass.
template <typename Entry, typename M>
std::vector<std::vector<const egm::model_key<M> *>> key_sets(const Entry &e) {
  std::vector<const egm::model_key<M> *> required;
  for (const egm::model_key<M> &k : e.keys) {
    if (k.required) {
      required.push_back(&k);
    }
  }
  const auto passes = [&](const std::vector<const egm::model_key<M> *> &set) {
    std::vector<std::string> names;
    for (const egm::model_key<M> *k : set) {
      names.emplace_back(k->name);
    }
    return e.check == nullptr || e.check(names).what.empty();
  };
  std::vector<std::vector<const egm::model_key<M> *>> sets;
  if (e.keys.count == 0) {
    sets.emplace_back();
  }
  for (const egm::model_key<M> &k : e.keys) {
    std::vector<const egm::model_key<M> *> set = required;
    if (!k.required) {
      set.push_back(&k);
    }
    for (const egm::model_key<M> &other : e.keys) {
      if (passes(set)) {
        break;
      }
      if (std::find(set.begin(), set.end(), &other) == set.end()) {
        set.push_back(&other);
        if (!passes(set)) {
          set.pop_back();
        }
      }
    }
    EXPECT_TRUE(passes(set)) << e.name << ": no keys pass its check with " << k.name;
    sets.push_back(set);
  }
  return sets;
}

template <typename Entry, std::size_t N, typename M>
void walk(const std::array<Entry, N> &registry, const registry_place &place, M egm::study::*field) {
  for (const Entry &e : registry) {
    const std::string prefix = e.written_as_table ? place.table_prefix : place.named_prefix;
    const auto sets = key_sets<Entry, M>(e);
    for (const auto &set : sets) {
      std::vector<std::string> own;
      for (const egm::model_key<M> *k : set) {
        own.push_back(line_of(*k, e.keys));
      }
      const std::string text = place.write(e.name, e.written_as_table, own, {});
      egm::study s;
      std::string err;
      ASSERT_EQ(read(text, s, err), 0) << text << err;
      const M &m = s.*field;
      EXPECT_EQ(m.kind, e.kind) << text;
      // Each value read as written, and shown by the model's own text.
      const std::string shown = text_of(e, m);
      for (const egm::model_key<M> *k : set) {
        switch (k->form) {
          case egm::key_form::number:
            EXPECT_SAME_BITS(m.*k->number, number_given(*k)) << text;
            EXPECT_NE(shown.find(egm::number_text(number_given(*k))), std::string::npos) << shown;
            break;
          case egm::key_form::law: {
            const egm::power_law l = law_given(*k, e.keys);
            EXPECT_SAME_BITS((m.*k->law).A, l.A) << text;
            EXPECT_SAME_BITS((m.*k->law).b, l.b) << text;
            EXPECT_NE(shown.find(egm::number_text(l.A) + " I^" + egm::number_text(l.b)), std::string::npos)
                << shown;
            break;
          }
          case egm::key_form::choice: {
            EXPECT_TRUE(m.*k->choice) << text;
            M first = m;
            first.*k->choice = false;
            EXPECT_NE(text_of(e, first), shown) << text;
            break;
          }
        }
      }
    }
    // Each key of another model, where that model writes it when it is
    // named, else where this one writes its own.
    std::set<std::string> mine;
    for (const auto &k : e.keys) {
      mine.insert(k.name);
    }
    std::vector<std::string> own;
    for (const auto *k : sets.front()) {
      own.push_back(line_of(*k, e.keys));
    }
    for (const Entry &other : registry) {
      for (const egm::model_key<M> &k : other.keys) {
        if (&other == &e || mine.count(k.name) != 0) {
          continue;
        }
        const bool beside = !other.written_as_table;
        std::vector<std::string> with = own;
        std::vector<std::string> extra;
        (beside ? extra : with).push_back(line_of(k, other.keys));
        const std::string text = place.write(e.name, e.written_as_table, with, extra);
        const std::string key = (beside ? place.named_prefix : prefix) + "." + k.name + ": ";
        egm::study s;
        std::string err;
        EXPECT_EQ(read(text, s, err), 1) << text;
        EXPECT_NE(err.find(key), std::string::npos) << text << err;
        if (beside) {
          EXPECT_NE(err.find(key + "applies to " + place.naming + " = \"" + other.name + "\" only"),
                    std::string::npos)
              << text << err;
        }
      }
    }
  }
}

TEST(ModelKeys, EveryModelTakesItsKeysAndRefusesAnothers) {
  walk(egm::distance_models, model_place("striking_distance"), &egm::study::distance_model);
  walk(egm::angle_distributions, model_place("angles"), &egm::study::angles);
  walk(egm::current_distributions, distribution_place(), &egm::study::currents);
}

// Every entry has its names and texts, and the keys of one model are
// named once each; its text is that of the model as written.
TEST(ModelKeys, EveryEntryIsNamedAndDescribed) {
  const auto named = [](const auto &registry) {
    std::set<std::string> names;
    for (const auto &e : registry) {
      EXPECT_NE(std::string(e.name), "");
      EXPECT_NE(std::string(e.json), "") << e.name;
      EXPECT_NE(std::string(e.source), "") << e.name;
      EXPECT_TRUE(names.insert(e.name).second) << e.name << " twice";
      std::set<std::string> keys;
      for (const auto &k : e.keys) {
        EXPECT_TRUE(keys.insert(k.name).second) << e.name << ": " << k.name << " twice";
      }
    }
  };
  named(egm::distance_models);
  named(egm::angle_distributions);
  named(egm::current_distributions);
  for (const egm::distance_model_entry &e : egm::distance_models) {
    egm::striking_model m;
    m.kind = e.kind;
    EXPECT_NE(e.applied(m), "") << e.name;
  }
  for (const egm::angle_distribution_entry &e : egm::angle_distributions) {
    egm::angle_model m;
    m.kind = e.kind;
    EXPECT_NE(e.text(m, egm::number_text), "") << e.name;
  }
  for (const egm::current_distribution_entry &e : egm::current_distributions) {
    egm::current_model m;
    m.kind = e.kind;
    EXPECT_NE(e.text(m, egm::number_text), "") << e.name;
  }
}

}  // namespace
