// egmshield-line, run as a child process: the shipped route, bad rows, the
// same bytes for every thread count, and nothing lost to a kill or Ctrl-C.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "numeric/fnv1a.h"
#include "tests/support/bits.h"
#include "tests/support/run_program.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string line_program = EGMSHIELD_LINE_EXE;
const std::string report_program = EGMSHIELD_REPORT_EXE;
const std::string examples = std::string(EGMSHIELD_SOURCE_DIR) + "/examples/route/";

// The fields of a CSV line without quotes (the results' numbers and ids).
std::vector<std::string> split(const std::string &line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1) {
    out.push_back(line.substr(at, comma - at));
  }
  // What follows the last comma is a field too, even when empty: "a,,b" gives three fields, "a,"
  // gives two, and an empty line gives one.
  out.push_back(line.substr(at));
  return out;
}

// A journal line: body, a tab, its checksum, a newline.
std::string with_checksum(const std::string &body) {
  // A tab, 16 hexadecimal digits, a newline and the terminating zero take 19 bytes. The leading
  // zeros keep the checksum at a fixed width.
  char sum[24];
  std::snprintf(sum, sizeof sum, "\t%016" PRIx64 "\n", egm::fnv1a(body.data(), body.size()));
  return body + sum;
}

// Gives the lines that end in a newline, without it. Text after the last newline is dropped:
// "a\nb" gives just "a", so a file whose last line is unfinished counts one row fewer.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    out.push_back(text.substr(at, end - at));
  }
  return out;
}

TEST(Line, ShippedRoute) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(
      line_program, {examples + "route.csv", "--out", "r.csv", "--json", "r.json", "--plot", "r.png"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(egm_test::matches_or_silent(r.out, "12 towers computed, 0 failed"));
  EXPECT_TRUE(egm_test::matches_or_silent(r.out, "towers above the target +[0-9]+: T02"));
  const std::vector<std::string> rows = lines_of(dir.read("r.csv"));
  ASSERT_EQ(rows.size(), 13U);
  const std::vector<std::string> header = split(rows[0]);
  for (const char *column : {"tower", "status", "sfr_per_100km_year", "sffor_per_100km_year",
                             "max_shielding_current_kA", "total_rate"}) {
    EXPECT_NE(std::find(header.begin(), header.end(), column), header.end()) << column;
  }
  const nlohmann::json j = nlohmann::json::parse(dir.read("r.json"));
  EXPECT_EQ(j["towers"].size(), 12U);
  // Line figures from the rows: sum of rate * span / 100 km.
  double flashovers = 0.0, length = 0.0;
  for (const nlohmann::json &t : j["towers"]) {
    // The rate is per 100 km and the span in metres, hence 1e5: a rate of 2 over a span of 300 m
    // adds 2 * 300 / 100000 = 0.006 flashovers a year.
    flashovers += t["sffor_per_100km_year"]["total"].get<double>() * t["span_m"].get<double>() / 1e5;
    length += t["span_m"].get<double>();
  }
  EXPECT_NEAR(j["summary"]["flashovers_per_year"].get<double>(), flashovers, 1e-15);
  EXPECT_EQ(j["summary"]["line_length_m"].get<double>(), length);
  EXPECT_NEAR(j["summary"]["sffor_per_100km_year"].get<double>(), flashovers * 1e5 / length, 1e-12);
  EXPECT_TRUE(dir.exists("r.png"));
}

// A row equals egmshield-report --study of the same tower with the same
// overrides written into its study file: T04 (slope 5, Ng 5.5, body
// extension 3 m, sags 3 and 6 m: heights 32 + 3 - 2 = 33, 24 + 3 - 4 = 23,
// 28 + 3 - 4 = 27).
TEST(Line, RowEqualsTheReportOfItsStudy) {
  egm_test::temp_dir dir;
  std::string study = egm_test::read_file(examples + "tangent.toml");
  for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
           {"y = 32.0", "y = 33.0"}, {"y = 24.0", "y = 23.0"}, {"y = 28.0", "y = 27.0"},
           {"ground_flash_density = 4.0", "ground_flash_density = 5.5\nslope_degrees = 5.0"}}) {
    // Searches from the start again after each replacement until none is left. It ends because no
    // new text contains the text it replaces; a pair such as "y = 3" to "y = 33" would loop for
    // ever.
    for (std::size_t at; (at = study.find(from)) != std::string::npos;) {
      study.replace(at, from.size(), to);
    }
  }
  dir.write("t04.toml", study);
  const egm_test::program_result report =
      egm_test::run_program(report_program, {"--study", "t04.toml", "--json", "t.json"}, dir.path());
  ASSERT_EQ(report.status, 0) << report.err;
  const nlohmann::json j = nlohmann::json::parse(dir.read("t.json"));
  const egm_test::program_result line =
      egm_test::run_program(line_program, {examples + "route.csv", "--out", "r.csv"}, dir.path());
  ASSERT_EQ(line.status, 0) << line.err;
  const std::vector<std::string> rows = lines_of(dir.read("r.csv"));
  const std::vector<std::string> header = split(rows[0]);
  // Row 0 is the header, so the fourth tower is at index 4; the next line stops the test if the
  // route's order changes.
  const std::vector<std::string> t04 = split(rows[4]);
  ASSERT_EQ(t04[0], "T04");
  // Finds the value by its header name, so columns may move. The bit comparisons below hold only
  // if the CSV prints enough digits for strtod to give back the same double.
  const auto column = [&](const std::string &name) {
    return std::strtod(t04[static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                                    header.begin())]
                           .c_str(),
                       nullptr);
  };
  EXPECT_SAME_BITS(column("sfr_per_100km_year"), j["sfr_per_100km_year"]["total"].get<double>());
  EXPECT_SAME_BITS(column("sffor_per_100km_year"), j["sffor_per_100km_year"]["total"].get<double>());
  EXPECT_SAME_BITS(column("max_shielding_current_kA"),
                   j["max_shielding_current_kA"]["total"].get<double>());
  EXPECT_SAME_BITS(column("total_rate"), j["rates"]["total_rate"].get<double>());
  EXPECT_SAME_BITS(column("sffor_per_100km_year.upper"),
                   j["sffor_per_100km_year"]["groups"]["upper"].get<double>());
}

