// Messages on standard error, one line each, starting with the name of the
// program that runs ("egmshield: ...", "egmshield-report: ..."). Each program
// sets its name once, first thing in main; the library code that reads
// files, writes files or stops on exhausted memory speaks through here.
#pragma once

namespace egm {

// The name the lines start with; "egmshield" until a program sets another.
void set_program_name(const char *name);
const char *program_name();

// "<program>: <text>\n", text formatted as by printf.
void report_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "<program>: warning: <text>\n".
void report_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace egm
