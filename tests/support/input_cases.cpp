/*
 * Builds the table of input rows, each holding the files, links and arguments to set up and the
 * outcome expected from reading them. The setters return the row itself, so a row is written as
 * one chain, and what no setter touches keeps the defaults of a silent, successful run on built-in
 * values. Later calls override earlier ones: many rows let config() lay down the usual files and
 * then replace one of them. The order matters for prints(), which looks at whether a configuration
 * was already declared found. lay_out() turns a finished row into real files under a temporary
 * directory.
 */
#include "tests/support/input_cases.h"

#include <limits>

namespace egm_test {

const char *const built_in_parameters_text = "2.8 0 5 1 31 2.8\n";
// The geometry is 28 numbers: fourteen positions first, then fourteen heights, so a height's
// element is its conductor number plus 14.
const std::string built_in_positions_text = "-4.6 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9\n";
const std::string built_in_heights_text =
    "75.7 75.7 70.7 61.8 53.3 70.7 61.8 53.3 44.4 35.9 27 44.4 35.9 27\n";
// Strings at namespace scope are constructed in the order they are defined in a source file, so
// this line must stay below the two strings it joins.
const std::string built_in_geometry_text = built_in_positions_text + built_in_heights_text;
const char *const other_parameters_text = "1.5 12 7 2 40 3.1";
// The same six values as other_parameters_text, in the same order; change both together or every
// row that reads that text fails.
const egm::parameter_set other_parameters{1.5, 12, 7, 2, 40, 3.1};
const char *const built_in_result = "2.082005";
// Requires a digit before the point and exactly six after it, so nan and inf do not match. The
// leading '^' marks it as a pattern rather than exact text.
const char *const some_number = "^-?[0-9]+\\.[0-9]{6}$";

// A second call with the same path replaces the bytes. Rows depend on this to swap the c.txt,
// p.txt or g.txt that config() has laid down.
input_case &input_case::file(const std::string &path, const std::string &bytes) {
  files[path] = bytes;
  return *this;
}

input_case &input_case::dir(const std::string &path) {
  dirs.push_back(path);
  return *this;
}

// The target is kept as given and need not exist, which is how the rows with dangling links are
// made.
input_case &input_case::link(const std::string &path, const std::string &target) {
  links[path] = target;
  return *this;
}

input_case &input_case::arg(const std::string &a) {
  args.push_back(a);
  return *this;
}

// Besides laying out three files, this declares the configuration found with output o.txt, so a
// later prints() expects that file to be written. The argument is appended, so call it before
// arg() when the configuration must come first on the command line.
input_case &input_case::config(const std::string &parameter_bytes,
                               const std::string &geometry_bytes, bool as_argument) {
  const std::string config_name = as_argument ? "c.txt" : "name_egm3.txt";
  if (as_argument) {
    arg(config_name);
  }
  // The names stand in a fixed order: geometry, parameters, output.
  return file(config_name, "g.txt p.txt o.txt\n")
      .file("p.txt", parameter_bytes)
      .file("g.txt", geometry_bytes)
      .found("o.txt");
}

// Pass "" when the file opens but its names cannot all be read: it still counts as found, with no
// output name. Rows whose configuration cannot be opened at all do not call this and keep
// config_found at 0.
input_case &input_case::found(const std::string &output) {
  config_found = 1;
  output_name = output;
  return *this;
}

// Clears what an earlier prints() set, but leaves the found state, the parameters and the warnings
// alone, since a run can fail after reading part of its input.
input_case &input_case::fails() {
  status = 1;
  printed.clear();
  output_written = false;
  return *this;
}

// Replaces the whole set, so a row for a partly read file must also list the values that keep
// their defaults.
input_case &input_case::reads(const egm::parameter_set &p) {
  parameters = p;
  return *this;
}

// Give only the elements that change; an empty map means the built-in tower.
input_case &input_case::reads_geometry(std::map<int, double> changed) {
  geometry = std::move(changed);
  return *this;
}

input_case &input_case::warns(const std::string &pattern) {
  err = pattern;
  return *this;
}

// The flag is needed because an empty pattern already means silence: it separates a program
// expected to be silent from a row where err holds for both sides.
input_case &input_case::program_warns(const std::string &pattern) {
  program_err = pattern;
  program_err_set = true;
  return *this;
}

// Whether an output file is expected is decided here, from config_found as it stands now. Called
// before config() or found(), it would leave output_written false. It does not reset the status
// that fails() sets.
input_case &input_case::prints(const std::string &out) {
  printed = out;
  output_written = config_found == 1;
  return *this;
}

// Files go first, in path order rather than call order. Rows with names such as sub/c.txt do not
// list the parent in dirs, so they count on write() to create it.
void input_case::lay_out(const temp_dir &d) const {
  for (const auto &[path, bytes] : files) {
    d.write(path, bytes);
  }
  for (const std::string &path : dirs) {
    d.make_dir(path);
  }
  for (const auto &[path, target] : links) {
    d.link(path, target);
  }
}

namespace {

// Eight directories of 200 letters and a slash: each component stays under the usual 255-byte
// limit for one name, and the whole well under the 4095-byte limit for a path.
std::string long_path() {
  std::string p;
  for (int i = 0; i < 8; ++i) {
    p += std::string(200, static_cast<char>('a' + i)) + "/";
  }
  return p;  // 1,608 characters
}

}  // namespace

std::vector<input_case> reading_cases() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string geometry = built_in_geometry_text;
  std::vector<input_case> r;