// Status 2 means that some towers failed while others were computed; status 1 means that no tower
// could be computed or that the run was refused.
TEST(Line, BadRowsAndBadRoutes) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv",
            "tower,study,slope_degrees\nT1,t.toml,0\nT2,missing.toml,0\nT3,t.toml,steep\n");
  const egm_test::program_result r =
      egm_test::run_program(line_program, {"route.csv", "--out", "r.csv"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "egmshield-line: \"route.csv\" line 3: tower \"T2\": study file \".*missing.toml\""));
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "\"route.csv\" line 4: tower \"T3\": slope_degrees: \"steep\" is not a number"));
  const std::vector<std::string> rows = lines_of(dir.read("r.csv"));
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(split(rows[1])[1], "ok");
  EXPECT_NE(rows[3].find("is not a number"), std::string::npos);

  dir.write("none.csv", "tower,study\nT2,missing.toml\n");
  EXPECT_EQ(egm_test::run_program(line_program, {"none.csv", "--out", "n.csv"}, dir.path()).status, 1);
  const egm_test::program_result unknown = egm_test::run_program(
      line_program, {"bad.csv", "--out", "b.csv"}, dir.path());
  EXPECT_EQ(unknown.status, 1);
  dir.write("cols.csv", "tower,study,colour\n");
  const egm_test::program_result cols =
      egm_test::run_program(line_program, {"cols.csv", "--out", "c.csv"}, dir.path());
  EXPECT_EQ(cols.status, 1);
  EXPECT_TRUE(egm_test::matches_or_silent(cols.err, "line 1: unknown column \"colour\""));
  // The output names the study file that the route reads. The run has to refuse before it replaces
  // its own input.
  const egm_test::program_result over =
      egm_test::run_program(line_program, {"route.csv", "--out", "t.toml"}, dir.path());
  EXPECT_EQ(over.status, 1);
  EXPECT_TRUE(egm_test::matches_or_silent(over.err, "is the study file"));
}

