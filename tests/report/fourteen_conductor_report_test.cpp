// The fourteen-conductor layout of the report data model, over a small
// hand-made analysis: the tower is study_of_inputs of the built-in inputs,
// whose conductor k (1-based) is in group 0 for k <= 2, else
// (k - 3) % 3 + 1; the figures are numbers chosen by hand so that every
// place in the layout can be told apart.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "fourteen_conductor/fourteen_conductor_study.h"
#include "report/fourteen_conductor_report.h"

namespace {

egm::study_report hand_report() {
  egm::study_report r;
  r.source = "built-in tower";
  r.input = egm::study_of_inputs(egm::default_inputs());
  r.result.current = {5.0, 6.0};
  r.result.weight = {0.25, 0.5};
  // share[s][i]: s = 0 all phases, 1 + g group g; rate[s] likewise.
  r.result.share = {{0.5, 0.0}, {0.125, 0.0}, {0.25, 0.0}, {0.375, 0.0}};
  r.result.rate = {4.0, 1.0, 2.0, 3.0};
  return r;
}

TEST(FourteenConductorReport, CsvHoldsEveryShareInItsColumn) {
  EXPECT_EQ(egm::fourteen_conductor_csv_text(hand_report()),
            "current_kA,current_weight,share_all_phases,share_group1,share_group2,share_group3\n"
            "5,0.25,0.5,0.125,0.25,0.375\n"
            "6,0.5,0,0,0,0\n");
}

TEST(FourteenConductorReport, JsonNamesRolesGroupsAndRatesInOrder) {
  const auto j = nlohmann::ordered_json::parse(egm::fourteen_conductor_json_text(hand_report()));
  const struct {
    int conductor, group;
    const char *role;
  } cases[] = {{1, 0, "shield wire"},    {2, 0, "shield wire"},     {3, 1, "phase, group 1"},
               {7, 2, "phase, group 2"}, {14, 3, "phase, group 3"}};
  for (const auto &c : cases) {
    const auto &row = j["tower"][static_cast<std::size_t>(c.conductor - 1)];
    EXPECT_EQ(row["conductor"], c.conductor);
    EXPECT_EQ(row["group"], c.group) << c.conductor;
    EXPECT_EQ(row["role"], c.role) << c.conductor;
  }
  std::string keys;
  for (const auto &[key, value] : j["rates"].items()) {
    keys += key + "=" + std::to_string(value.get<double>()) + " ";
  }
  EXPECT_EQ(keys, "group1_rate=1.000000 group2_rate=2.000000 group3_rate=3.000000 "
                  "total_rate=4.000000 ");
  EXPECT_EQ(j["currents"][0]["share_group3"], 0.375);
  EXPECT_EQ(j["parameters"]["median_current_kA"], 31.0);  // the built-in value
}

TEST(FourteenConductorReport, TextNamesEachGroupsConductors) {
  char *text = nullptr;
  std::size_t size = 0;
  std::FILE *out = open_memstream(&text, &size);
  egm::write_fourteen_conductor_text(out, hand_report());
  std::fclose(out);
  const std::string report(text, size);
  std::free(text);
  for (const char *line :
       {"  group1_rate         1.000000  phase group 1: conductors 3, 6, 9, 12 (first of each set; "
        "top)\n",
        "  group2_rate         2.000000  phase group 2: conductors 4, 7, 10, 13 (second of each "
        "set; middle)\n",
        "  total_rate          4.000000  all phase conductors, 3 to 14 (what egmshield prints)\n",
        "  4          phase, group 2  "}) {
    EXPECT_NE(report.find(line), std::string::npos) << line;
  }
  // Striking distances are listed only at the grid's own currents (5 and 6 kA).
  EXPECT_EQ(egm::listed_currents(hand_report()), (std::vector<double>{5.0, 6.0}));
}

}  // namespace
