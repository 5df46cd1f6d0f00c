/*
 * Holds a run's parameters and the height of conductor 1 against the ranges in which they make
 * physical sense, and a computed rate against NaN and negative values. The inputs are only read
 * and the outcome is only warnings, so the run goes on with the values as given. One loop walks
 * the table of ranges, and the height is checked apart because it is no parameter.
 */
#include "io/plausibility.h"

#include <cmath>

#include "diagnostics/messages.h"
#include "io/tower_file.h"
#include "io/number_text.h"

namespace egm {

namespace {

struct rule {
  std::size_t parameter;
  double low;          // the value must be above this (or at least, when inclusive)
  double high;         // and below this
  bool inclusive_low;
  const char *meaning;  // what a valid value is
};

// Each row names its own parameter, so the order here is free, but a parameter without a row goes
// unchecked. HUGE_VAL as the high bound means no upper limit.
const rule rules[] = {
    {parameter::rate_multiplier_1, 0.0, HUGE_VAL, true, "0 or more"},
    {parameter::slope_degrees, -90.0, 90.0, false, "between -90 and 90 degrees"},
    {parameter::lowest_current, 0.0, HUGE_VAL, false, "above 0 kA"},
    {parameter::rate_multiplier_2, 0.0, HUGE_VAL, true, "0 or more"},
    {parameter::median_current, 0.0, HUGE_VAL, false, "above 0 kA"},
    {parameter::current_exponent, 0.0, HUGE_VAL, false, "above 0"},
};

// The high bound is exclusive: a slope of 90 is refused, 89.9 passes. isfinite is needed because
// infinity would pass an inclusive or open low bound.
bool within(double v, double low, double high, bool inclusive_low) {
  return std::isfinite(v) && (inclusive_low ? v >= low : v > low) && v < high;
}

}  // namespace

int warn_meaningless_inputs(const run_inputs &in) {
  int warnings = 0;
  for (const rule &r : rules) {
    const double v = in.parameters[r.parameter];
    if (!within(v, r.low, r.high, r.inclusive_low)) {
      const parameter_info &p = parameter_table[r.parameter];
      report_warning("%s %s%s%s has no physical meaning (it should be %s); the method takes it "
                     "as it stands",
                     p.name, number_text(v).c_str(), *p.unit != '\0' ? " " : "", p.unit, r.meaning);
      ++warnings;
    }
  }
  const double h = height_of(in.xy, 1);
  if (!within(h, 0.0, HUGE_VAL, false)) {
    report_warning("height %s m of conductor 1 has no physical meaning (it should be above 0 m; "
                   "it sets the ground striking distance and the width term); the method takes "
                   "it as it stands",
                   number_text(h).c_str());
    ++warnings;
  }
  return warnings;
}

void warn_meaningless_rate(const char *what, double rate) {
  // NaN compares false with everything, so rate < 0.0 alone would let it pass in silence.
  if (std::isnan(rate)) {
    report_warning("%s is not a number; it says nothing about the line", what);
  } else if (rate < 0.0) {
    report_warning("%s %f is negative, which no shielding failure rate can be", what, rate);
  }
}

}  // namespace egm
