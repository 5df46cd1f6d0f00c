/*
 * Turns the CSV text of a ground cross-section into the parallel x and z lists of a
 * ground_profile. The text is split into records first, then the first record that is not blank
 * must be the header and each later one a point; the profile as a whole is judged last, by
 * profile_fault. Reading stops at the first fault, and p may then hold the points taken so far, so
 * it is usable only after a true return.
 */
#include "io/profile_file.h"

#include <cmath>
#include <vector>

#include "io/csv.h"
#include "io/decimal_number.h"
#include "io/read_file.h"

namespace egm {

namespace {

// A cell of the profile: the field without the blanks (spaces, tabs, CRs)
// round it and without one pair of double quotes enclosing what is left
// (" \"x_m\"" is x_m: a quote after a blank opens no quoted field).
std::string cell_of(const std::string &field) {
  const std::size_t a = field.find_first_not_of(" \t\r");
  const std::size_t b = field.find_last_not_of(" \t\r");
  // A field of blanks alone has no first character to keep; substr from npos would throw, so it
  // becomes an empty cell.
  std::string c = a == std::string::npos ? std::string() : field.substr(a, b - a + 1);
  if (c.size() >= 2 && c.front() == '"' && c.back() == '"') {
    c = c.substr(1, c.size() - 2);
  }
  return c;
}

// A record of blanks alone, a blank line.
bool blank(const csv_record &r) {
  // A row holding just a comma has two fields, so it is not blank and goes on to the cell checks.
  return r.fields.size() == 1 && r.fields[0].find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

bool read_profile_text(const std::string &text, ground_profile &p, std::string &error) {
  p = ground_profile{};
  std::vector<csv_record> records;
  if (!parse_csv(text, records, error)) {
    return false;
  }
  bool header = false;
  for (const csv_record &r : records) {
    if (blank(r)) {
      continue;
    }
    std::vector<std::string> cells;
    for (const std::string &f : r.fields) {
      cells.push_back(cell_of(f));
    }
    // Uses the line kept in the record, since skipped blank lines would make a count of records
    // wrong.
    const std::string where = "line " + std::to_string(r.line) + ": ";
    if (!header) {
      if (cells.size() != 2 || cells[0] != "x_m" || cells[1] != "z_m") {
        error = where + "the header must be x_m,z_m";
        return false;
      }
      header = true;
      continue;
    }
    if (cells.size() != 2) {
      error = where + "needs two cells (x_m, z_m), not " + std::to_string(cells.size());
      return false;
    }
    double x = 0.0, z = 0.0;
    for (int k = 0; k < 2; ++k) {
      // An empty answer means the number was accepted; k chooses both the cell and the variable it
      // fills.
      const std::string why = decimal_number(cells[static_cast<std::size_t>(k)], k == 0 ? x : z);
      if (!why.empty()) {
        error = where + (k == 0 ? "x_m " : "z_m ") + why;
        return false;
      }
    }
    // Tested before the point is added, so exactly max_profile_points are accepted and the next
    // one is refused.
    if (p.x.size() == max_profile_points) {
      error = where + "more than " + std::to_string(max_profile_points) + " points";
      return false;
    }
    p.x.push_back(x);
    p.z.push_back(z);
  }
  if (!header) {
    error = "empty: the header x_m,z_m and at least two points are needed";
    return false;
  }
  const std::string fault = profile_fault(p);
  if (!fault.empty()) {
    error = fault;
    return false;
  }
  return true;
}

bool read_profile_file(const std::string &path, ground_profile &p, std::string &error) {
  std::string text, reason;
  if (!read_input_file(path, text, reason)) {
    p = ground_profile{};
    error = "cannot be read: " + reason;
    return false;
  }
  return read_profile_text(text, p, error);
}

std::string profile_range_fault(const ground_profile &p) {
  for (std::size_t k = 0; k < p.x.size(); ++k) {
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, counts as
    // outside.
    if (!(std::fabs(p.x[k]) <= 1e5 && std::fabs(p.z[k]) <= 1e4)) {
      return "point " + std::to_string(k + 1) + " lies outside |x| <= 100000 m, |z| <= 10000 m";
    }
  }
  return "";
}

}  // namespace egm
