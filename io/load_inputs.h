// Everything a run reads: the built-in tower and parameters, replaced by the
// files a configuration file names.
//
// Configuration file (default "name_egm3.txt"): three white-space separated
// names: geometry file, parameter file, output file.
// Parameter file: the six numbers of io/parameters.h, in that order.
// Geometry file: 14 horizontal positions, then 14 heights (m).
// The parameter file is read before the geometry file. Values a file does not
// hold, or that follow a token that is not a number, keep their defaults.
#pragma once

#include <string>
#include <vector>

#include "io/tower_file.h"
#include "io/parameters.h"

namespace egm {

// The configuration file read when none is named.
inline constexpr const char *default_configuration_name = "name_egm3.txt";

struct run_inputs {
  parameter_set parameters;
  tower_coordinates xy;
  int configuration_read;   // 1 when the configuration file was read
  std::string output_name;  // third name of the configuration file
  // The files read, as named ("" for none).
  std::string config_name, geometry_name, parameter_name;
};

// The built-in tower and parameters, no configuration file.
run_inputs default_inputs();

// Fill inputs (which holds the defaults) from the configuration file at
// path; named tells whether the user named it (rather than the default
// name). The configuration file is opened once. When it does not exist
// (nothing of that name, not even a link), the defaults stand: silently for
// the default name, with a warning for a named one. Short or malformed
// parameter and geometry files keep the defaults for the values not read,
// and a file holding more values than it needs is read as far as needed;
// both with a warning. Returns 0, or 1 after a message on standard error
// when the configuration file exists but cannot be opened or read, holds
// fewer than three names or a name longer than the system's path limit,
// when a file it names cannot be opened or read or holds a number longer
// than max_number_chars, or when the output file is one of the input files.
int load_configuration(const std::string &path, bool named, run_inputs &inputs);

// Fill inputs from a geometry file and a parameter file named directly
// (parameter file first, as from a configuration file). No output file.
// Returns 0, or 1 after a message when either cannot be opened or read.
int load_named_files(const std::string &geometry, const std::string &parameters,
                     run_inputs &inputs);

// Fill inputs.xy from a geometry file alone, as load_named_files does.
int load_geometry_file(const std::string &geometry, run_inputs &inputs);

// The same for the geometry file a study names: the file read whole as
// read_input_file reads it (a regular file of bounded size, never waiting on
// a FIFO), and the warnings about values not read kept in warnings instead
// of going to standard error. Returns 0, or 1 after a message.
int load_study_geometry(const std::string &geometry, run_inputs &inputs,
                        std::vector<std::string> &warnings);

}  // namespace egm
