// Numbers as the machine-readable files write them (CSV, JSON, the
// journal): the shortest decimal text that reads back (strtod, any JSON or
// CSV reader rounding to nearest) to the same double, by std::to_chars.
// 2.8 is "2.8", not the 2.7999999999999998 that %.17g prints.
#pragma once

#include <string>

namespace egm {

// v, a negative zero made 0: a zero is shown as 0 in every text of a
// number (an input typed "-0", a figure that came out -0). NaN and every
// other value unchanged.
double without_negative_zero(double v);

// %.17g's layout with the shortest digits: fixed notation for decimal
// exponents from -4 to 16 ("0.0001", "250", "1.5e+17", "1e-05"), no
// trailing zeros; "nan", "-nan", "inf", "-inf" as printf writes them; -0
// as "0".
std::string number_text(double v);

// The same digits in nlohmann-json's layout: fixed for decimal exponents
// from -4 to 14, a ".0" after a whole number ("250.0", "1e+15"), -0 as
// "0.0"; the caller writes a value that is not finite as null.
std::string json_number_text(double v);

// A range check's refusal: "<v> is outside [low, high]", "(low" when the
// range is open below; v in number_text's form, so that the text shows
// the very value refused (100000.0001, not the 100000 of six digits), the
// bounds as %g writes them (100000, 1e+07).
std::string outside_text(double v, double low, double high, bool open_low);

}  // namespace egm
