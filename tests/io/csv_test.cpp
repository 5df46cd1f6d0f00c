// The CSV reader's edge cases and the field writer (RFC 4180 by hand).
#include "io/csv.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Csv, Rfc4180) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::vector<std::string>> fields;
    std::vector<long> lines;
  };
  // The byte-order mark is a literal of its own because a hex escape takes in every hex digit
  // after it, and the "a" that follows is one.
  const Case cases[] = {
      {"plain, LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CR-LF and no final break", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"byte-order mark", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}, {1}},
      {"quoted comma, quote and line break", "x,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\nz\n",
       {{"x", "a,b", "say \"hi\"", "two\nlines"}, {"z"}}, {1, 3}},
      {"empty fields and empty lines", "a,,c\n\n,\n", {{"a", "", "c"}, {"", ""}}, {1, 3}},
      {"spaces kept", " a , b \n", {{" a ", " b "}}, {1}},
  };
  for (const Case &c : cases) {
    std::vector<egm::csv_record> records;
    std::string error;
    ASSERT_TRUE(egm::parse_csv(c.text, records, error)) << c.name << ": " << error;
    // Stops the test on a mismatch, since the loop below indexes fields and lines by the records'
    // count.
    ASSERT_EQ(records.size(), c.fields.size()) << c.name;
    for (std::size_t r = 0; r < records.size(); ++r) {
      EXPECT_EQ(records[r].fields, c.fields[r]) << c.name << ", record " << r;
      EXPECT_EQ(records[r].line, c.lines[r]) << c.name << ", record " << r;
    }
  }
  std::vector<egm::csv_record> records;
  std::string error;
  EXPECT_FALSE(egm::parse_csv("a,\"open\n", records, error));
  EXPECT_EQ(error, "line 1: a quoted field is never closed");
  EXPECT_FALSE(egm::parse_csv("a,\"x\"y\n", records, error));
  EXPECT_EQ(error, "line 1: text after a closing quote");
  // Lines ending in CR alone would be one record of fields holding CRs.
  EXPECT_FALSE(egm::parse_csv("tower,study\rT1,a.toml\r", records, error));
  EXPECT_EQ(error, "its lines end in a carriage return alone (CR, of old Mac programs): save it "
                   "with LF or CR LF line ends");
  EXPECT_EQ(egm::csv_field("plain"), "plain");
  // The comma and the quotes force quoting, and each inner quote is doubled.
  EXPECT_EQ(egm::csv_field("a,\"b\""), "\"a,\"\"b\"\"\"");
}

}  // namespace
