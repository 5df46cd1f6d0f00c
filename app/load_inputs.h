// Everything a run reads: the built-in tower and parameters, replaced by the
// files a configuration file names.
//
// Configuration file (default "name_egm3.txt", or the first argument): three
// white-space separated names: geometry file, parameter file, output file.
// Parameter file: rate_multiplier_1, slope_degrees (deg), lowest_current (kA),
// rate_multiplier_2, median_current (kA), current_exponent.
// Geometry file: 14 horizontal positions, then 14 heights (m).
// The parameter file is read before the geometry file. Values a file does not
// hold, or that follow a token that is not a number, keep their defaults.
#pragma once

#include <array>
#include <string>

#include "geometry/records.h"

namespace egm {

// In file order: rate_multiplier_1, slope_degrees, lowest_current,
// rate_multiplier_2, median_current, current_exponent.
using parameter_set = std::array<double, 6>;

struct run_inputs {
  parameter_set parameters;
  conductor_xy xy;
  int config_found;         // 1 when the configuration file was read
  std::string output_name;  // third name of the configuration file
};

// The built-in tower and parameters, no configuration file.
run_inputs default_inputs();

// Fill inputs (which holds the defaults) from the configuration file named
// by argv[1], or "name_egm3.txt" when there is no argument. A missing
// configuration file keeps the defaults: silently for the default name, with
// a warning for a named one. Short or malformed parameter and geometry files
// keep the defaults for the values not read, with a warning. Returns 0, or 1
// after a message on standard error when a configuration file holds fewer
// than three names or a file it names cannot be opened or read.
int load_inputs(int argc, const char *const *argv, run_inputs &inputs);

// Fill inputs from a geometry file and a parameter file named directly
// (parameter file first, as from a configuration file). No output file.
// Returns 0, or 1 after a message when either cannot be opened or read.
int load_named_files(const std::string &geometry, const std::string &parameters,
                     run_inputs &inputs);

}  // namespace egm
