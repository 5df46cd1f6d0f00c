// The one grammar of a number typed into a file by a person: a route
// file's cell, a ground profile's cell.
//
//   [blanks] [+|-] digits [. [digits]] [(e|E) [+|-] digits] [blanks]
//   [blanks] [+|-] . digits [(e|E) [+|-] digits] [blanks]
//
// Blanks are spaces and tabs; digits are 0-9 ("010" is ten). Refused:
// hexadecimal (0x10), underscores (1_00), units (5m), a bare sign or dot,
// an exponent without digits (1e), inf, infinity and nan in any case, and
// the empty text. The value is the double nearest the decimal (ties to
// even, std::from_chars: the same in every locale); "-0" is a negative
// zero. A decimal beyond the largest double (1e400) is not finite; a
// nonzero one nearer 0 than the smallest subnormal double can hold
// (1e-400) cannot be read; a subnormal one (4e-320) is read as it is.
#pragma once

#include <string>

namespace egm {

enum class number_fault {
  none,
  not_decimal,  // not of the grammar
  not_finite,   // inf, infinity, nan, or beyond the largest double
  underflow,    // not zero, but nearer 0 than any double but 0
};

// The number text holds, into v (v unchanged unless none is returned).
number_fault read_decimal(const std::string &text, double &v);

// The refusal of text for fault (not none), text quoted by display_name:
//   "<text>" is not a decimal number (as 12.5, -3 or 1.25e3)
//   "<text>" is not a finite number
//   "<text>" is too close to 0 to be read (it would be 0)
std::string number_fault_text(const std::string &text, number_fault fault);

// read_decimal with the refusal in words: "" when v holds the number.
std::string decimal_number(const std::string &text, double &v);

}  // namespace egm