// A route of 16 distinct towers, lines 4 mm apart, each tower 80 * work
// currents over the same range.
void write_slow_route(const egm_test::temp_dir &dir, int work) {
  std::string study = egm_test::read_file(examples + "tangent.toml");
  // The second argument of each replace is the length of the old text: 16, 13 and 10 characters.
  // Should tangent.toml lose one of these texts, find returns npos and replace throws, which fails
  // the test instead of running the quick study.
  study.replace(study.find("spacing_m = 0.02"), 16, "spacing_m = 0.004");
  // A finer step with a higher count covers the same range: work 4 gives 0.125 kA * 320 = 40 kA,
  // as 0.5 * 80 does.
  study.replace(study.find("step_kA = 0.5"), 13, "step_kA = " + std::to_string(0.5 / work));
  study.replace(study.find("count = 80"), 10, "count = " + std::to_string(80 * work));
  dir.write("t.toml", study);
  std::string route = "tower,study,slope_degrees,span_m\n";
  for (int k = 0; k < 16; ++k) {
    route += "T" + std::to_string(k) + ",t.toml," + std::to_string(k - 8) + ",300\n";
  }
  dir.write("route.csv", route);
}

struct stopped {
  int status = -1;             // exit status, 128 + signal when killed
  double seconds_after = 0.0;  // from the signal to the program's end
  bool ended_first = false;    // the program ended before the signal was sent
};

// Start the program, wait until its journal holds `rows` towers, and send
// the signal.
stopped stop_part_way(const egm_test::temp_dir &dir, const std::vector<std::string> &args,
                      int rows, int sig) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) {
      // _exit skips the exit handlers and buffered output that the child inherited from the test
      // process.
      _exit(126);
    }
    // execv takes pointers to non-const char and a null pointer as the end mark. The strings
    // belong to args and line_program, which live until the call.
    std::vector<char *> argv{const_cast<char *>(line_program.c_str())};
    for (const std::string &a : args) {
      argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(line_program.c_str(), argv.data());
    _exit(127);
  }
  stopped s;
  int status = 0;
  // With 5 ms between looks this waits at least 30 s; after that the signal is sent even if the
  // journal is still short.
  for (int tries = 0; tries < 6000; ++tries) {
    // WNOHANG returns at once while the program runs. When it returns the pid, the child has been
    // reaped, so the pid must not be signalled or waited for again; ended_first guards that.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      s.ended_first = true;
      break;
    }
    const std::string journal = dir.read("r.csv.journal");
    // Greater than, because the journal's first line is a heading: three towers need four
    // newlines.
    if (std::count(journal.begin(), journal.end(), '\n') > rows) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!s.ended_first) {
    const auto signalled = std::chrono::steady_clock::now();
    kill(pid, sig);
    waitpid(pid, &status, 0);
    s.seconds_after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  }
  // The shell's convention: an end by SIGKILL, signal 9, reads as 137.
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return s;
}

// Write the route into `cut` (beside `before`, the results file's earlier
// bytes, if any) and stop it part-way. A fast machine can finish the route
// between two looks at the journal, or before the signal is handled; then
// each tower gets four times the work and it starts again. Returns the work
// that was stopped part-way, 0 if none was.
int stop_slow_route(const egm_test::temp_dir &cut, const std::vector<std::string> &args,
                    const std::string &before, int rows, int sig, stopped &s) {
  for (int work = 1; work <= 256; work *= 4) {
    write_slow_route(cut, work);
    // A journal left by the last try would satisfy the wait at once, and its results file would
    // spoil the later checks on r.csv.
    std::remove((cut.path() + "/r.csv.journal").c_str());
    std::remove((cut.path() + "/r.csv").c_str());
    if (!before.empty()) {
      cut.write("r.csv", before);
    }
    s = stop_part_way(cut, args, rows, sig);
    // Status 0 after the signal means that the program had finished its work before the signal
    // took effect, so this try does not count.
    if (!s.ended_first && s.status != 0) {
      return work;
    }
  }
  return 0;
}

