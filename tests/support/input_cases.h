// Rows of files and command lines with what reading them must give. The
// same rows run in process (the reader alone) and through the program as a
// child process, so that both see the same inputs; each side adds the rows
// only it can check.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "io/load_inputs.h"
#include "tests/support/temp_dir.h"

namespace egm_test {

// The built-in files written out, and six parameters that differ from the
// built-in ones everywhere.
extern const char *const built_in_parameters_text;
extern const std::string built_in_positions_text;
extern const std::string built_in_heights_text;
extern const std::string built_in_geometry_text;
extern const char *const other_parameters_text;
extern const egm::parameter_set other_parameters;

// What egmshield prints for the built-in case (built_in_total_rate of
// tests/support/built_in_case.h to six decimals), and a pattern for any
// finite result.
extern const char *const built_in_result;
extern const char *const some_number;

struct input_case {
  std::string name;
  std::map<std::string, std::string> files;  // relative name -> bytes
  std::vector<std::string> dirs;
  std::map<std::string, std::string> links;  // relative name -> target, as written
  std::vector<std::string> args;  // after the program name
  std::vector<std::pair<std::string, std::string>> env;  // for the program only
  int status = 0;
  int config_found = 0;
  std::string output_name;
  // What the reader leaves: the parameters, and the geometry elements that
  // differ from the built-in tower (1-based element -> value).
  egm::parameter_set parameters = egm::built_in_parameters();
  std::map<int, double> geometry;
  std::string err;      // pattern searched in standard error; "" for silence
  // The same for the program, which adds its own warnings on the values
  // read; unless set, err.
  std::string program_err;
  bool program_err_set = false;
  std::string printed;  // what egmshield prints: exact, or a pattern from '^'
  bool output_written = false;  // the program leaves the output file holding `printed`

  explicit input_case(std::string row_name) : name(std::move(row_name)) {}

  input_case &file(const std::string &path, const std::string &bytes);
  input_case &dir(const std::string &path);
  input_case &link(const std::string &path, const std::string &target);
  input_case &arg(const std::string &a);
  // A configuration naming g.txt, p.txt and o.txt (as name_egm3.txt, or as
  // c.txt given on the command line), with these parameter and geometry bytes.
  input_case &config(const std::string &parameter_bytes, const std::string &geometry_bytes,
                     bool as_argument = true);
  // The configuration file was read and names this output file.
  input_case &found(const std::string &output);
  input_case &fails();  // status 1, nothing printed, no output file
  input_case &reads(const egm::parameter_set &p);
  input_case &reads_geometry(std::map<int, double> changed);
  input_case &warns(const std::string &pattern);
  input_case &program_warns(const std::string &pattern);
  const std::string &program_stderr() const { return program_err_set ? program_err : err; }
  // Prints this and, when a configuration file was read, writes it too.
  input_case &prints(const std::string &out);

  void lay_out(const temp_dir &dir) const;
};

// The rows both sides run.
std::vector<input_case> reading_cases();

}  // namespace egm_test
