/*
 * Builds the record of a conductor's fault and words a record as one line of text.
 */
#include "study/problem.h"

namespace egm {

study_problem conductor_problem(problem_kind kind, std::size_t k, const std::string &field,
                                const std::string &reason) {
  study_problem p;
  p.kind = kind;
  p.key = "tower.conductors[" + std::to_string(k) + "]" + (field.empty() ? "" : "." + field);
  p.conductor = static_cast<int>(k);
  p.field = field;
  p.reason = reason;
  return p;
}

std::string problem_text(const study_problem &p) {
  std::string text = p.source;
  if (p.line > 0) {
    text += ", line " + std::to_string(p.line);
  }
  // Tests the text built so far, so a record with neither source nor line starts directly with its
  // key or reason.
  if (!text.empty()) {
    text += ": ";
  }
  if (!p.key.empty()) {
    text += p.key + (p.kind == problem_kind::moved_key ? " " : ": ");
  }
  return text + p.reason;
}

}  // namespace egm
