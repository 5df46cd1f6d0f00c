// What a study's reading or its checks found: a warning that lets the
// study run, or a fault that keeps it from a figure. A record of what kind
// it is, the key the user wrote, its value and the reason; each view words
// it (problem_text) and a program picks records by their kind, never by
// their words.
#pragma once

#include <cstddef>
#include <string>

namespace egm {

enum class problem_kind {
  // Warnings.
  former_name,            // a value under its former name, read as the new one
  moved_key,              // a key read where it now stands
  setting_not_used,       // a setting that does not apply where it is given
  geometry_value,         // a geometry file's value not read: the default taken
  backflash_unavailable,  // [backflash] without what its rate needs: BFR and TFR not available
  long_run,               // the estimate: the study will take long
  beyond_grid,            // a phase still exposed at the grid's highest current
  // Faults that keep a study from being read.
  file_unreadable,        // the study file or a file it names cannot be read
  not_toml,               // the study file is not valid TOML
  key_at_fault,           // a key of the study file is wrong (its type, range, a key unknown)
  too_large,              // the analysis would not fit in memory
  // Faults that keep a study with [backflash] from its backflashover rate.
  missing_cfo,            // a phase without a CFO
  phase_not_below_shields,  // a phase at or above the lowest shield wire
  phase_coupled,          // a phase coupled to the shield wires by 1 or more
  wires_too_close,        // two shield wires whose surge impedances have no solution
  backflash_method,       // the method gives no answer for the study's values
};

struct study_problem {
  problem_kind kind = problem_kind::setting_not_used;
  // Where it was found, "study file NAME" ("" for the study as a route row
  // makes it), and the line there (0 for none).
  std::string source;
  long line = 0;
  // The key the user wrote ("model.slope_treatment",
  // "tower.conductors[2].cfo_kV", "" for none); for a key of a conductor
  // also the conductor (0-based, -1 for none) and the field after it
  // ("cfo_kV", "y", "" for the conductor itself).
  std::string key;
  int conductor = -1;
  std::string field;
  std::string value;   // the value at fault as written, "" for none
  std::string reason;  // what is wrong, in words
};

// The problem of conductor k's field ("" for the conductor itself), keyed
// "tower.conductors[k]" or "tower.conductors[k].field".
study_problem conductor_problem(problem_kind kind, std::size_t k, const std::string &field,
                                const std::string &reason);

// The words of a problem: "SOURCE, line L: KEY: REASON", the source, the
// line and the key each left out when there is none (a moved key reads
// "KEY REASON", its reason saying where it is read).
std::string problem_text(const study_problem &p);

}  // namespace egm
