// Comma-separated values as RFC 4180 writes them: fields split by commas,
// records by CR-LF or LF, a field in double quotes may hold commas, line
// breaks and doubled quotes (""), white space is kept as it stands. A UTF-8
// byte-order mark before the first field is passed over.
#pragma once

#include <string>
#include <vector>

namespace egm {

struct csv_record {
  long line;  // line of the file (from 1) the record starts on
  std::vector<std::string> fields;
};

// Why text, read line by line, cannot be: its lines end in a carriage
// return alone (CR, of old Mac programs; it holds a CR and no line feed),
// which would make all of it one line. "" when it can.
std::string lone_carriage_return_fault(const std::string &text);

// Parse text into records; empty lines are passed over. Returns false, with
// error saying what and where, for lines ending in a carriage return alone,
// a quote left open or text after a closing quote.
bool parse_csv(const std::string &text, std::vector<csv_record> &records, std::string &error);

// A field written for a CSV file: quoted when it holds a comma, a quote, a
// line break or leading or trailing white space.
std::string csv_field(const std::string &text);

// A text cell of a table a spreadsheet opens (a name, an id, a message):
// csv_field of the text, with a ' put before a text that starts with =, +,
// -, @, a tab or a CR, so that no spreadsheet takes it for a formula.
// Numbers are written with csv_field alone.
std::string csv_text_cell(const std::string &text);

}  // namespace egm
