#include "io/profile_file.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "diagnostics/display_name.h"
#include "io/csv.h"
#include "io/read_file.h"

namespace egm {

namespace {

// The cells of one line split at commas, each without the blanks round it
// and without one pair of enclosing double quotes.
std::vector<std::string> cells_of(const std::string &line) {
  std::vector<std::string> cells;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = line.find(',', from);
    std::string c = line.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const std::size_t a = c.find_first_not_of(" \t\r");
    const std::size_t b = c.find_last_not_of(" \t\r");
    c = a == std::string::npos ? std::string() : c.substr(a, b - a + 1);
    if (c.size() >= 2 && c.front() == '"' && c.back() == '"') {
      c = c.substr(1, c.size() - 2);
    }
    cells.push_back(c);
    if (comma == std::string::npos) {
      return cells;
    }
    from = comma + 1;
  }
}

// The number of a cell written whole as a decimal, in exponent form or not
// (a leading '+' allowed): "" when it is one and finite, else why not ("is
// not a decimal number" for 1_00, 0x10 or 5m; "is not a finite number" for
// inf, nan or 1e400).
std::string cell_number(const std::string &cell, double &v) {
  const char *first = cell.data() + (!cell.empty() && cell[0] == '+' ? 1 : 0);
  const char *last = cell.data() + cell.size();
  const std::string not_decimal =
      display_name(cell, 40) + " is not a decimal number (as 12.5, -3 or 1.25e3)";
  if (first == last || (first != cell.data() && (*first == '+' || *first == '-'))) {
    return not_decimal;
  }
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    return not_decimal;
  }
  return ec == std::errc() && std::isfinite(v) ? "" : display_name(cell, 40) + " is not a finite number";
}

}  // namespace

bool read_profile_text(const std::string &text, ground_profile &p, std::string &error) {
  p = ground_profile{};
  error = lone_carriage_return_fault(text);
  if (!error.empty()) {
    return false;
  }
  std::istringstream in(text);
  std::string line;
  long number = 0;
  bool header = false;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
      line = line.substr(3);
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      continue;
    }
    const std::vector<std::string> cells = cells_of(line);
    std::ostringstream where;
    where << "line " << number << ": ";
    if (!header) {
      if (cells.size() != 2 || cells[0] != "x_m" || cells[1] != "z_m") {
        error = where.str() + "the header must be x_m,z_m";
        return false;
      }
      header = true;
      continue;
    }
    if (cells.size() != 2) {
      error = where.str() + "needs two cells (x_m, z_m), not " + std::to_string(cells.size());
      return false;
    }
    double x = 0.0, z = 0.0;
    for (int k = 0; k < 2; ++k) {
      const std::string why = cell_number(cells[static_cast<std::size_t>(k)], k == 0 ? x : z);
      if (!why.empty()) {
        error = where.str() + (k == 0 ? "x_m " : "z_m ") + why;
        return false;
      }
    }
    if (p.x.size() == max_profile_points) {
      error = where.str() + "more than " + std::to_string(max_profile_points) + " points";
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
    if (!(std::fabs(p.x[k]) <= 1e5 && std::fabs(p.z[k]) <= 1e4)) {
      return "point " + std::to_string(k + 1) + " lies outside |x| <= 100000 m, |z| <= 10000 m";
    }
  }
  return "";
}

double profile_height_at(const ground_profile &p, double x) {
  const std::size_t n = p.x.size();
  if (x <= p.x[0]) {
    double top = p.z[0];
    for (std::size_t k = 0; k < n && p.x[k] == x; ++k) {
      top = std::fmax(top, p.z[k]);
    }
    return top;
  }
  if (x >= p.x[n - 1]) {
    double top = p.z[n - 1];
    for (std::size_t k = n; k-- > 0 && p.x[k] == x;) {
      top = std::fmax(top, p.z[k]);
    }
    return top;
  }
  double top = -HUGE_VAL;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (p.x[k] == x) {
      top = std::fmax(top, p.z[k]);
    } else if (p.x[k] < x && x < p.x[k + 1]) {
      top = std::fmax(top, p.z[k] + (p.z[k + 1] - p.z[k]) * ((x - p.x[k]) / (p.x[k + 1] - p.x[k])));
    }
  }
  return p.x[n - 1] == x ? std::fmax(top, p.z[n - 1]) : top;
}

}  // namespace egm