  // Which configuration is read.
  r.push_back(input_case("no argument, no name_egm3.txt: built-in, silent").prints(built_in_result));
  r.push_back(input_case("no argument, name_egm3.txt read")
                  .config(built_in_parameters_text, geometry, false)
                  .prints(built_in_result));
  // Only elements 1 to 3 change and the other 25 stay built-in. The result has no reference value,
  // so the row asks for any finite number.
  r.push_back(input_case("default configuration file, short geometry")
                  .config(other_parameters_text, "1 2 3", false)
                  .reads(other_parameters)
                  .reads_geometry({{1, 1}, {2, 2}, {3, 3}})
                  .warns("^egmshield: warning: geometry file \"g.txt\": read 3 of 28 values, the "
                         "file ends there")
                  .prints(some_number));
  // The default file is present and holds other parameters, so falling back to it would show up
  // both in the parameters and in the result. Without found(), no output file is expected.
  r.push_back(input_case("argument naming a missing file; the default name is not tried")
                  .file("name_egm3.txt", "g.txt p.txt o.txt")
                  .file("p.txt", other_parameters_text)
                  .file("g.txt", geometry)
                  .arg("missing.txt")
                  .warns("^egmshield: warning: cannot open configuration file \"missing.txt\" "
                         "\\(No such file or directory\\); using the built-in tower and "
                         "parameters, no output file is written\n$")
                  .prints(built_in_result));
  // The configuration lies in sub, yet p.txt and g.txt lie in the working directory: the names are
  // taken relative to the latter. The reader sees only the geometry warning; the program puts its
  // own about the two extra arguments before it.
  r.push_back(input_case("argument naming a configuration file elsewhere; more arguments ignored")
                  .file("sub/c.txt", "g.txt p.txt o.txt")
                  .file("p.txt", other_parameters_text)
                  .file("g.txt", "7")
                  .arg("sub/c.txt")
                  .arg("ignored")
                  .arg("too")
                  .found("o.txt")
                  .reads(other_parameters)
                  .reads_geometry({{1, 7}})
                  .warns("^egmshield: warning: geometry file \"g.txt\": read 1 of 28 values")
                  .program_warns("^egmshield: warning: 2 arguments after the configuration file "
                                 "ignored\n.*read 1 of 28 values")
                  .prints(some_number));
  // An absent default file is silently accepted, but a link by that name shows that a
  // configuration was intended, so the run must stop.
  r.push_back(input_case("configuration file is a dangling symbolic link: an error, not the "
                         "built-in tower")
                  .link("name_egm3.txt", "gone.txt")
                  .fails()
                  .warns("^egmshield: cannot open configuration file \"name_egm3.txt\": No such "
                         "file or directory \\(a symbolic link whose target is missing\\)\n$"));
  r.push_back(input_case("named configuration file is a dangling symbolic link")
                  .link("c.txt", "gone.txt")
                  .arg("c.txt")
                  .fails()
                  .warns("cannot open configuration file \"c.txt\": No such file or directory "
                         "\\(a symbolic link"));
  // The blank line and the tab are plain separators, and the carriage return must not end up in a
  // name: the output is still expected to be o.txt.
  r.push_back(input_case("names on separate lines, CR-LF")
                  .config("1.5\r\n12\r\n7\r\n2\r\n40\r\n3.1\r\n", geometry)
                  .file("c.txt", "g.txt\r\n\r\np.txt\r\n\to.txt\r\n")
                  .reads(other_parameters)
                  .prints(some_number));

