// Messages on standard error, one line each, starting with the name of the
// program that runs ("egmshield: ...", "egmshield-report: ..."). Each program
// sets its name once, first thing in main; the library code that reads
// files, writes files or stops on exhausted memory speaks through here.
#pragma once

#include <string>

namespace egm {

// The name the lines start with; "egmshield" until a program sets another.
void set_program_name(const char *name);
const char *program_name();

// "<program>: <text>\n", text formatted as by printf.
void report_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "<program>: warning: <text>\n".
void report_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "1 tower", "0 towers", "12 towers": n and the word for one or for many.
std::string counted(long long n, const char *one, const char *many);

// While one of these lives, the messages of its thread are kept in it, one
// line each ("<program>: " left out), instead of going to standard error.
class message_capture {
 public:
  message_capture();
  ~message_capture();
  message_capture(const message_capture &) = delete;
  message_capture &operator=(const message_capture &) = delete;
  const std::string &text() const { return text_; }
  void append(const std::string &line) { text_ += line; }

 private:
  std::string text_;
  message_capture *outer_;
};

}  // namespace egm