TEST(Line, ResumeAfterAKillGivesTheSameFiles) {
  const std::vector<std::string> args{"route.csv", "--out", "r.csv", "--json", "r.json",
                                      "--threads", "2"};
  egm_test::temp_dir cut;
  stopped s;
  // The earlier results file is there to show that the program leaves it alone until it has the
  // full results.
  const int work = stop_slow_route(cut, args, "an earlier results file\n", 3, SIGKILL, s);
  ASSERT_NE(work, 0) << "the route always ended before the kill";
  EXPECT_EQ(s.status, 128 + SIGKILL);
  EXPECT_EQ(cut.read("r.csv"), "an earlier results file\n");  // never half a file
  std::vector<std::string> resumed = args;
  resumed.push_back("--resume");
  const egm_test::program_result r = egm_test::run_program(line_program, resumed, cut.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Equal files alone would also come from starting afresh; this message shows that the journal
  // was used.
  EXPECT_TRUE(egm_test::matches_or_silent(r.err, "resuming: [0-9]+ of 16 computations"));

  // A run without a break in its own directory, with the same work factor so that both compute the
  // same study.
  egm_test::temp_dir whole;
  write_slow_route(whole, work);
  ASSERT_EQ(egm_test::run_program(line_program, args, whole.path()).status, 0);
  EXPECT_EQ(cut.read("r.csv"), whole.read("r.csv"));
  EXPECT_EQ(cut.read("r.json"), whole.read("r.json"));
}

TEST(Line, InterruptStopsPromptlyWithAUsableJournal) {
  const std::vector<std::string> args{"route.csv", "--out", "r.csv", "--threads", "2"};
  egm_test::temp_dir cut;
  stopped s;
  const int work = stop_slow_route(cut, args, "", 2, SIGINT, s);
  ASSERT_NE(work, 0) << "the route always ended before the interrupt";
  // 128 + SIGINT, signal 2. stop_part_way gives 130 both for an exit with that status and for
  // death by the signal.
  EXPECT_EQ(s.status, 130);
  // Prompt: the towers under way finish, no new one starts.
  EXPECT_LT(s.seconds_after, 10.0);
  // No earlier file was put there, so an interrupted run must leave no results file at all.
  EXPECT_FALSE(cut.exists("r.csv"));
  std::vector<std::string> resumed = args;
  resumed.push_back("--resume");
  ASSERT_EQ(egm_test::run_program(line_program, resumed, cut.path()).status, 0);

  egm_test::temp_dir whole;
  write_slow_route(whole, work);
  ASSERT_EQ(egm_test::run_program(line_program, args, whole.path()).status, 0);
  EXPECT_EQ(cut.read("r.csv"), whole.read("r.csv"));
}

// The same bytes on one thread and on all; a journal of other inputs is not
// reused.
TEST(Line, SameFilesForEveryThreadCountAndStaleJournals) {
  egm_test::temp_dir dir;
  const egm_test::program_result one = egm_test::run_program(
      line_program, {examples + "route.csv", "--out", "one.csv", "--threads", "1"}, dir.path());
  const egm_test::program_result all =
      egm_test::run_program(line_program, {examples + "route.csv", "--out", "all.csv"}, dir.path());
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(all.status, 0);
  EXPECT_EQ(dir.read("one.csv"), dir.read("all.csv"));
  // The heading and the checksum are well formed, so the journal can be refused for its inputs and
  // not as a damaged file.
  dir.write("all.csv.journal",
            "egmshield-line journal 2\n" +
                with_checksum("0123456789abcdef\t0x1p+0\t0x0p+0\t0x1p+2\t0x1p+9\t0x0p+0\t0x0p+0"
                              "\t0x0p+0\t0\t0x1p-4\t0x1p-4\t0x1p+2\t0x1p-5"));
  const egm_test::program_result stale = egm_test::run_program(
      line_program, {examples + "route.csv", "--out", "all.csv", "--resume"}, dir.path());
  ASSERT_EQ(stale.status, 0);
  EXPECT_TRUE(egm_test::matches_or_silent(stale.err, "was written for other inputs; not reused"));
  // A reused row would show here as a difference from the one-thread file.
  EXPECT_EQ(dir.read("one.csv"), dir.read("all.csv"));
}

}  // namespace