  // Configuration files that stop the run.
  for (int names = 0; names < 3; ++names) {
    // The index is also the number of names in the text, so text[1] goes with "holds 1 of the 3
    // names". The last text has no line end, so its second name is closed by the end of the file.
    const char *const text[] = {"", "g.txt\n", "g.txt p.txt"};
    r.push_back(input_case("configuration file of " + std::to_string(names) + " names")
                    .file("c.txt", text[names])
                    .arg("c.txt")
                    .found("")
                    .fails()
                    .warns("^egmshield: configuration file \"c.txt\" holds " +
                           std::to_string(names) + " of the 3 names"));
  }
  r.push_back(input_case("configuration file without an end: /dev/zero")
                  .arg("/dev/zero")
                  .found("")
                  .fails()
                  .warns("^egmshield: configuration file \"/dev/zero\": name 1, at line 1, is "
                         "longer than 4095 bytes, the longest path this system opens\n$"));
  r.push_back(input_case("a name beyond the path limit")
                  .file("c.txt", "g.txt " + std::string(5000, 'p') + " o.txt")
                  .arg("c.txt")
                  .found("")
                  .fails()
                  .warns("configuration file \"c.txt\": name 2, at line 1, is longer than 4095 "
                         "bytes"));
  // The output file is one of the inputs: refused before anything is read
  // or written, however it is spelt.
  const struct {
    // config is the text of c.txt, link the target of out.txt or "" for no link, and input the
    // part of the message that names the file at risk.
    const char *name, *config, *link, *input;
  } over_inputs[] = {
      {"output file is the geometry file", "g.txt p.txt g.txt", "", "geometry file \"g.txt\""},
      {"output file is the parameter file, spelt otherwise", "g.txt p.txt ./p.txt", "",
       "parameter file \"p.txt\""},
      {"output file is the configuration file itself", "g.txt p.txt c.txt", "",
       "configuration file \"c.txt\""},
      {"output file is a link to the geometry file", "g.txt p.txt out.txt", "g.txt",
       "geometry file \"g.txt\""},
  };
  for (const auto &o : over_inputs) {
    input_case c(o.name);
    // config() supplies the argument and the two input files; its c.txt is then replaced. The
    // parameters differ from the built-in ones but no reads() follows, because the refusal comes
    // before they are read.
    c.config(other_parameters_text, "1 2 3").file("c.txt", o.config);
    if (*o.link != '\0') {
      c.link("out.txt", o.link);
    }
    const std::string config = o.config;
    // The output name is what follows the last space, so "g.txt p.txt ./p.txt" gives "./p.txt"; a
    // line end in the text would become part of it. The message uses c.output_name within the same
    // chain, which works because C++17 evaluates found() before the arguments of warns().
    c.found(config.substr(config.rfind(' ') + 1))
        .fails()
        .warns("^egmshield: output file \"" + c.output_name + "\" is the " + o.input +
               ": writing it would replace an input; nothing is computed or written\n$");
    r.push_back(c);
  }
  // A directory can be opened and fails only when read, so unlike the dangling links it counts as
  // found.
  r.push_back(input_case("configuration file is a directory")
                  .dir("conf")
                  .arg("conf")
                  .found("")
                  .fails()
                  .warns("cannot read configuration file \"conf\": Is a directory"));
  // The geometry file would change element 1, but no change is expected: the parameters are read
  // first and their failure ends the run.
  r.push_back(input_case("missing parameter file")
                  .config(built_in_parameters_text, "1")
                  .file("c.txt", "g.txt nope.txt o.txt")
                  .fails()
                  .warns("^egmshield: cannot open parameter file \"nope.txt\": No such file or "
                         "directory\n$"));
  // The parameters are already read when the geometry turns out to be missing, so the row expects
  // them despite the failure.
  r.push_back(input_case("missing geometry file")
                  .config(other_parameters_text, "")
                  .file("c.txt", "nope.txt p.txt o.txt")
                  .reads(other_parameters)
                  .fails()
                  .warns("cannot open geometry file \"nope.txt\": No such file or directory"));
  r.push_back(input_case("parameter file is a directory")
                  .config("", "1")
                  .file("c.txt", "g.txt pd o.txt")
                  .dir("pd")
                  .fails()
                  .warns("cannot read parameter file \"pd\": Is a directory"));
  r.push_back(input_case("geometry file is a directory")
                  .config(built_in_parameters_text, "")
                  .file("c.txt", "gd p.txt o.txt")
                  .dir("gd")
                  .fails()
                  .warns("cannot read geometry file \"gd\": Is a directory"));

