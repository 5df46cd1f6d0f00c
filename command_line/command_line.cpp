#include "command_line/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"

namespace egm {

CLI::Validator finite_number(double low, double high, bool inclusive, const std::string &expected) {
  return CLI::Validator(
      [=](std::string &text) {
        char *end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        const bool number = !text.empty() && end == text.c_str() + text.size();
        if (!number || !std::isfinite(v) || !(inclusive ? v >= low : v > low) || !(v <= high)) {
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

int parse_command_line(CLI::App &app, int argc, char **argv) {
  app.allow_extras();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0) {
      return app.exit(e);
    }
    report_error("%s (--help lists the options)", e.what());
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
