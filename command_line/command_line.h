// The command line of egmshield-report and egmshield-line: checks of number
// options with short messages, and one way to parse that ends every refused
// command line with "<program>: <what>" and status 1.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace egm {

// A number of the one grammar of io/decimal_number.h, without blanks, that
// is above low (at least low when inclusive) and at most high; a number too
// large for a double, or so small that it would be read as 0, is refused.
// The message names the text and says what is expected in words, or that
// the number is too close to 0 to be read.
CLI::Validator finite_number(double low, double high, bool inclusive, const std::string &expected);

// A whole number (decimal digits, an optional sign) from low to high.
CLI::Validator whole_number(long long low, long long high, const std::string &expected);

// The name of an output file: any text but the empty one, which would
// name no file ("\"\" is an empty name: give a file name, or - for standard
// output"; CLI11 puts the option's name before it).
CLI::Validator output_name();

// Parse the command line. Returns -1 when the program goes on; 0 after
// --help has printed the usage; 1 after a message for an unknown option or
// argument, a value refused or missing ("--x needs a value"), options that
// exclude each other (said in words) or an option missing.
int parse_command_line(CLI::App &app, int argc, char **argv);

}  // namespace egm
