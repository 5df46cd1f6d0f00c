/*
 * Fills a run_inputs with built-in values, then overwrites them from files. load_configuration
 * reads three names, checks the output name against the files read and passes the other two to
 * load_named_files, which loads the parameters and then the coordinates. load_study_geometry loads
 * the coordinates alone, from bytes held in memory, and hands its number warnings to the caller.
 * Both paths end in numbers_of, which closes the stream and turns the reader's stop into an error
 * or a warning. Loaders return 1 after a reported error, and a short file relies on default_inputs
 * having set the rest.
 */
#include "io/load_inputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"
#include "io/read_file.h"
#include "io/read_names.h"
#include "io/read_numbers.h"
#include "io/same_file.h"

namespace egm {

namespace {

// A warning of the number readers: to standard error, or kept in *kept.
void warn(std::vector<std::string> *kept, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// vsnprintf cuts a text longer than 1023 characters and still terminates it. The finished text is
// passed on through "%s", so a percent sign in a file name is not taken for a format.
void warn(std::vector<std::string> *kept, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (kept != nullptr) {
    kept->emplace_back(text);
  } else {
    report_warning("%s", text);
  }
}

// Read `count` numbers of the open file f (named path) into values.
// Returns 0, or 1 after a message when it cannot be read; warnings go to
// standard error, or into *kept when kept is given.
int numbers_of(std::FILE *f, const std::string &path, const char *what, double *values, int count,
               std::vector<std::string> *kept) {
  number_read_stop stop;
  const int read = read_numbers(f, values, count, &stop);
  // Taken before fclose and display_name, either of which may change errno.
  const int err = errno;
  std::fclose(f);
  const std::string name = display_name(path);
  if (stop.read_error) {
    report_error("cannot read %s %s: %s", what, name.c_str(), std::strerror(err));
    return 1;
  }
  if (stop.too_long) {
    report_error("cannot read %s %s: value %d, at line %ld, is longer than %d characters",
                 what, name.c_str(), read + 1, stop.line, max_number_chars);
    return 1;
  }
  // Surplus values only warn, because count values were read. The hint matters since one number
  // read as two moves each later value one place on.
  if (stop.more) {
    warn(kept, "%s %s holds more than the %d values it needs; reading stopped at line %ld, "
               "the rest is ignored (a mistyped number such as 75.7.7 reads as two)",
         what, name.c_str(), count, stop.line);
  } else if (read < count && stop.at_end) {
    warn(kept, "%s %s: read %d of %d values, the file ends there; the others keep their "
               "built-in values",
         what, name.c_str(), read, count);
  } else if (read < count) {
    warn(kept, "%s %s: read %d of %d values, stopped at line %ld by %s, which is not a "
               "number; the others keep their built-in values",
         what, name.c_str(), read, count, stop.line, display_name(stop.token, 40).c_str());
  }
  return 0;
}

// Read `count` numbers of the file `path` into values. Returns 0, or 1 after
// a message when the file cannot be opened or read.
int load_numbers(const std::string &path, const char *what, double *values, int count) {
  std::FILE *f = open_input_stream(path);
  if (f == nullptr) {
    const int err = errno;
    report_error("cannot open %s %s: %s", what, display_name(path).c_str(), std::strerror(err));
    return 1;
  }
  return numbers_of(f, path, what, values, count, nullptr);
}

// True when nothing at all stands at path: no file, no directory, not even a
// symbolic link whose target is missing.
bool nothing_at(const std::string &path) {
  // lstat does not follow a link, so a link with a missing target counts as something standing
  // there. Other failures, such as a directory that may not be searched, do not prove absence and
  // give false.
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

run_inputs default_inputs() {
  run_inputs in{};
  in.parameters = built_in_parameters();
  // The x of each conductor come first, then the heights in the same order: the first stands at
  // -4.6, 75.7. A geometry file overwrites these and so must keep that order.
  in.xy = {-4.6, 4.6,  -6.1, -8.5, -6.5, 6.1,  8.5,  6.5,  -9.0, -7.0, -9.0, 9.0,  7.0,  9.0,
           75.7, 75.7, 70.7, 61.8, 53.3, 70.7, 61.8, 53.3, 44.4, 35.9, 27.0, 44.4, 35.9, 27.0};
  in.configuration_read = 0;
  return in;
}

int load_configuration(const std::string &config, bool named, run_inputs &inputs) {
  inputs.configuration_read = 0;
  std::FILE *f = open_input_stream(config);
  if (f == nullptr) {
    // Kept because the lstat in nothing_at may change errno before the messages use it.
    const int err = errno;
    // A file that is not there lets the run go on with the built-in values, with a warning only
    // when named is set. One that exists but cannot be opened stops the run, so that built-in
    // values never silently replace it.
    if (err == ENOENT && nothing_at(config)) {
      if (named) {
        report_warning("cannot open configuration file %s (%s); using the built-in tower and "
                       "parameters, no output file is written",
                       display_name(config).c_str(), std::strerror(err));
      }
      return 0;
    }
    report_error("cannot open configuration file %s: %s%s", display_name(config).c_str(),
                 std::strerror(err),
                 err == ENOENT ? " (a symbolic link whose target is missing)" : "");
    return 1;
  }
  // Set as soon as the file opens, so it stays 1 even when a later step fails and returns 1.
  inputs.configuration_read = 1;
  inputs.config_name = config;
  std::string names[3];
  name_read_stop stop;
  const int found = read_names(f, names, 3, &stop);
  const int err = errno;
  std::fclose(f);
  const std::string shown = display_name(config);
  if (stop.read_error) {
    report_error("cannot read configuration file %s: %s", shown.c_str(), std::strerror(err));
    return 1;
  }
  if (stop.too_long) {
    // found counts the complete names, so the one that is too long is number found + 1.
    report_error("configuration file %s: name %d, at line %ld, is longer than %zu bytes, the "
                 "longest path this system opens",
                 shown.c_str(), found + 1, stop.line, max_name_bytes);
    return 1;
  }
  if (found < 3) {
    report_error("configuration file %s holds %d of the 3 names it needs (geometry file, "
                 "parameter file, output file)",
                 shown.c_str(), found);
    return 1;
  }
  if (stop.more) {
    report_warning("configuration file %s holds more than the 3 names it needs; from line %ld "
                   "on it is ignored",
                   shown.c_str(), stop.line);
  }
  inputs.output_name = names[2];
  // The configuration file is in the list too, so the output name may not be any of the three
  // files read. This is settled before any number is loaded.
  const named_input read_files[3] = {
      {"configuration file", config}, {"geometry file", names[0]}, {"parameter file", names[1]}};
  if (refuse_output_over_input("output file", names[2], read_files, 3) != 0) {
    return 1;
  }
  return load_named_files(names[0], names[1], inputs);
}

int load_named_files(const std::string &geometry, const std::string &parameters,
                     run_inputs &inputs) {
  inputs.parameter_name = parameters;
  // The parameters go first: when they fail, the geometry is not opened and geometry_name keeps
  // its old value.
  if (load_numbers(parameters, "parameter file", inputs.parameters.data(),
                   static_cast<int>(parameter::count)) != 0) {
    return 1;
  }
  return load_geometry_file(geometry, inputs);
}

int load_geometry_file(const std::string &geometry, run_inputs &inputs) {
  inputs.geometry_name = geometry;
  return load_numbers(geometry, "geometry file", inputs.xy.data(), 2 * conductor_count);
}

int load_study_geometry(const std::string &geometry, run_inputs &inputs,
                        std::vector<std::string> &warnings) {
  inputs.geometry_name = geometry;
  std::string bytes, reason;
  if (!read_input_file(geometry, bytes, reason)) {
    report_error("cannot open geometry file %s: %s", display_name(geometry).c_str(),
                 reason.c_str());
    return 1;
  }
  // fmemopen refuses an empty buffer: an empty file reads as one blank.
  if (bytes.empty()) {
    // An empty file thus reaches numbers_of like any other short one, instead of failing at
    // fmemopen.
    bytes = " ";
  }
  // The stream reads straight from the buffer of bytes, which must stay unchanged and alive until
  // numbers_of has closed it.
  std::FILE *f = fmemopen(bytes.data(), bytes.size(), "r");
  if (f == nullptr) {
    report_error("cannot read geometry file %s: %s", display_name(geometry).c_str(),
                 std::strerror(errno));
    return 1;
  }
  return numbers_of(f, geometry, "geometry file", inputs.xy.data(), 2 * conductor_count,
                    &warnings);
}

}  // namespace egm
