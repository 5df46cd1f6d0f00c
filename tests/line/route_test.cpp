// Route files: the CSV reader's edge cases, the header and value checks, and
// what each override does to a study (values worked out by hand).
#include "line/line_study.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "line/route_csv.h"
#include "tests/support/bits.h"
#include "tests/support/temp_dir.h"

namespace {

// Follows route data through three stages: text split into records, records turned into towers,
// and one tower's overrides laid over a study. parse_csv gets its text in memory, while read_route
// gets a file on disk, since study paths resolve against the route's folder. A bad header fails
// the whole read, but a bad value is kept in its own tower's error and the read goes on. NaN marks
// an override that was not given, both in what the reader returns and in what apply_overrides
// accepts.
TEST(RouteCsv, Rfc4180) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::vector<std::string>> fields;
    std::vector<long> lines;
  };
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
    // Stops here on a mismatch, since the loop below indexes the expected lists by the parsed
    // record's number.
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
  EXPECT_EQ(egm::csv_field("plain"), "plain");
  EXPECT_EQ(egm::csv_field("a,\"b\""), "\"a,\"\"b\"\"\"");
}

TEST(Route, HeaderAndValues) {
  egm_test::temp_dir dir;
  const auto read = [&](const std::string &text, std::vector<egm::route_tower> &towers,
                        std::string &error) {
    dir.write("sub/route.csv", text);
    return egm::read_route(dir.path() + "/sub/route.csv", towers, error);
  };
  std::vector<egm::route_tower> towers;
  std::string error;
  EXPECT_FALSE(read("tower,study,colour\n", towers, error));
  EXPECT_EQ(error, "line 1: unknown column \"colour\"");
  EXPECT_FALSE(read("tower,slope_degrees\n", towers, error));
  EXPECT_EQ(error, "line 1: the header needs the columns tower and study");
  EXPECT_FALSE(read("", towers, error));

  // T2 to T5 each carry one fault, and the read still succeeds with all six towers kept in file
  // order.
  ASSERT_TRUE(read("tower,study,slope_degrees,span_m,shield_sag_m\n"
                   "T1,a.toml,5,300,\n"
                   "T2,a.toml,steep,,\n"
                   "T3,,0,,\n"
                   "T4,a.toml,95,,\n"
                   "T5,a.toml,0,0,\n"
                   "\"T,6\",/abs/b.toml,,,1.5\n",
                   towers, error))
      << error;
  ASSERT_EQ(towers.size(), 6U);
  EXPECT_EQ(towers[0].error, "");
  EXPECT_EQ(towers[0].study_path, dir.path() + "/sub/a.toml");  // relative to the route's folder
  // Slots follow a fixed order, not the header's: span_m is the second override column here but
  // lands in slot 2, and shield_sag_m, the third, in slot 5.
  EXPECT_SAME_BITS(towers[0].overrides[0], 5.0);
  EXPECT_SAME_BITS(towers[0].overrides[2], 300.0);
  EXPECT_TRUE(std::isnan(towers[0].overrides[5]));
  EXPECT_EQ(towers[1].error, "slope_degrees: \"steep\" is not a number");
  EXPECT_EQ(towers[2].error, "no study file");
  EXPECT_EQ(towers[3].error, "slope_degrees: 95 is outside [-89, 89]");
  EXPECT_EQ(towers[4].error, "span_m: 0 is outside (0, 1e+07]");
  EXPECT_EQ(towers[5].id, "T,6");
  EXPECT_EQ(towers[5].study_path, "/abs/b.toml");
  EXPECT_EQ(towers[5].line, 7);
}

// Each override on a two-conductor study: heights raised by the offset and
// lowered by two thirds of the sag; slope, flash density and CFO replaced.
TEST(Route, Overrides) {
  egm::study s;
  egm::study_conductor shield, phase;
  shield.role = egm::conductor_role::shield;
  shield.y = 30.0;
  phase.y = 24.0;
  phase.cfo_kV = 500.0;
  phase.critical_current_kA = 9.0;
  s.conductors = {shield, phase};
  double o[egm::override_count];
  std::fill(o, o + egm::override_count, std::nan(""));
  const egm::study same = egm::apply_overrides(s, o);
  EXPECT_SAME_BITS(same.conductors[0].y, 30.0);
  EXPECT_SAME_BITS(same.conductors[1].cfo_kV, 500.0);
  // Slots in order: slope, flash density, span, CFO, height offset, shield sag, phase sag. Each
  // conductor's role picks which sag lowers it.
  const double given[egm::override_count] = {7.0, 5.5, 300.0, 650.0, 3.0, 1.5, 6.0};
  const egm::study used = egm::apply_overrides(s, given);
  EXPECT_SAME_BITS(used.slope_degrees, 7.0);
  EXPECT_SAME_BITS(used.ground_flash_density, 5.5);
  EXPECT_SAME_BITS(used.cfo_kV, 650.0);
  EXPECT_TRUE(std::isnan(used.conductors[1].cfo_kV));  // the route's CFO for every phase
  // The 9 kA set above is cleared, although no slot carries a critical current.
  EXPECT_TRUE(std::isnan(used.conductors[1].critical_current_kA));
  EXPECT_SAME_BITS(used.conductors[0].y, 32.0);  // 30 + 3 - (2/3) 1.5
  EXPECT_SAME_BITS(used.conductors[1].y, 23.0);  // 24 + 3 - (2/3) 6
}

}  // namespace
