/*
 * Reads CSV text into records in one pass over its characters, and writes single fields back.
 * parse_csv keeps one open field and one open record, which a comma, a line end or the end of the
 * text closes. csv_text_cell builds on csv_field, whose quoting parse_csv undoes.
 */
#include "io/csv.h"

namespace egm {

std::string lone_carriage_return_fault(const std::string &text) {
  return text.find('\r') != std::string::npos && text.find('\n') == std::string::npos
             ? "its lines end in a carriage return alone (CR, of old Mac programs): save it "
               "with LF or CR LF line ends"
             : "";
}

bool parse_csv(const std::string &text, std::vector<csv_record> &records, std::string &error) {
  records.clear();
  error = lone_carriage_return_fault(text);
  if (!error.empty()) {
    return false;
  }
  std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  long line = 1;
  csv_record record{line, {}};
  std::string field;
  bool any = false;  // the record holds something (a field, a comma)
  // The line "a," gives two fields, the second empty. The callers raise line first, since the next
  // record takes its number here.
  const auto end_record = [&] {
    if (any) {
      record.fields.push_back(field);
      records.push_back(record);
    }
    field.clear();
    any = false;
    record = csv_record{line, {}};
  };
  while (i < text.size()) {
    const char c = text[i];
    // A quote opens a quoted field only while the field is empty; in ab"c it is an ordinary
    // character.
    if (c == '"' && field.empty()) {
      // A quoted field, to its closing quote.
      const long opened = line;
      ++i;
      for (;;) {
        if (i >= text.size()) {
          error = "line " + std::to_string(opened) + ": a quoted field is never closed";
          return false;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // Line breaks inside quotes count too, so later records keep their true line numbers.
        line += text[i] == '\n' ? 1 : 0;
        field += text[i++];
      }
      // Set even for "", so a line holding just that is a record of one empty field.
      any = true;
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        error = "line " + std::to_string(line) + ": text after a closing quote";
        return false;
      }
      continue;
    }
    if (c == ',') {
      record.fields.push_back(field);
      field.clear();
      any = true;
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++line;
      end_record();
      i += 2;
    } else if (c == '\n') {
      ++line;
      end_record();
      ++i;
    } else {
      field += c;
      any = true;
      ++i;
    }
  }
  // Closes a last record that has no line end; after a final line end there is nothing to add.
  end_record();
  return true;
}

std::string csv_field(const std::string &text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) {
    return text;
  }
  std::string out = "\"";
  for (char c : text) {
    out += c == '"' ? "\"\"" : std::string(1, c);
  }
  return out + "\"";
}

std::string csv_text_cell(const std::string &text) {
  const bool formula = !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos;
  // The ' goes in before quoting and so stays inside the quotes: =A,1 becomes "'=A,1".
  return csv_field(formula ? "'" + text : text);
}

}  // namespace egm
