// Warnings for values that have no physical meaning. The method takes them
// as they are and gives what it gives; a warning names the value, so that a
// mistyped parameter or a NaN result is never taken for a design figure.
#pragma once

#include "io/load_inputs.h"

namespace egm {

// One warning per meaningless input: a rate multiplier below 0, a slope
// outside -90 to 90 degrees (the tower upside down or turned past the
// vertical), a lowest current, median current or current exponent not above
// 0, a height of conductor 1 not above 0; NaN and infinities for any of
// them. Returns how many warnings were given.
int warn_meaningless_inputs(const run_inputs &inputs);

// One warning when a rate comes out not a number or negative; what names it
// ("the total rate").
void warn_meaningless_rate(const char *what, double rate);

}  // namespace egm
