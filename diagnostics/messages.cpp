/*
 * Formats printf-style messages, escapes them for a terminal and sends each as one line to
 * standard error or to the calling thread's innermost capture. Both report functions go through
 * emit and differ only in the prefix. Captures form a per-thread stack linked through outer_, so
 * they must end in reverse order of their construction.
 */
#include "diagnostics/messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/display_name.h"

namespace egm {

namespace {

std::string &name_storage() {
  static std::string name = "egmshield";
  return name;
}

thread_local message_capture *capture = nullptr;

}  // namespace

std::string counted(long long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

message_capture::message_capture() : outer_(capture) { capture = this; }
message_capture::~message_capture() { capture = outer_; }

namespace {

// The whole text, however long, with whatever a terminal would act on
// written as \xHH. One fprintf per line, so that lines from concurrent
// writers never mix.
void emit(const char *prefix, const char *format, std::va_list args) {
  // The first vsnprintf only measures, yet uses up args; the second needs its own copy.
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::vector<char> text(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  // A newline within the text becomes \x0A here, so a message stays one line.
  const std::string line = terminal_text(text.data());
  if (capture != nullptr) {
    capture->append(std::string(prefix) + line + "\n");
    return;
  }
  std::fprintf(stderr, "%s: %s%s\n", name_storage().c_str(), prefix, line.c_str());
}

}  // namespace

void set_program_name(const char *name) { name_storage() = name; }

// The pointer holds only until set_program_name changes the string.
const char *program_name() { return name_storage().c_str(); }

void report_error(const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  emit("", format, args);
  va_end(args);
}

void report_warning(const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  emit("warning: ", format, args);
  va_end(args);
}

}  // namespace egm
