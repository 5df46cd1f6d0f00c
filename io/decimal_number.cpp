#include "io/decimal_number.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "diagnostics/display_name.h"

namespace egm {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The digits of t from at; returns how many.
std::size_t digits_at(const std::string &t, std::size_t &at) {
  const std::size_t from = at;
  while (at < t.size() && is_digit(t[at])) {
    ++at;
  }
  return at - from;
}

// Whether t[from, to) is inf, infinity or nan (any case), or nan(...) as
// std::from_chars reads it.
bool non_finite_word(const std::string &t, std::size_t from, std::size_t to) {
  std::string w;
  for (std::size_t i = from; i < to; ++i) {
    const char c = t[i];
    w += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (w == "inf" || w == "infinity" || w == "nan") {
    return true;
  }
  if (w.size() < 5 || w.compare(0, 4, "nan(") != 0 || w.back() != ')') {
    return false;
  }
  for (std::size_t i = 4; i + 1 < w.size(); ++i) {
    const char c = w[i];
    if (!(is_digit(c) || (c >= 'a' && c <= 'z') || c == '_')) {
      return false;
    }
  }
  return true;
}

// Whether a decimal of the grammar that from_chars finds out of range lies
// below 1 in magnitude (underflow) rather than above (overflow): the
// written exponent (from t[exponent], the 'e', to end; none when exponent
// is end) plus the place of the first nonzero digit of the mantissa
// t[mantissa, exponent). The mantissa is not zero (a zero is never out of
// range); an exponent of more than 17 digits saturates, keeping its sign.
bool below_one(const std::string &t, std::size_t mantissa, std::size_t exponent,
               std::size_t end) {
  bool seen_point = false;
  long long before_point = 0;  // digits from the first nonzero one to the point
  long long zeros_after = 0;   // zeros after the point before the first nonzero digit
  bool found = false;
  for (std::size_t i = mantissa; i < exponent; ++i) {
    const char c = t[i];
    if (c == '.') {
      seen_point = true;
    } else if (!found && c == '0') {
      zeros_after += seen_point ? 1 : 0;
    } else {
      found = true;
      if (seen_point) {
        break;
      }
      ++before_point;
    }
  }
  const long long place = before_point > 0 ? before_point - 1 : -(zeros_after + 1);
  long long e = 0;
  bool negative = false;
  std::size_t i = exponent + 1;
  if (i < end && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  for (; i < end; ++i) {
    e = e < 100000000000000000LL ? e * 10 + (t[i] - '0') : e;
  }
  return (negative ? -e : e) + place < 0;
}

}  // namespace

number_fault read_decimal(const std::string &text, double &v) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && is_blank(text[first])) {
    ++first;
  }
  while (end > first && is_blank(text[end - 1])) {
    --end;
  }
  const std::string t = text.substr(0, end);
  std::size_t at = first;
  const bool plus = at < end && t[at] == '+';
  at += at < end && (t[at] == '+' || t[at] == '-') ? 1 : 0;
  if (non_finite_word(t, at, end)) {
    return number_fault::not_finite;
  }
  const std::size_t mantissa = at;
  std::size_t count = digits_at(t, at);
  if (at < end && t[at] == '.') {
    ++at;
    count += digits_at(t, at);
  }
  if (count == 0) {
    return number_fault::not_decimal;
  }
  const std::size_t exponent = at;
  if (at < end && (t[at] == 'e' || t[at] == 'E')) {
    ++at;
    at += at < end && (t[at] == '+' || t[at] == '-') ? 1 : 0;
    if (digits_at(t, at) == 0) {
      return number_fault::not_decimal;
    }
  }
  if (at != end) {
    return number_fault::not_decimal;
  }
  // from_chars takes a '-' but no '+'.
  const char *from = t.data() + first + (plus ? 1 : 0);
  double read = 0.0;
  const auto [stop, ec] = std::from_chars(from, t.data() + end, read, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    return below_one(t, mantissa, exponent, end) ? number_fault::underflow
                                                 : number_fault::not_finite;
  }
  if (ec != std::errc() || stop != t.data() + end) {
    return number_fault::not_decimal;
  }
  v = read;
  return number_fault::none;
}

std::string number_fault_text(const std::string &text, number_fault fault) {
  const std::string shown = display_name(text, 40);
  switch (fault) {
    case number_fault::none:
      break;
    case number_fault::not_decimal:
      return shown + " is not a decimal number (as 12.5, -3 or 1.25e3)";
    case number_fault::not_finite:
      return shown + " is not a finite number";
    case number_fault::underflow:
      return shown + " is too close to 0 to be read (it would be 0)";
  }
  return "";
}

std::string decimal_number(const std::string &text, double &v) {
  const number_fault fault = read_decimal(text, v);
  return fault == number_fault::none ? "" : number_fault_text(text, fault);
}

}  // namespace egm
