// Numbers as the machine-readable files write them (CSV, JSON, the
// journal): the shortest decimal text that reads back (strtod, any JSON or
// CSV reader rounding to nearest) to the same double, by std::to_chars.
// 2.8 is "2.8", not the 2.7999999999999998 that %.17g prints.
#pragma once

#include <string>

namespace egm {

// %.17g's layout with the shortest digits: fixed notation for decimal
// exponents from -4 to 16 ("0.0001", "250", "1.5e+17", "1e-05"), no
// trailing zeros; "nan", "-nan", "inf", "-inf" as printf writes them.
std::string number_text(double v);

// The same digits in nlohmann-json's layout: fixed for decimal exponents
// from -4 to 14, a ".0" after a whole number ("250.0", "1e+15"); the
// caller writes a value that is not finite as null.
std::string json_number_text(double v);

}  // namespace egm
