#include "command_line/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <utility>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"
#include "io/decimal_number.h"

namespace egm {

CLI::Validator finite_number(double low, double high, bool inclusive, const std::string &expected) {
  return CLI::Validator(
      [=](std::string &text) {
        // The one number grammar (io/decimal_number.h), and no blanks: an
        // option's value is the number alone.
        double v = 0.0;
        const number_fault fault = text.find_first_of(" \t") == std::string::npos
                                       ? read_decimal(text, v)
                                       : number_fault::not_decimal;
        if (fault == number_fault::underflow) {
          return number_fault_text(text, fault);
        }
        if (fault != number_fault::none || !(inclusive ? v >= low : v > low) || !(v <= high)) {
          return display_name(text, 40) + " is not " + expected;
        }
        return std::string();
      },
      "NUMBER");
}

CLI::Validator whole_number(long long low, long long high, const std::string &expected) {
  return CLI::Validator(
      [=](std::string &text) {
        const std::size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
        const bool plain = text.size() > digits &&
                           text.find_first_not_of("0123456789", digits) == std::string::npos;
        errno = 0;
        const long long v = plain ? std::strtoll(text.c_str(), nullptr, 10) : 0;
        if (!plain || errno == ERANGE || v < low || v > high) {
          return display_name(text, 40) + " is not " + expected;
        }
        return std::string();
      },
      "WHOLE NUMBER");
}

CLI::Validator output_name() {
  return CLI::Validator(
      [](std::string &text) {
        return text.empty() ? display_name(text) +
                                  " is an empty name: give a file name, or - for standard output"
                            : std::string();
      },
      "FILE");
}

namespace {

// An option as a message names it: an option by its name, an argument
// (CONFIG, ROUTE) in words, by its description up to the first ':' or '('
// ("a configuration file").
std::string option_in_words(const CLI::App &app, const std::string &name) {
  if (name.rfind("-", 0) == 0) {
    return name;
  }
  const CLI::Option *o = app.get_option_no_throw(name);
  if (o == nullptr) {
    return name;
  }
  std::string words = o->get_description().substr(0, o->get_description().find_first_of(":("));
  words.erase(words.find_last_not_of(' ') + 1);
  return words.empty() ? name : "a " + words;
}

// The message for a refused command line, in words: CLI11's text for the
// cases it words well enough, "--x needs a value" for a missing value, and
// "--x and a configuration file cannot be given together".
std::string refusal_text(const CLI::App &app, const CLI::ParseError &e) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch *>(&e) != nullptr) {
    static const std::regex missing("^(-[^:]+): [0-9]+ required .* missing$");
    std::smatch m;
    if (std::regex_match(what, m, missing)) {
      return m[1].str() + " needs a value";
    }
  }
  if (dynamic_cast<const CLI::ExcludesError *>(&e) != nullptr) {
    const std::size_t at = what.find(" excludes ");
    if (at != std::string::npos) {
      std::string a = what.substr(0, at), b = what.substr(at + 10);
      if (a.rfind("-", 0) != 0) {
        std::swap(a, b);
      }
      return option_in_words(app, a) + " and " + option_in_words(app, b) +
             " cannot be given together";
    }
  }
  return what;
}

}  // namespace

int parse_command_line(CLI::App &app, int argc, char **argv) {
  app.allow_extras();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0) {
      return app.exit(e);
    }
    report_error("%s (--help lists the options)", refusal_text(app, e).c_str());
    return 1;
  }
  const std::vector<std::string> extra = app.remaining();
  if (!extra.empty()) {
    report_error("%s %s is no option or argument of this program (--help lists them)",
                 extra[0].rfind("-", 0) == 0 ? "option" : "argument",
                 display_name(extra[0]).c_str());
    return 1;
  }
  return -1;
}

}  // namespace egm
