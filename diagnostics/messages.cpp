#include "diagnostics/messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace egm {

namespace {

std::string &name_storage() {
  static std::string name = "egmshield";
  return name;
}

thread_local message_capture *capture = nullptr;

}  // namespace

message_capture::message_capture() : outer_(capture) { capture = this; }
message_capture::~message_capture() { capture = outer_; }

namespace {

// One fprintf per line, so that lines from concurrent writers never mix.
void emit(const char *prefix, const char *format, std::va_list args) {
  char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  if (capture != nullptr) {
    capture->append(std::string(prefix) + text + "\n");
    return;
  }
  std::fprintf(stderr, "%s: %s%s\n", name_storage().c_str(), prefix, text);
}

}  // namespace

void set_program_name(const char *name) { name_storage() = name; }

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