  // Parameter and geometry files as people write them.
  r.push_back(input_case("empty parameter and geometry files")
                  .config("", "")
                  .warns("parameter file \"p.txt\": read 0 of 6 values, the file ends there.*\n"
                         ".*geometry file \"g.txt\": read 0 of 28 values, the file ends there")
                  .prints(built_in_result));
  r.push_back(input_case("short parameter file")
                  .config("9 8 7", geometry)
                  .reads({9, 8, 7, 1, 31, 2.8})
                  .warns("parameter file \"p.txt\": read 3 of 6 values, the file ends there; "
                         "the others keep")
                  .prints(some_number));
  // Reading ends at the bad token, so the 1, 31 and 2.8 after it are not used. The last four
  // values come from the defaults, which here happen to be the same.
  r.push_back(input_case("non-numeric token midway")
                  .config("2.8 0 five 1 31 2.8", geometry)
                  .reads({2.8, 0, 5, 1, 31, 2.8})
                  .warns("read 2 of 6 values, stopped at line 1 by \"five\", which is not a number")
                  .prints(built_in_result));
  // The number ends at the first character that cannot continue it. 9 and 1.5 are stored, "abc" is
  // reported, and the sevens are never reached, which leaves 5, 1, 31 and 2.8 from the defaults.
  r.push_back(input_case("number glued to text: 1.5 is read, the rest keeps its defaults")
                  .config("9\n1.5abc 7 7 7 7", geometry)
                  .reads({9, 1.5, 5, 1, 31, 2.8})
                  .warns("read 2 of 6 values, stopped at line 2 by \"abc\", which is not a number")
                  .prints(some_number));
  // All six tokens count as numbers: 0x1.8p1 is 1.5 times 2, or 3, and 1e400 overflows to infinity
  // instead of failing. The reader stays silent and only the program objects to the values. A nan
  // is unequal to itself, so these parameters cannot be checked with plain ==. Its printed sign is
  // left open.
  r.push_back(input_case("what %lf reads: nan, inf, hexadecimal, overflow, signs")
                  .config("nan -inf 0x1.8p1 1e400 +.5 -2E-1", geometry)
                  .reads({nan, -inf, 3.0, inf, 0.5, -0.2})
                  .program_warns("rate multiplier 1 nan has no physical meaning")
                  .prints("^-?nan$"));
  // These are the built-in values exactly: 0x1.4p+2 is 1.25 times 4, or 5, and 0x1.fp+4 is 1.9375
  // times 16, or 31.
  r.push_back(input_case("hexadecimal floats")
                  .config("0x1.6666666666666p+1 0x0p+0 0x1.4p+2 0x1p+0 0x1.fp+4 "
                          "0x1.6666666666666p+1",
                          geometry)
                  .prints(built_in_result));
  r.push_back(input_case("CR-LF line ends")
                  .config("2.8\r\n0\r\n5\r\n1\r\n31\r\n2.8\r\n",
                          "-4.6\r\n4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9\r\n75.7 "
                          "75.7 70.7 61.8 53.3 70.7 61.8 53.3 44.4 35.9 27 44.4 35.9 27\r\n")
                  .prints(built_in_result));
  std::map<int, double> positions_only;
  // Element k gets the value k; elements 15 to 28, the heights, keep the built-in values.
  for (int k = 1; k <= 14; ++k) {
    positions_only[k] = k;
  }
  r.push_back(input_case("fourteen numbers replace the positions only")
                  .config(built_in_parameters_text, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 ")
                  .reads_geometry(positions_only)
                  .warns("read 14 of 28 values")
                  .prints(some_number));
  r.push_back(input_case("tokens after the last value are ignored, with a warning")
                  .config("1.5 12 7 2 40 3.1 99 junk", geometry)
                  .file("c.txt", "g.txt p.txt o.txt\nextra words")
                  .reads(other_parameters)
                  .warns("^egmshield: warning: configuration file \"c.txt\" holds more than the 3 "
                         "names it needs; from line 2 on it is ignored\n"
                         "egmshield: warning: parameter file \"p.txt\" holds more than the 6 "
                         "values it needs; reading stopped at line 1, the rest is ignored")
                  .prints(some_number));
  {
    // The first height mistyped: 75.7 and .7 are read, every later height
    // moves one place on, and the last one is left over.
    std::map<int, double> shifted{{16, 0.7}};
    // Element 15 reads 75.7 as before and is not listed. Element 16 takes the stray 0.7, and these
    // twelve fill elements 17 to 28, so the final 27 of the file is the surplus that triggers the
    // warning.
    const double heights[] = {75.7, 70.7, 61.8, 53.3, 70.7, 61.8, 53.3, 44.4, 35.9, 27, 44.4, 35.9};
    for (int k = 0; k < 12; ++k) {
      shifted[17 + k] = heights[k];
    }
    // The result is pinned exactly, to show that the shifted heights are really used in the
    // computation.
    r.push_back(input_case("a mistyped height, 75.7.7, reads as two values")
                    .config(built_in_parameters_text,
                            built_in_positions_text + "75.7.7 75.7 70.7 61.8 53.3 70.7 61.8 53.3 "
                                                      "44.4 35.9 27 44.4 35.9 27\n")
                    .reads_geometry(shifted)
                    .warns("geometry file \"g.txt\" holds more than the 28 values it needs; "
                           "reading stopped at line 2")
                    .prints("13.753606"));
  }
  // The literal is split because a hexadecimal escape takes in every hex digit that follows:
  // unsplit, the 2 would join \xBF. The message shows the three bytes as escapes, and the doubled
  // backslashes make the pattern match them literally.
  r.push_back(input_case("UTF-8 byte-order mark before the parameters: not a number")
                  .config("\xEF\xBB\xBF" "2.8 0 5 1 31 2.8", geometry)
                  .warns("read 0 of 6 values, stopped at line 1 by \"\\\\xEF\\\\xBB\\\\xBF2.8\"")
                  .prints(built_in_result));
  // The mark becomes part of the first name, so the program looks for a file that does not exist
  // although g.txt does.
  r.push_back(input_case("UTF-8 byte-order mark before the names: named in the message")
                  .config(built_in_parameters_text, geometry)
                  .file("c.txt", "\xEF\xBB\xBFg.txt p.txt o.txt")
                  .fails()
                  .warns("cannot open geometry file \"\\\\xEF\\\\xBB\\\\xBFg.txt\""));
  // The lengths are given because the data holds zero bytes; built from the bare literal, the
  // first string would be empty.
  r.push_back(input_case("binary garbage")
                  .config(std::string("\x00\x01\xff\xfe garbage\x7f", 14),
                          std::string("\x89PNG\r\n\x1a\n\x00\x00", 10))
                  .warns("read 0 of 6 values.*\n.*read 0 of 28 values")
                  .prints(built_in_result));
  // Blanks have no length limit, unlike names and numbers.
  r.push_back(input_case("very long lines")
                  .config(std::string(200000, ' ') + built_in_parameters_text,
                          std::string(100000, '\t') + built_in_positions_text +
                              std::string(100000, ' ') + built_in_heights_text)
                  .prints(built_in_result));
  // The number is 300 characters long, below the limit of 400, and still equals 2.8.
  r.push_back(input_case("a number of 300 digits")
                  .config("2.8" + std::string(297, '0') + " 0 5 1 31 2.8", geometry)
                  .prints(built_in_result));
  // This one has 1,000,001 characters and is refused for its length, whereas 1e400 above is short
  // and is read as infinity.
  r.push_back(input_case("a number of thousands of digits: refused, not buffered")
                  .config("2.8 0 5 1 31 2.8", "1" + std::string(1000000, '0'))
                  .fails()
                  .warns("^egmshield: cannot read geometry file \"g.txt\": value 1, at line 1, is "
                         "longer than 400 characters\n$"));
  // Valid UTF-8 is not escaped in messages, unlike the byte-order mark.
  r.push_back(input_case("names in UTF-8 are shown as they stand")
                  .config(built_in_parameters_text, geometry)
                  .file("c.txt", "g.txt m\xC3\xA4st.txt o.txt")
                  .fails()
                  .warns("cannot open parameter file \"m\xC3\xA4st.txt\": No such file"));
  {
    // The three names make one line of 5,036 characters while the longest name has 1,808, so the
    // limit must apply to each name and not to the line. The short p.txt and g.txt left by
    // config() hold different data, so reading them by mistake would show in the parameters.
    const std::string d = long_path();
    r.push_back(input_case("names of thousands of characters")
                    .config(built_in_parameters_text, "")
                    .file("c.txt", d + "g.txt " + d + "p.txt " + d + std::string(200, 'o'))
                    .file(d + "p.txt", other_parameters_text)
                    .file(d + "g.txt", geometry)
                    .found(d + std::string(200, 'o'))
                    .reads(other_parameters)
                    .prints(some_number));
  }
  return r;
}

}  // namespace egm_test
