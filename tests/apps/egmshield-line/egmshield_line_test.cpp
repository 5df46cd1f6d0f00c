// egmshield-line, run as a child process: the shipped route, bad rows, the
// same bytes for every thread count, and nothing lost to a kill or Ctrl-C.
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <cstring>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "report/json_text.h"
#include "io/csv.h"
#include "route/route_files.h"
#include "route/route_study.h"
#include "numeric/fnv1a.h"
#include "tests/support/bits.h"
#include "tests/support/capture_output.h"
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
  out.push_back(line.substr(at));
  return out;
}

// A journal line: body, a tab, its checksum, a newline.
std::string with_checksum(const std::string &body) {
  char sum[24];
  std::snprintf(sum, sizeof sum, "\t%016" PRIx64 "\n", egm::fnv1a(body.data(), body.size()));
  return body + sum;
}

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
    flashovers += t["sffor_per_100km_year"]["total"].get<double>() * t["span_m"].get<double>() / 1e5;
    length += t["span_m"].get<double>();
  }
  EXPECT_NEAR(j["summary"]["flashovers_per_year"].get<double>(), flashovers, 1e-15);
  EXPECT_EQ(j["summary"]["line_length_m"].get<double>(), length);
  EXPECT_NEAR(j["summary"]["sffor_per_100km_year"].get<double>(), flashovers * 1e5 / length, 1e-12);
  // Every tower has a footing resistance: the backflashover's figures over
  // all of them, and the towers above the TFR target of 1.
  double backflashovers = 0.0, all = 0.0;
  std::vector<std::string> above;
  for (const nlohmann::json &t : j["towers"]) {
    backflashovers += t["bfr_per_100km_year"].get<double>() * t["span_m"].get<double>() / 1e5;
    all += t["tfr_per_100km_year"].get<double>() * t["span_m"].get<double>() / 1e5;
    if (t["tfr_per_100km_year"].get<double>() > 1.0) {
      above.push_back(t["tower"]);
    }
  }
  EXPECT_EQ(j["summary"]["coverage"]["bfr_per_100km_year"]["towers"], 12);
  EXPECT_NEAR(j["summary"]["backflashovers_per_year"].get<double>(), backflashovers, 1e-14);
  EXPECT_NEAR(j["summary"]["total_flashovers_per_year"].get<double>(), all, 1e-14);
  EXPECT_NEAR(j["summary"]["tfr_per_100km_year"].get<double>(), all * 1e5 / length, 1e-11);
  EXPECT_EQ(j["summary"]["towers_above_tfr_target"].get<std::vector<std::string>>(), above);
  // --tfr-target moves the towers above it, and nothing else.
  const egm_test::program_result five = egm_test::run_program(
      line_program, {examples + "route.csv", "--out", "r5.csv", "--json", "r5.json", "--tfr-target", "5"},
      dir.path());
  ASSERT_EQ(five.status, 0) << five.err;
  const nlohmann::json j5 = nlohmann::json::parse(dir.read("r5.json"));
  std::vector<std::string> above5;
  for (const nlohmann::json &t : j["towers"]) {
    if (t["tfr_per_100km_year"].get<double>() > 5.0) {
      above5.push_back(t["tower"]);
    }
  }
  EXPECT_EQ(j5["summary"]["towers_above_tfr_target"].get<std::vector<std::string>>(), above5);
  EXPECT_LT(above5.size(), above.size());
  EXPECT_EQ(j5["summary"]["tfr_target_per_100km_year"], 5.0);
  EXPECT_EQ(dir.read("r5.csv"), dir.read("r.csv"));
  EXPECT_TRUE(egm_test::matches_or_silent(r.out, "\n  TFR, span-weighted +[0-9.]+ per 100 km and year \\(target 1\\)\n"));
  EXPECT_TRUE(dir.exists("r.png"));
  // Every kind of bar is named in the legend below the axis: the colour of
  // T05's SFR bar, its SFFOR bar (above the target) and T10's SFFOR bar
  // (below it) each shows in the legend's row. The plot is 1200 x 600 with
  // the axis from x 80 to 1160, the shielding panel from y 64 to 263 and the
  // flashovers' from 291 to 490 ((490 - 64 - 28) / 2 = 199 px each): tower
  // i is centred at 80 + (i + 0.5) 90, SFR left of it and SFFOR right (the
  // SFFOR and BFR below it), 36 pixels wide.
  cairo_surface_t *png = cairo_image_surface_create_from_png((dir.path() + "/r.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(png);
  const unsigned char *data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  const auto pixel = [&](int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, data + y * stride + 4 * x, 4);
    return v & 0xFFFFFFU;
  };
  std::set<std::uint32_t> legend;
  for (int y = 540; y < 590; ++y) {
    for (int x = 0; x < 1200; ++x) {
      legend.insert(pixel(x, y));
    }
  }
  // Every colour that fills T05's two bars (its SFR; its SFFOR above the
  // target with the BFR on top) over three pixels or more, and the SFFOR
  // green of the towers within the target, is a legend's swatch; the white
  // ground, the grid and the target lines are not bars.
  std::map<std::uint32_t, int> filled;
  for (int y = 70; y < 490; ++y) {
    for (int x : {467, 503}) {
      if (y < 261 || y > 293) {  // inside a panel, off its outline
        ++filled[pixel(x, y)];
      }
    }
  }
  // The SFFOR green (0.10, 0.45, 0.20) as cairo writes it into a pixel.
  cairo_surface_t *one = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t *paint = cairo_create(one);
  cairo_set_source_rgb(paint, 0.10, 0.45, 0.20);
  cairo_paint(paint);
  cairo_destroy(paint);
  cairo_surface_flush(one);
  std::uint32_t green = 0;
  std::memcpy(&green, cairo_image_surface_get_data(one), 4);
  cairo_surface_destroy(one);
  std::set<std::uint32_t> bars = {green & 0xFFFFFFU};
  for (const auto &[colour, count] : filled) {
    if (count >= 3 && colour != 0xFFFFFFU && colour != 0xEBEBEBU) {
      bars.insert(colour);
    }
  }
  EXPECT_GE(bars.size(), 4U);  // SFR, SFFOR within and above, a BFR
  for (std::uint32_t colour : bars) {
    EXPECT_EQ(legend.count(colour), 1U) << std::hex << colour;
  }
  cairo_surface_destroy(png);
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
           {"ground_flash_density = 4.0", "ground_flash_density = 5.5\nslope_degrees = 5.0"},
           {"footing_ohm = 10.0", "footing_ohm = 15.0"},
           {"soil_resistivity_ohm_m = 200.0", "soil_resistivity_ohm_m = 400.0\nspan_m = 320.0"}}) {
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
  const std::vector<std::string> t04 = split(rows[4]);
  ASSERT_EQ(t04[0], "T04");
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
  // Its backflashover: footing 15 ohm, 400 ohm*m, the row's span 320 m.
  EXPECT_SAME_BITS(column("bfr_per_100km_year"), j["bfr_per_100km_year"].get<double>());
  EXPECT_SAME_BITS(column("tfr_per_100km_year"), j["tfr_per_100km_year"].get<double>());
  EXPECT_SAME_BITS(column("backflash_critical_current_kA"),
                   j["backflash_critical_current_kA"]["total"].get<double>());
}

TEST(Line, BadRowsAndBadRoutes) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv",
            "tower,study,slope_degrees\nT1,t.toml,0\nT2,missing.toml,0\nT3,t.toml,steep\n");
  const egm_test::program_result r =
      egm_test::run_program(line_program, {"route.csv", "--out", "r.csv"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "egmshield-line: \"route.csv\" line 3: tower \"T2\": cannot open study file "
      "\".*missing.toml\": No such file or directory"));
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "\"route.csv\" line 4: tower \"T3\": slope_degrees: \"steep\" is not a decimal number"));
  const std::vector<std::string> rows = lines_of(dir.read("r.csv"));
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(split(rows[1])[1], "ok");
  EXPECT_NE(rows[3].find("is not a decimal number"), std::string::npos);

  dir.write("none.csv", "tower,study\nT2,missing.toml\n");
  EXPECT_EQ(egm_test::run_program(line_program, {"none.csv", "--out", "n.csv"}, dir.path()).status, 1);
  const egm_test::program_result unknown = egm_test::run_program(
      line_program, {"bad.csv", "--out", "b.csv"}, dir.path());
  EXPECT_EQ(unknown.status, 1);
  dir.write("header.csv", "tower,study\n");
  const egm_test::program_result header =
      egm_test::run_program(line_program, {"header.csv", "--out", "h.csv"}, dir.path());
  EXPECT_EQ(header.status, 1);
  EXPECT_TRUE(egm_test::matches_or_silent(
      header.err, "^egmshield-line: route file \"header.csv\": holds no tower, only its header: "
                  "it needs one row per tower\n$"))
      << header.err;
  EXPECT_FALSE(dir.exists("h.csv"));
  dir.write("cols.csv", "tower,study,colour\n");
  const egm_test::program_result cols =
      egm_test::run_program(line_program, {"cols.csv", "--out", "c.csv"}, dir.path());
  EXPECT_EQ(cols.status, 1);
  EXPECT_TRUE(egm_test::matches_or_silent(cols.err, "line 1: unknown column \"colour\""));
  const egm_test::program_result over =
      egm_test::run_program(line_program, {"route.csv", "--out", "t.toml"}, dir.path());
  EXPECT_EQ(over.status, 1);
  EXPECT_TRUE(egm_test::matches_or_silent(over.err, "is the study file"));
}

// Routes and studies that are no regular files: the route is refused with
// the reason (a FIFO without a writer never holds the program), a row's
// study is that row's error and the other rows are computed.
TEST(Line, InputsThatAreNoFiles) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.make_dir("d.toml");
  dir.make_dir("d.csv");
  ASSERT_EQ(::mkfifo((dir.path() + "/fifo.csv").c_str(), 0600), 0);
  dir.write("route.csv", "tower,study\nT1,t.toml\nT2,d.toml\nT3,/dev/zero\n");
  const egm_test::program_result r =
      egm_test::run_program(line_program, {"route.csv", "--out", "r.csv"}, dir.path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "line 3: tower \"T2\": cannot open study file \"d.toml\": is a directory\n"));
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "line 4: tower \"T3\": cannot open study file \"/dev/zero\": is not a regular file\n"));
  const std::vector<std::string> rows = lines_of(dir.read("r.csv"));
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(split(rows[1])[1], "ok");
  for (const auto &[route, reason] : std::vector<std::pair<std::string, std::string>>{
           {"d.csv", "is a directory"}, {"/dev/urandom", "is not a regular file"},
           {"fifo.csv", "is not a regular file"}}) {
    const egm_test::program_result bad =
        egm_test::run_program(line_program, {route, "--out", "b.csv"}, dir.path());
    EXPECT_EQ(bad.status, 1) << route;
    EXPECT_TRUE(egm_test::matches_or_silent(
        bad.err, "^egmshield-line: route file \"" + route + "\": cannot be read: " + reason + "\n$"))
        << route;
  }
}

// A study's warning is its row's: in the warning column of the results, on
// standard error, and kept by the journal for a resumed run.
TEST(Line, StudyWarningsReachTheRow) {
  egm_test::temp_dir dir;
  dir.write("g.txt", "-4.6 4.6 -6.1\n");
  // The grid reaches past the built-in phases' exposure (to 210 kA), so
  // that the geometry file's warning is the row's only one.
  dir.write("short.toml", "[tower]\ngeometry_file = \"g.txt\"\n[currents]\ncount = 206\n");
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv", "tower,study\nT1,short.toml\nT2,t.toml\n");
  const egm_test::program_result r =
      egm_test::run_program(line_program, {"route.csv", "--out", "r.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string warning =
      "geometry file \"g.txt\": read 3 of 28 values, the file ends there; the others keep their "
      "built-in values";
  EXPECT_NE(r.err.find("egmshield-line: warning: \"route.csv\" line 2: tower \"T1\": " + warning + "\n"),
            std::string::npos)
      << r.err;
  const std::vector<std::string> rows = lines_of(dir.read("r.csv"));
  ASSERT_EQ(rows.size(), 3U);
  const std::vector<std::string> header = split(rows[0]);
  ASSERT_EQ(header[1], "status");
  ASSERT_EQ(header[2], "warning");
  EXPECT_EQ(split(rows[1])[1], "ok");
  // Quoted, its quotes doubled.
  EXPECT_NE(rows[1].find("geometry file \"\"g.txt\"\": read 3 of 28 values"), std::string::npos) << rows[1];
  EXPECT_EQ(split(rows[2])[2], "");
  const std::string fresh = dir.read("r.csv");
  const egm_test::program_result resumed =
      egm_test::run_program(line_program, {"route.csv", "--out", "r.csv", "--resume"}, dir.path());
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(egm_test::matches_or_silent(resumed.err, "resuming: 2 of 2 computations"));
  EXPECT_EQ(dir.read("r.csv"), fresh);
}

// A row's ground profile file: named in the results as written (after the
// seven overrides), and its bytes in the journal's key, so that a resumed
// run computes again the tower whose profile changed and only that one.
TEST(Line, GroundProfileInResultsAndJournal) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("p/one.csv", "x_m,z_m\n-100,-10\n100,10\n");
  dir.write("p/two.csv", "x_m,z_m\n-100,-20\n100,20\n");
  dir.write("route.csv", "tower,study,ground_profile\nT1,t.toml,p/one.csv\nT2,t.toml,p/two.csv\n");
  const std::vector<std::string> args{"route.csv", "--out", "r.csv", "--json", "r.json", "--resume"};
  const egm_test::program_result first = egm_test::run_program(line_program, args, dir.path());
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> rows = lines_of(dir.read("r.csv"));
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(split(rows[0])[13], "ground_profile");  // after the nine overrides
  EXPECT_EQ(split(rows[1])[13], "p/one.csv");
  EXPECT_EQ(split(rows[2])[13], "p/two.csv");
  EXPECT_EQ(nlohmann::json::parse(dir.read("r.json"))["towers"][1]["ground_profile"], "p/two.csv");
  dir.write("p/one.csv", "x_m,z_m\n-100,-11\n100,11\n");
  const egm_test::program_result again = egm_test::run_program(line_program, args, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(egm_test::matches_or_silent(again.err, "resuming: 1 of 2 computations")) << again.err;
}

// A route of 16 distinct towers, lines 4 mm apart, each tower 80 * work
// currents over the same range.
void write_slow_route(const egm_test::temp_dir &dir, int work) {
  std::string study = egm_test::read_file(examples + "tangent.toml");
  study.replace(study.find("spacing_m = 0.02"), 16, "spacing_m = 0.004");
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
      _exit(126);
    }
    egm_test::exec_program(line_program, args);
  }
  stopped s;
  int status = 0;
  for (int tries = 0; tries < 6000; ++tries) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      s.ended_first = true;
      break;
    }
    const std::string journal = dir.read("r.csv.journal");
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
    std::remove((cut.path() + "/r.csv.journal").c_str());
    std::remove((cut.path() + "/r.csv").c_str());
    if (!before.empty()) {
      cut.write("r.csv", before);
    }
    s = stop_part_way(cut, args, rows, sig);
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
  const int work = stop_slow_route(cut, args, "an earlier results file\n", 3, SIGKILL, s);
  ASSERT_NE(work, 0) << "the route always ended before the kill";
  EXPECT_EQ(s.status, 128 + SIGKILL);
  EXPECT_EQ(cut.read("r.csv"), "an earlier results file\n");  // never half a file
  std::vector<std::string> resumed = args;
  resumed.push_back("--resume");
  const egm_test::program_result r = egm_test::run_program(line_program, resumed, cut.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(egm_test::matches_or_silent(r.err, "resuming: [0-9]+ of 16 computations"));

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
  EXPECT_EQ(s.status, 130);
  // Prompt: the towers under way finish, no new one starts.
  EXPECT_LT(s.seconds_after, 10.0);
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
  dir.write("all.csv.journal",
            "egmshield-line journal 3\n" +
                with_checksum("0123456789abcdef\t0x1p+0\t0x0p+0\t0x1p+2\t0x1p+9\t0x0p+0\t0x0p+0"
                              "\t0x0p+0\tnan\tnan\tnan\tnan\tnan\t0\t0x1p-4\t0x1p-4\t0x1p+2\t0x1p-5"));
  const egm_test::program_result stale = egm_test::run_program(
      line_program, {examples + "route.csv", "--out", "all.csv", "--resume"}, dir.path());
  ASSERT_EQ(stale.status, 0);
  EXPECT_TRUE(egm_test::matches_or_silent(stale.err, "was written for other inputs; not reused"));
  EXPECT_EQ(dir.read("one.csv"), dir.read("all.csv"));
  // An empty file and a journal of an earlier version are journals to
  // replace (one of a later version is refused: OutputsAreCheckedBeforeAnyWork).
  for (const char *before : {"", "egmshield-line journal 2\nearlier lines\n"}) {
    dir.write("all.csv.journal", before);
    const egm_test::program_result again = egm_test::run_program(
        line_program, {examples + "route.csv", "--out", "all.csv", "--resume"}, dir.path());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(lines_of(dir.read("all.csv.journal"))[0], egm::journal_header);
    EXPECT_EQ(dir.read("one.csv"), dir.read("all.csv"));
  }
}

// Every output is checked before any work: none replaces an input (the
// route, a study, a file a study names, even one not yet there) or another
// output (by name, link or hard link, the journal among them), none is a
// device or FIFO, the plot is a picture.
TEST(Line, OutputsAreCheckedBeforeAnyWork) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *err;  // pattern in standard error
  };
  const Case cases[] = {
      {"results over the geometry file a study names", {"route.csv", "--out", "tower.txt"},
       "^egmshield-line: results file \"tower.txt\" is the file named in the study \"tower.txt\": "
       "writing it would replace an input; nothing is computed or written\n$"},
      {"JSON that would create the missing geometry file a study names",
       {"missing.csv", "--out", "r.csv", "--json", "absent.txt"},
       "JSON file \"absent.txt\" is the file named in the study \"absent.txt\""},
      {"JSON onto the results", {"route.csv", "--out", "o.x", "--json", "o.x"},
       "^egmshield-line: results file \"o.x\" and JSON file \"o.x\" are one file: one would "
       "replace the other; nothing is computed or written\n$"},
      {"JSON onto the journal", {"route.csv", "--out", "r.csv", "--json", "r.csv.journal"},
       "JSON file \"r.csv.journal\" and journal \"r.csv.journal\" are one file"},
      {"plot through a link onto the JSON not yet written",
       {"route.csv", "--out", "r.csv", "--json", "j.json", "--plot", "to-j.png"},
       "JSON file \"j.json\" and picture \"to-j.png\" are one file"},
      {"JSON onto the results through a hard link",
       {"route.csv", "--out", "h1.csv", "--json", "h2.json"},
       "results file \"h1.csv\" and JSON file \"h2.json\" are one file"},
      {"plot of another kind", {"route.csv", "--out", "r.csv", "--plot", "pp.txt"},
       "^egmshield-line: picture file \"pp.txt\" must end in .png or .svg\n$"},
      {"JSON to a FIFO, refused without opening it",
       {"route.csv", "--out", "r.csv", "--json", "f.fifo"},
       "cannot create JSON file \"f.fifo\": it is no regular file"},
      {"plot that is only an ending", {"route.csv", "--out", "r.csv", "--plot", ".png"},
       "^egmshield-line: picture file \".png\" is only an ending: it needs a name before .png "
       "or .svg\n$"},
      {"results onto standard output", {"route.csv", "--out", "/dev/stdout"},
       "^egmshield-line: cannot create results file \"/dev/stdout\": it is standard output, "
       "which is never replaced"},
      {"JSON onto standard error", {"route.csv", "--out", "r.csv", "--json", "/dev/stderr"},
       "cannot create JSON file \"/dev/stderr\": it is standard error"},
      {"JSON onto a row's ground profile file", {"profiled.csv", "--out", "r.csv", "--json", "hill.csv"},
       "^egmshield-line: JSON file \"hill.csv\" is the ground profile file \"hill.csv\": writing it "
       "would replace an input"},
      {"journal path a link to a file that is no journal", {"route.csv", "--out", "mine.csv"},
       "^egmshield-line: \"mine.csv.journal\" is no journal of egmshield-line and is never "
       "replaced: move it away \\(or choose another --out\\); nothing is computed or written\n$"},
      {"the same on resuming", {"route.csv", "--out", "mine.csv", "--resume"},
       "\"mine.csv.journal\" is no journal of egmshield-line"},
      {"journal path holding notes", {"route.csv", "--out", "notes.csv", "--resume"},
       "\"notes.csv.journal\" is no journal of egmshield-line"},
      // A journal of a later version is kept for the program that wrote it,
      // with or without --resume, also after a byte order mark with CRLF.
      {"a journal of a later version", {"route.csv", "--out", "later.csv"},
       "^egmshield-line: journal \"later.csv.journal\" is of a later version \\(egmshield-line "
       "journal 5; this program writes 4\\) and is never replaced: run the egmshield-line that "
       "wrote it, or move it away; nothing is computed or written\n$"},
      {"the same on resuming", {"route.csv", "--out", "later.csv", "--resume"},
       "journal \"later.csv.journal\" is of a later version"},
      {"a later version copied through another system", {"route.csv", "--out", "crlf.csv"},
       "journal \"crlf.csv.journal\" is of a later version \\(egmshield-line journal 12;"},
      // An empty name names no file (and no journal ".journal"): refused,
      // naming the option, for each.
      {"an empty results name", {"route.csv", "--out", ""},
       "^egmshield-line: --out: \"\" is an empty name: give a file name, or - for standard "
       "output \\(--help lists the options\\)\n$"},
      {"an empty JSON name", {"route.csv", "--out", "r.csv", "--json", ""},
       "^egmshield-line: --json: \"\" is an empty name"},
      {"an empty plot name", {"route.csv", "--out", "r.csv", "--plot", ""},
       "^egmshield-line: --plot: \"\" is an empty name"},
      {"an empty GeoJSON name", {"route.csv", "--out", "r.csv", "--geojson", ""},
       "^egmshield-line: --geojson: \"\" is an empty name"},
      {"an empty map name", {"route.csv", "--out", "r.csv", "--map", ""},
       "^egmshield-line: --map: \"\" is an empty name"},
  };
  egm_test::temp_dir dir;
  const std::string geometry = egm_test::read_file(std::string(EGMSHIELD_SOURCE_DIR) +
                                                   "/examples/tower.txt");
  dir.write("tower.txt", geometry);
  dir.write("geo.toml", "[tower]\ngeometry_file = \"tower.txt\"\n");
  dir.write("nogeo.toml", "[tower]\ngeometry_file = \"absent.txt\"\n");
  dir.write("route.csv", "tower,study\nT1,geo.toml\n");
  dir.write("missing.csv", "tower,study\nT1,geo.toml\nT2,nogeo.toml\n");
  dir.write("profiled.csv", "tower,study,ground_profile\nT1,geo.toml,hill.csv\n");
  dir.write("hill.csv", "x_m,z_m\n-100,0\n100,10\n");
  dir.link("to-j.png", "j.json");
  dir.write("h1.csv", "old");
  ASSERT_EQ(link((dir.path() + "/h1.csv").c_str(), (dir.path() + "/h2.json").c_str()), 0);
  dir.link("dev.csv", "/dev/full");
  ASSERT_EQ(mkfifo((dir.path() + "/f.fifo").c_str(), 0600), 0);
  dir.write("mine.txt", "keep\n");
  dir.link("mine.csv.journal", "mine.txt");
  dir.write("notes.csv.journal", "egmshield-line journal of a user\n");
  const std::string later = "egmshield-line journal 5\nlater lines\n";
  const std::string crlf = "\xEF\xBB\xBF" "egmshield-line journal 12\r\nlater lines\r\n";
  dir.write("later.csv.journal", later);
  dir.write("crlf.csv.journal", crlf);
  for (const Case &c : cases) {
    const egm_test::program_result r = egm_test::run_program(line_program, c.args, dir.path());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;  // no summary: nothing was computed
    EXPECT_TRUE(egm_test::matches_or_silent(r.err, c.err)) << c.name << ": " << r.err;
    EXPECT_FALSE(dir.exists("r.csv")) << c.name;
    EXPECT_FALSE(dir.exists("r.csv.journal")) << c.name;
    EXPECT_FALSE(dir.exists(".journal")) << c.name;
  }
  EXPECT_EQ(dir.read("tower.txt"), geometry);
  EXPECT_FALSE(dir.exists("absent.txt"));
  EXPECT_FALSE(dir.exists("j.json"));
  EXPECT_EQ(dir.read("h1.csv"), "old");
  EXPECT_EQ(dir.read("mine.txt"), "keep\n");
  EXPECT_EQ(dir.read("notes.csv.journal"), "egmshield-line journal of a user\n");
  EXPECT_EQ(dir.read("later.csv.journal"), later);
  EXPECT_EQ(dir.read("crlf.csv.journal"), crlf);
  struct stat device {};
  EXPECT_TRUE(stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode));
}

// A run's files are replaced together: when the JSON cannot be written (a
// file size limit, its signal ignored) the earlier results file stays and
// the message says so. Temporary files left by killed runs go; an output
// that is a link has its target replaced, the link kept.
TEST(Line, FilesReplacedTogetherLeftoversRemovedLinksFollowed) {
  egm_test::temp_dir dir;
  const std::string route = examples + "route.csv";
  dir.write("r.csv", "an earlier results file\n");
  // The JSON of the shipped route holds about 10 kB, the results and the
  // journal under 4 kB: a limit of 10 blocks of 512 bytes stops the JSON.
  const egm_test::program_result limited = egm_test::run_program(
      "/bin/sh",
      {"-c", "ulimit -f 10; trap '' XFSZ; exec \"$0\" \"$@\"", line_program, route, "--out",
       "r.csv", "--json", "r.json"},
      dir.path(), "", {{"PMIX_MCA_gds", "hash"}});
  EXPECT_EQ(limited.status, 1);
  EXPECT_TRUE(egm_test::matches_or_silent(
      limited.err, "egmshield-line: cannot write JSON file \"r.json\": File too large\n"
                   "egmshield-line: no file is replaced, all are kept as they were: results file "
                   "\"r.csv\", JSON file \"r.json\"\n"))
      << limited.err;
  EXPECT_EQ(dir.read("r.csv"), "an earlier results file\n");
  EXPECT_FALSE(dir.exists("r.json"));

  // No process has an id above 4194304, the largest Linux allows.
  const char *const leftovers[] = {
      "keep/.r.csv.egmshield-part-4194305", ".r.json.egmshield-part-4194305",
      ".r.png.egmshield-part-4194305.png", ".r.csv.journal.egmshield-part-4194305"};
  dir.make_dir("keep");
  dir.write("keep/r.csv", "an earlier results file\n");
  std::remove((dir.path() + "/r.csv").c_str());
  dir.link("r.csv", "keep/r.csv");
  for (const char *name : leftovers) {
    dir.write(name, "left by a killed run");
  }
  dir.write("keep/r.csv.part-notes", "not a leftover");
  const egm_test::program_result r = egm_test::run_program(
      line_program, {route, "--out", "r.csv", "--json", "r.json", "--plot", "r.png"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *name : leftovers) {
    EXPECT_FALSE(dir.exists(name)) << name;
  }
  EXPECT_EQ(dir.read("keep/r.csv.part-notes"), "not a leftover");
  struct stat st {};
  ASSERT_EQ(lstat((dir.path() + "/r.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(lines_of(dir.read("keep/r.csv")).size(), 13U);
  EXPECT_TRUE(dir.exists("r.csv.journal"));  // named after --out as given
  // A route bearing a temporary's name is an input, never removed.
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  for (const char *name : {"res.csv.part-4194305", ".res.csv.egmshield-part-4194305"}) {
    dir.write(name, "tower,study\nT1,t.toml\n");
    const egm_test::program_result k =
        egm_test::run_program(line_program, {name, "--out", "res.csv"}, dir.path());
    EXPECT_EQ(k.status, 0) << name << ": " << k.err;
    EXPECT_EQ(dir.read(name), "tower,study\nT1,t.toml\n") << name;
  }
}

// A route over a study whose tower is a geometry file: once the geometry
// file is edited, --resume computes the tower again and gives the figures
// of a fresh run.
TEST(Line, ResumeKeysEveryFileTheStudyReads) {
  const std::string geometry = egm_test::read_file(std::string(EGMSHIELD_SOURCE_DIR) +
                                                   "/examples/tower.txt");
  std::string edited = geometry;
  edited.replace(edited.find("75.7 75.7"), 9, "69.7 69.7");  // the shield wires lowered
  const auto write_route = [](const egm_test::temp_dir &d, const std::string &tower) {
    d.write("tower.txt", tower);
    d.write("geo.toml", "[tower]\ngeometry_file = \"tower.txt\"\n");
    d.write("route.csv", "tower,study\nT1,geo.toml\n");
  };
  const std::vector<std::string> args{"route.csv", "--out", "r.csv"};
  egm_test::temp_dir dir;
  write_route(dir, geometry);
  ASSERT_EQ(egm_test::run_program(line_program, args, dir.path()).status, 0);
  const std::string before = dir.read("r.csv");
  dir.write("tower.txt", edited);
  std::vector<std::string> resumed = args;
  resumed.push_back("--resume");
  const egm_test::program_result r = egm_test::run_program(line_program, resumed, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(egm_test::matches_or_silent(r.err, "was written for other inputs; not reused"));
  egm_test::temp_dir fresh;
  write_route(fresh, edited);
  ASSERT_EQ(egm_test::run_program(line_program, args, fresh.path()).status, 0);
  EXPECT_EQ(dir.read("r.csv"), fresh.read("r.csv"));
  EXPECT_NE(dir.read("r.csv"), before);
}

// A journal of the rule before a row without span_m took its study's span
// (then 1 m, its key formed without the span's source: the literal form
// below) is not reused for such a row: the results hold 300 m, not 1.
TEST(Line, JournalsOfTheFormerSpanAreNotReused) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv", "tower,study\nT1,t.toml\n");
  const std::vector<std::string> args{"route.csv", "--out", "r.csv"};
  ASSERT_EQ(egm_test::run_program(line_program, args, dir.path()).status, 0);
  const std::string fresh = dir.read("r.csv");
  std::vector<egm::route_tower> towers;
  std::string error;
  egm_test::in_directory(dir.path(), [&] { ASSERT_TRUE(egm::read_route("route.csv", towers, error)); });
  const egm::route_tower &t = towers.at(0);
  std::uint64_t files = 0;
  egm_test::in_directory(dir.path(), [&] { files = egm::files_key(egm::tower_files(t)); });
  const std::uint64_t size = t.study_path.size();
  std::uint64_t former = egm::fnv1a(&size, sizeof size);
  former = egm::fnv1a(t.study_path.data(), t.study_path.size(), former);
  former = egm::fnv1a(&t.overrides, sizeof t.overrides, former);
  former = egm::fnv1a(&files, sizeof files, former);
  const std::string line = lines_of(dir.read("r.csv.journal")).at(1);
  std::string body = line.substr(0, line.rfind('\t'));
  char key[24];
  std::snprintf(key, sizeof key, "%016" PRIx64, former);
  // The key, the slope and the flash density, then a span of 1 m.
  const std::size_t span = body.find('\t', body.find('\t', 17) + 1);
  body = std::string(key) + body.substr(16, span - 16) + "\t1" + body.substr(body.find('\t', span + 1));
  dir.write("r.csv.journal", std::string(egm::journal_header) + "\n" + with_checksum(body));
  std::vector<std::string> resumed = args;
  resumed.push_back("--resume");
  const egm_test::program_result r = egm_test::run_program(line_program, resumed, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(egm_test::matches_or_silent(r.err, "was written for other inputs; not reused")) << r.err;
  EXPECT_EQ(dir.read("r.csv"), fresh);
}

// A journal line that fails its checksum, or holds a figure no computation
// gives, is not reused (and a damaged one never stops the run); the final
// files are those of a fresh run. A journal from before checksums is not
// reused either, and says so; one copied through another system (CRLF, a
// byte order mark) is reused whole.
TEST(Line, DamagedJournalLinesAreNotReused) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  // Spans given, so that the journal's warnings are the run's only ones.
  dir.write("route.csv", "tower,study,slope_degrees,span_m\nT1,t.toml,0,300\nT2,t.toml,5,300\n");
  const std::vector<std::string> args{"route.csv", "--out", "r.csv"};
  ASSERT_EQ(egm_test::run_program(line_program, args, dir.path()).status, 0);
  const std::string fresh = dir.read("r.csv");
  const std::vector<std::string> journal = lines_of(dir.read("r.csv.journal"));
  ASSERT_EQ(journal.size(), 3U);
  ASSERT_EQ(journal[0], egm::journal_header);
  const std::string body = journal[1].substr(0, journal[1].rfind('\t'));
  const std::string sum = journal[1].substr(body.size());
  // The body with field k (0 the key, 10 the BFR, 11 the TFR, 13 the group
  // count, 16 the total SFR, 17 the first group's, 25 the case of the I_m
  // of all phases, a current) replaced.
  const auto with_field = [&](std::size_t k, const std::string &to) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = body.find('\t', at)) != std::string::npos; at = tab + 1) {
      fields.push_back(body.substr(at, tab - at));
    }
    fields.push_back(body.substr(at));
    fields.at(k) = to;
    std::string text = fields[0];
    for (std::size_t f = 1; f < fields.size(); ++f) {
      text += "\t" + fields[f];
    }
    return text;
  };
  ASSERT_EQ(with_field(25, "current"), body);  // the case of a current
  struct Case {
    const char *name;
    std::string journal;
    const char *err;
  };
  // One line: "1 damaged line".
  const std::string damaged = "journal \"r.csv.journal\": 1 damaged line \\(cut short, or changed "
                              "since written\\) not reused\n.*resuming: 1 of 2 computations";
  const Case cases[] = {
      {"the last line cut mid-number by a kill",
       journal[0] + "\n" + journal[2] + "\n" + body.substr(0, body.size() - 3), damaged.c_str()},
      {"a figure edited, the checksum left",
       journal[0] + "\n" + with_field(16, "-0x1p+10") + sum + "\n" + journal[2] + "\n",
       damaged.c_str()},
      {"a negative figure with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(16, "-0x1p+10")) + journal[2] + "\n",
       damaged.c_str()},
      {"a figure that is no number, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(16, "nan")) + journal[2] + "\n",
       damaged.c_str()},
      {"a group count beyond any line, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(13, "14757395258967641292")) + journal[2] + "\n",
       damaged.c_str()},
      {"an SFFOR above its SFR, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(19, "0x1p+100")) + journal[2] + "\n",
       damaged.c_str()},
      {"a group's SFFOR above its SFR, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(20, "0x1p+100")) + journal[2] + "\n",
       damaged.c_str()},
      {"a group name with a backslash no escape starts, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(14, "lo\\wer")) + journal[2] + "\n",
       damaged.c_str()},
      {"a BFR that does not add up to the TFR, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(10, "0x1p-2")) + journal[2] + "\n",
       damaged.c_str()},
      {"a BFR without a TFR, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(11, "nan")) + journal[2] + "\n",
       damaged.c_str()},
      {"a group's SFR above the total, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(17, "0x1p+100")) + journal[2] + "\n",
       damaged.c_str()},
      {"an I_m that is a current said shielded, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(25, "shielded")) + journal[2] + "\n",
       damaged.c_str()},
      {"a case that is no word of the journal, with a checksum of its own",
       journal[0] + "\n" + with_checksum(with_field(25, "exposed")) + journal[2] + "\n",
       damaged.c_str()},
      // A journal copied through another system is read as it was written.
      {"CRLF line endings",
       journal[0] + "\r\n" + journal[1] + "\r\n" + journal[2] + "\r\n",
       "^egmshield-line: warning: resuming: 2 of 2 computations from journal \"r.csv.journal\"\n$"},
      {"a byte order mark and CRLF line endings",
       "\xEF\xBB\xBF" + journal[0] + "\r\n" + journal[1] + "\r\n" + journal[2] + "\r\n",
       "^egmshield-line: warning: resuming: 2 of 2 computations from journal \"r.csv.journal\"\n$"},
      {"a journal from before the backflashover's figures",
       "egmshield-line journal 2\n" + journal[1] + "\n" + journal[2] + "\n",
       "^egmshield-line: warning: journal \"r.csv.journal\" is of an earlier version, without "
       "the backflashover's figures; not reused\n$"},
      {"a journal from before checksums",
       "egmshield-line journal 1\n" + journal[1] + "\n" + journal[2] + "\n",
       "^egmshield-line: warning: journal \"r.csv.journal\" is of an earlier version, without "
       "checksums; not reused\n$"},
  };
  std::vector<std::string> resumed = args;
  resumed.push_back("--resume");
  for (const Case &c : cases) {
    dir.write("r.csv.journal", c.journal);
    std::remove((dir.path() + "/r.csv").c_str());
    const egm_test::program_result r = egm_test::run_program(line_program, resumed, dir.path());
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.name << ": " << r.err;
    EXPECT_EQ(dir.read("r.csv"), fresh) << c.name;
  }
}

// Where an I_m is empty the outputs say why, resumed as in a fresh run.
// T1's study is the closed form of the route library's test of a phase
// still exposed at the grid's top (Love, h = 12, y = 10, a = 1 m, vertical
// strokes: I_m = 2.8767 kA, over a grid up to 2 kA): phase A (group side,
// and so all phases) above the grid, U straight under the wire, reached by
// no vertical stroke, shielded; T2 the shipped tangent tower, every I_m a
// current. A journal of version 3 (the span first, no cases) gives T2's
// computation and not T1's, whose empty I_m it cannot tell apart.
TEST(Line, CaseOfAnEmptyImThroughAResume) {
  egm_test::temp_dir dir;
  dir.write("s.toml", "[tower]\nconductors = [\n"
                      "  { name = \"S\", role = \"shield\", x = 0, y = 12 },\n"
                      "  { name = \"A\", role = \"phase\", group = \"side\", x = 1, y = 10 },\n"
                      "  { name = \"U\", role = \"phase\", group = \"low\", x = 0, y = 5 }]\n"
                      "[model]\nstriking_distance = \"love\"\nangles = \"vertical\"\nconstruction = \"exact\"\n"
                      "[currents]\nlowest_kA = 1\nstep_kA = 0.5\ncount = 3\n");
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv", "tower,study,span_m\nT1,s.toml,300\nT2,t.toml,300\n");
  const std::vector<std::string> args{"route.csv", "--out", "r.csv", "--json", "r.json"};
  const egm_test::program_result fresh = egm_test::run_program(line_program, args, dir.path());
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  const std::string csv = dir.read("r.csv"), json = dir.read("r.json");
  std::vector<egm::csv_record> rows;
  std::string error;
  ASSERT_TRUE(egm::parse_csv(csv, rows, error)) << error;
  ASSERT_EQ(rows.size(), 3U);
  const std::vector<std::string> &header = rows[0].fields, &t1 = rows[1].fields, &t2 = rows[2].fields;
  const auto cell = [&](const std::vector<std::string> &row, const std::string &name) {
    const auto at = std::find(header.begin(), header.end(), name);
    return at == header.end() ? std::string("no column ") + name : row.at(static_cast<std::size_t>(at - header.begin()));
  };
  EXPECT_EQ(cell(t1, "max_shielding_current_kA"), "");
  EXPECT_EQ(cell(t1, "max_shielding_current_case"), "above_grid");
  EXPECT_EQ(cell(t1, "max_shielding_current_case.side"), "above_grid");
  EXPECT_EQ(cell(t1, "max_shielding_current_case.low"), "shielded");
  EXPECT_EQ(cell(t1, "max_shielding_current_case.upper"), "");  // no such group
  EXPECT_EQ(cell(t2, "max_shielding_current_case"), "current");
  EXPECT_NE(cell(t2, "max_shielding_current_kA"), "");
  // Each case right after its I_m.
  EXPECT_EQ(header.at(static_cast<std::size_t>(
                std::find(header.begin(), header.end(), "max_shielding_current_kA.low") - header.begin()) + 1),
            "max_shielding_current_case.low");
  const nlohmann::json j = nlohmann::json::parse(json);
  EXPECT_EQ(j["towers"][0]["exposed_at_highest_current"]["total"], true);
  EXPECT_EQ(j["towers"][0]["shielded_on_grid"]["groups"]["low"], true);
  EXPECT_EQ(j["towers"][0]["shielded_on_grid"]["total"], false);
  EXPECT_EQ(j["towers"][1]["exposed_at_highest_current"]["total"], false);
  EXPECT_EQ(j["summary"]["max_shielding_current_case"], "above_grid");
  EXPECT_EQ(j["summary"]["coverage"]["max_shielding_current_kA"]["above_grid"], nlohmann::json({"T1"}));
  EXPECT_TRUE(std::regex_search(
      fresh.out, std::regex("\n  I_m, highest +[0-9.]+ kA or more \\(above the grid at T1\\)\n"
                            "    I_m over 1 of 2 towers \\(0.3 of 0.6 km\\); above the grid for T1 "
                            "\\(still exposed at its highest current: the highest I_m is a lower bound\\)\n")))
      << fresh.out;
  std::vector<std::string> resumed = args;
  resumed.push_back("--resume");
  const egm_test::program_result again = egm_test::run_program(line_program, resumed, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("resuming: 2 of 2 computations"), std::string::npos) << again.err;
  EXPECT_EQ(dir.read("r.csv"), csv);
  EXPECT_EQ(dir.read("r.json"), json);
  EXPECT_EQ(again.out, fresh.out);
  // The journal in the form of version 3: the span before the slope and
  // the flash density, the cases left out.
  const std::vector<std::string> journal = lines_of(dir.read("r.csv.journal"));
  ASSERT_EQ(journal.size(), 3U);
  std::string v3 = "egmshield-line journal 3\n";
  for (std::size_t k = 1; k < journal.size(); ++k) {
    std::vector<std::string> fields;
    const std::string body = journal[k].substr(0, journal[k].rfind('\t'));
    std::size_t at = 0;
    for (std::size_t tab; (tab = body.find('\t', at)) != std::string::npos; at = tab + 1) {
      fields.push_back(body.substr(at, tab - at));
    }
    fields.push_back(body.substr(at));
    const std::size_t groups = std::stoul(fields.at(13));
    const auto cases = fields.begin() + static_cast<std::ptrdiff_t>(14 + groups + 3 * (1 + groups));
    ASSERT_TRUE(*cases == "current" || *cases == "above_grid") << *cases;
    fields.erase(cases, cases + static_cast<std::ptrdiff_t>(1 + groups));
    std::rotate(fields.begin() + 1, fields.begin() + 3, fields.begin() + 4);
    std::string line = fields[0];
    for (std::size_t f = 1; f < fields.size(); ++f) {
      line += "\t" + fields[f];
    }
    v3 += with_checksum(line);
  }
  dir.write("r.csv.journal", v3);
  const egm_test::program_result old = egm_test::run_program(line_program, resumed, dir.path());
  ASSERT_EQ(old.status, 0) << old.err;
  EXPECT_NE(old.err.find("journal \"r.csv.journal\" is of an earlier version, without the I_m's case: "
                         "1 computation with an empty I_m (shielded, or above the grid) computed again"),
            std::string::npos)
      << old.err;
  EXPECT_NE(old.err.find("resuming: 1 of 2 computations"), std::string::npos) << old.err;
  EXPECT_EQ(dir.read("r.csv"), csv);
  EXPECT_EQ(dir.read("r.json"), json);
  EXPECT_EQ(old.out, fresh.out);
  // The journal anew in version 4: T2's line rewritten, T1's computed again
  // (after it).
  std::vector<std::string> now = lines_of(dir.read("r.csv.journal")), before = journal;
  std::sort(now.begin(), now.end());
  std::sort(before.begin(), before.end());
  EXPECT_EQ(now, before);
}

// --resume never rewrites the old journal in place: the new one is written
// beside it and renamed over it, so a kill at any moment leaves one of them
// whole (the old file, seen through a hard link, keeps every byte).
TEST(Line, OldJournalSurvivesUntilTheNewIsWhole) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv", "tower,study,slope_degrees\nT1,t.toml,0\nT2,t.toml,5\n");
  const std::vector<std::string> args{"route.csv", "--out", "r.csv", "--resume"};
  ASSERT_EQ(egm_test::run_program(line_program, args, dir.path()).status, 0);
  const std::string old = dir.read("r.csv.journal") +
                          with_checksum("0123456789abcdef\t0x1p+0\t0x0p+0\t0x1p+2\t0x1p+9\t0x0p+0"
                                        "\t0x0p+0\t0x0p+0\t0\t0x1p-4\t0x1p-4\t0x1p+2\t0x1p-5");
  dir.write("r.csv.journal", old);
  ASSERT_EQ(link((dir.path() + "/r.csv.journal").c_str(), (dir.path() + "/old.journal").c_str()),
            0);
  const egm_test::program_result r = egm_test::run_program(line_program, args, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(egm_test::matches_or_silent(r.err, "resuming: 2 of 2 computations"));
  EXPECT_EQ(dir.read("old.journal"), old);
  EXPECT_EQ(lines_of(dir.read("r.csv.journal")).size(), 3U);  // the stale line dropped
}

// Start the program on the slow route and, once its journal is started
// (the computations begin), send each signal after its pause (ms).
stopped signal_part_way(const egm_test::temp_dir &dir, const std::vector<std::string> &args,
                        const std::vector<std::pair<int, int>> &signals, std::string &err) {
  const std::string err_path = dir.path() + "/err.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = open("/dev/null", O_WRONLY);
    if (e < 0 || out < 0 || dup2(e, 2) < 0 || dup2(out, 1) < 0 || chdir(dir.path().c_str()) != 0) {
      _exit(126);
    }
    egm_test::exec_program(line_program, args);
  }
  stopped s;
  int status = 0;
  const auto ended = [&] { return waitpid(pid, &status, WNOHANG) == pid; };
  for (int tries = 0; tries < 6000 && !s.ended_first; ++tries) {
    s.ended_first = ended();
    if (dir.read("r.csv.journal").find('\n') != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto signalled = std::chrono::steady_clock::now();
  for (const auto &[sig, pause] : signals) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    s.ended_first = s.ended_first || ended();
    if (s.ended_first) {
      break;
    }
    signalled = std::chrono::steady_clock::now();
    kill(pid, sig);
  }
  if (!s.ended_first) {
    waitpid(pid, &status, 0);
    s.seconds_after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  }
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  err = dir.read("err.txt");
  return s;
}

// A route of two distinct towers, each `count` currents over 2 to 42 kA at
// 360 stroke angles: about a second per 400 currents on a thread.
void write_two_slow_towers(const egm_test::temp_dir &dir, int count) {
  std::string study = egm_test::read_file(examples + "tangent.toml");
  study.replace(study.find("angles = \"vertical\""), 19,
                "angles = { cos_power = 1, step_degrees = 0.5 }");
  study.replace(study.find("step_kA = 0.5"), 13, "step_kA = " + std::to_string(40.0 / count));
  study.replace(study.find("count = 80"), 10, "count = " + std::to_string(count));
  dir.write("t.toml", study);
  dir.write("route.csv", "tower,study,slope_degrees\nT0,t.toml,0\nT1,t.toml,5\n");
}

// Two towers on two threads, both under way when the signal comes. One
// Ctrl-C: no new computation starts, those under way finish and are kept in
// the journal. A second Ctrl-C, or SIGTERM, cancels those under way: the
// program stops at once (a generous bound: each tower takes far longer).
TEST(Line, InterruptKeepsWhatFinishesAndASecondStopCancels) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> signals;  // signal, pause before it (ms)
    int count;                                 // currents per tower
    const char *err;
    std::size_t journal_lines;  // the header and the computations kept
    double within;              // seconds from the last signal to the end
  };
  const Case cases[] = {
      {"one Ctrl-C: both under way finish, kept", {{SIGINT, 300}}, 2000,
       "interrupted: 2 of 2 computations done and kept in journal \"r.csv.journal\"", 3, 1e9},
      {"a second Ctrl-C cancels both", {{SIGINT, 300}, {SIGINT, 200}}, 40000,
       "interrupted: 0 of 2 computations done", 1, 5.0},
      {"SIGTERM cancels both", {{SIGTERM, 300}}, 40000, "interrupted: 0 of 2 computations done",
       1, 5.0},
  };
  const std::vector<std::string> args{"route.csv", "--out", "r.csv", "--threads", "2",
                                      "--quiet"};
  for (const Case &c : cases) {
    egm_test::temp_dir dir;
    stopped s;
    std::string err;
    for (int count = c.count; count <= 100000; count *= 4) {
      write_two_slow_towers(dir, count);
      std::remove((dir.path() + "/r.csv.journal").c_str());
      s = signal_part_way(dir, args, c.signals, err);
      if (!s.ended_first) {
        break;
      }
    }
    ASSERT_FALSE(s.ended_first) << c.name << ": the route always ended before the signal";
    EXPECT_EQ(s.status, 130) << c.name << ": " << err;
    EXPECT_TRUE(egm_test::matches_or_silent(err, c.err)) << c.name << ": " << err;
    EXPECT_EQ(lines_of(dir.read("r.csv.journal")).size(), c.journal_lines) << c.name;
    EXPECT_LT(s.seconds_after, c.within) << c.name;
    EXPECT_FALSE(dir.exists("r.csv")) << c.name;
  }
}

}  // namespace

namespace {

// Ids a spreadsheet saved in Latin-1 or would run as formulas, a name that
// would clear a terminal: the JSON is written and valid, the results hold
// text cells no spreadsheet runs and numbers as numbers, and nothing a
// terminal acts on reaches it.
TEST(Line, HostileIdsInEveryOutput) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv", "tower,study,slope_degrees\n"
                         "Tr\xE4ger,t.toml,-0.5\n"
                         "\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",t.toml,\n"
                         "+cmd|calc,t.toml,\n"
                         "@SUM(1+1),t.toml,\n"
                         "-x,t.toml,\n"
                         "X\x1B[2J\x07,t.toml,steep\x07\n");
  const egm_test::program_result r = egm_test::run_program(
      line_program, {dir.path() + "/route.csv", "--out", "r.csv", "--json", "r.json"}, dir.path());
  ASSERT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err.find_first_of(std::string("\x1B\x07\xE4\0", 4)), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find_first_of(std::string("\x1B\x07\xE4\0", 4)), std::string::npos) << r.out;
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.err, "tower \"X\\\\x1B\\[2J\\\\x07\": slope_degrees: \"steep\\\\x07\" is not a decimal number"));
  const nlohmann::json j = nlohmann::json::parse(dir.read("r.json"));
  ASSERT_EQ(j["towers"].size(), 6U);
  EXPECT_EQ(j["towers"][0]["tower"], "Tr\\xE4ger");
  EXPECT_EQ(j["towers"][1]["tower"], "=HYPERLINK(\"http://x\",\"y\")");
  std::vector<egm::csv_record> rows;
  std::string error;
  ASSERT_TRUE(egm::parse_csv(dir.read("r.csv"), rows, error)) << error;
  ASSERT_EQ(rows.size(), 7U);
  const char *const cells[] = {"Tr\xE4ger", "'=HYPERLINK(\"http://x\",\"y\")", "'+cmd|calc",
                               "'@SUM(1+1)", "'-x", "X\x1B[2J\x07"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[1 + i].fields[0], cells[i]) << i;
  }
  EXPECT_EQ(rows[0].fields[4], "slope_degrees");
  EXPECT_EQ(rows[1].fields[4], "-0.5");  // a number stays a number
}

// Every refused command line: a short message in the program's voice and
// status 1; --help still 0.
TEST(Line, RefusedOptions) {
  struct Case {
    std::vector<std::string> args;
    const char *err;
  };
  const Case cases[] = {
      {{"--target", "nan"}, "--target: \"nan\" is not a number from 0 to 1e6"},
      {{"--target", "inf"}, "--target: \"inf\" is not a number from 0 to 1e6"},
      {{"--target", "-1"}, "--target: \"-1\" is not a number from 0 to 1e6"},
      {{"--tfr-target", "-1"}, "--tfr-target: \"-1\" is not a number from 0 to 1e6"},
      {{"--tfr-target", "nan"}, "--tfr-target: \"nan\" is not a number from 0 to 1e6"},
      {{"--threads", "-1"}, "--threads: \"-1\" is not a whole number of threads, 0 or more"},
      {{"--threads", "abc"}, "--threads: \"abc\" is not a whole number of threads"},
      {{"--threads", "99999999999"}, "--threads: \"99999999999\" is not a whole number"},
      {{"--bogus"}, "option \"--bogus\" is no option or argument of this program"},
      {{"--bogus\x1B[2J"}, "option \"--bogus\\\\x1B\\[2J\" is no option"},
      {{"--threads"}, "--threads needs a value \\(--help lists the options\\)\n$"},
      {{"--target", "0x10"}, "--target: \"0x10\" is not a number from 0 to 1e6"},
      {{"--target", "1e-400"}, "--target: \"1e-400\" is too close to 0 to be read"},
      {{"--target", "1e400"}, "--target: \"1e400\" is not a number from 0 to 1e6"},
  };
  egm_test::temp_dir dir;
  for (const Case &c : cases) {
    std::vector<std::string> args{examples + "route.csv", "--out", "r.csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const egm_test::program_result r = egm_test::run_program(line_program, args, dir.path());
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_TRUE(egm_test::matches_or_silent(r.err, std::string("^egmshield-line: ") + c.err))
        << r.err;
    EXPECT_LT(r.err.size(), 200U) << r.err;
    EXPECT_FALSE(dir.exists("r.csv")) << c.err;
  }
  EXPECT_EQ(egm_test::run_program(line_program, {"--help"}, dir.path()).status, 0);
}

// Peak memory means nothing under the address sanitizer's own allocations.
#if !defined(__SANITIZE_ADDRESS__)
// A long route of one study: the JSON is written tower by tower, so that it
// adds next to nothing to the peak memory, and the peak grows by well under
// the size of a tower's text per tower.
TEST(Line, MemoryOfALongRouteWithJson) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  const auto peak = [&](int towers, bool json) {
    std::string route = "tower,study\n";
    for (int k = 0; k < towers; ++k) {
      route += "T" + std::to_string(k) + ",t.toml\n";
    }
    dir.write("route.csv", route);
    std::vector<std::string> args{"route.csv", "--out", "r.csv", "--quiet"};
    if (json) {
      args.insert(args.end(), {"--json", "r.json"});
    }
    const egm_test::program_result r = egm_test::run_program(line_program, args, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return static_cast<double>(r.peak_kib) * 1024.0;
  };
  const double small = peak(15000, true), large = peak(60000, true), plain = peak(60000, false);
  EXPECT_LT(large - plain, 16e6);
  // A tower's JSON alone is about 840 bytes.
  EXPECT_LT((large - small) / 45000.0, 1500.0);
}
#endif

// Group names holding a tab, a line break or a backslash read back from the
// journal exactly; an id of the byte E9 and one of the text \xE9 stay apart
// in the JSON and in the summary.
TEST(Line, HostileGroupNamesAndBackslashIds) {
  egm_test::temp_dir dir;
  std::string study = egm_test::read_file(examples + "tangent.toml");
  for (const auto &[from, to] : {std::pair<std::string, std::string>{"\"lower\"", "\"lo\\tw\\\\n\""},
                                 {"\"upper\"", "\"up\\nper\\r\""}}) {
    for (std::size_t at; (at = study.find(from)) != std::string::npos;) {
      study.replace(at, from.size(), to);
    }
  }
  dir.write("t.toml", study);
  dir.write("route.csv", "tower,study,slope_degrees\nT\xE9,t.toml,0\nT\\xE9,t.toml,5\n");
  const std::vector<std::string> args{"route.csv", "--out", "r.csv", "--json", "r.json",
                                      "--target", "0"};
  const egm_test::program_result fresh = egm_test::run_program(line_program, args, dir.path());
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_NE(fresh.out.find(": T\\xE9, T\\x5CxE9\n"), std::string::npos) << fresh.out;
  const nlohmann::json j = nlohmann::json::parse(dir.read("r.json"));
  EXPECT_EQ(j["towers"][0]["tower"], "T\\xE9");
  EXPECT_EQ(j["towers"][1]["tower"], "T\\x5CxE9");
  EXPECT_EQ(j["summary"]["towers_above_target"],
            (std::vector<std::string>{"T\\xE9", "T\\x5CxE9"}));
  EXPECT_EQ(j["towers"][0]["rates"]["groups"].size(), 2U);
  EXPECT_TRUE(j["towers"][0]["rates"]["groups"].contains("lo\tw\\n")) << j.dump();
  const std::string csv = dir.read("r.csv"), json = dir.read("r.json");
  std::vector<std::string> resumed = args;
  resumed.push_back("--resume");
  const egm_test::program_result r = egm_test::run_program(line_program, resumed, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(egm_test::matches_or_silent(r.err, "resuming: 2 of 2 computations")) << r.err;
  EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("r.csv"), csv);
  EXPECT_EQ(dir.read("r.json"), json);
}

// --help into a pipe whose reader has gone ends as --help does, not by
// SIGPIPE.
TEST(Line, HelpIntoAClosedPipe) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(
      "/bin/bash", {"-c", "set -o pipefail; { sleep 0.5; exec \"$0\" --help; } | true", line_program},
      dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace

namespace {

// Progress on a terminal, through the printer the report shares: the
// shipped route's twelve towers are twelve computations (no two share
// their overrides), the last line all twelve done; nothing with --quiet.
TEST(Line, ProgressOnATerminal) {
  EGM_SKIP_WITHOUT_TERMINAL();
  egm_test::temp_dir dir;
  const std::string route = examples + "route.csv";
  const std::regex last("\\rcomputations 12 of 12, [0-9]+\\.[0-9] s, about 0 s left +\r?\n");
  const egm_test::program_result shown =
      egm_test::run_on_terminal(line_program, {route, "--out", "r.csv"}, dir.path());
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(std::regex_search(shown.err, last)) << shown.err;
  const egm_test::program_result quiet =
      egm_test::run_on_terminal(line_program, {route, "--out", "r.csv", "--quiet"}, dir.path());
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, shown.out);
}


// The doubles of a tower's figures by the results' column names (as
// RESULTS.csv names them), from the figures computed in this process.
std::vector<std::pair<std::string, double>> columns_of(const egm::tower_figures &f) {
  std::vector<std::pair<std::string, double>> out;
  for (const egm::override_column &c : egm::override_columns) {
    out.emplace_back(c.name, f.*c.used);
  }
  const char *names[4] = {"sfr_per_100km_year", "sffor_per_100km_year", "max_shielding_current_kA",
                          "total_rate"};
  const std::vector<double> *all[4] = {&f.sfr, &f.sffor, &f.max_current, &f.rate};
  for (int v = 0; v < 4; ++v) {
    out.emplace_back(names[v], (*all[v])[0]);
    for (std::size_t g = 0; g < f.groups.size(); ++g) {
      out.emplace_back(v == 3 ? f.groups[g] + "_rate" : std::string(names[v]) + "." + f.groups[g],
                       (*all[v])[1 + g]);
    }
  }
  return out;
}

}  // namespace

// Every number RESULTS.csv, the JSON (the overrides as used and the
// figures of every tower) and the journal write reads back (strtod,
// nlohmann-json) to the bits of the figures computed here in process, written as the shortest text: Ng 2.8 is "2.8" (a cell of the
// route and the study's default alike), span 0.1 "0.1".
TEST(Line, EveryWrittenNumberReadsBackToItsBits) {
  egm_test::temp_dir dir;
  dir.write("tangent.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("dead-end.toml", egm_test::read_file(examples + "dead-end.toml"));
  dir.write("route.csv", egm_test::read_file(examples + "route.csv") +
                             "T13,tangent.toml,0.5,2.8,0.1,,,,\n");
  std::vector<egm::route_tower> towers;
  std::string error;
  ASSERT_TRUE(egm::read_route(dir.path() + "/route.csv", towers, error)) << error;
  const std::vector<egm::tower_figures> figures = egm::compute_route(towers, 0);
  const egm_test::program_result r = egm_test::run_program(
      line_program, {dir.path() + "/route.csv", "--out", "r.csv", "--json", "r.json"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<egm::csv_record> rows;
  ASSERT_TRUE(egm::parse_csv(dir.read("r.csv"), rows, error)) << error;
  ASSERT_EQ(rows.size(), towers.size() + 1);
  const std::vector<std::string> &header = rows[0].fields;
  const nlohmann::json j = nlohmann::json::parse(dir.read("r.json"));
  std::size_t checked = 0;
  for (std::size_t i = 0; i < towers.size(); ++i) {
    ASSERT_EQ(figures[i].status, "ok");
    const nlohmann::json &row = j["towers"][i];
    for (const auto &[name, value] : columns_of(figures[i])) {
      const std::size_t at =
          static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
      ASSERT_LT(at, header.size()) << name;
      const std::string &cell = rows[i + 1].fields[at];
      if (std::isnan(value)) {
        EXPECT_EQ(cell, "") << name;
        continue;
      }
      EXPECT_SAME_BITS(std::strtod(cell.c_str(), nullptr), value) << towers[i].id << " " << name;
      ++checked;
    }
    for (const egm::override_column &c : egm::override_columns) {
      const nlohmann::json &x = row[c.name];
      EXPECT_SAME_BITS(x.is_null() ? std::nan("") : x.get<double>(), figures[i].*c.used) << c.name;
    }
    const char *keys[4] = {"sfr_per_100km_year", "sffor_per_100km_year", "max_shielding_current_kA",
                           "rates"};
    const std::vector<double> *all[4] = {&figures[i].sfr, &figures[i].sffor,
                                         &figures[i].max_current, &figures[i].rate};
    for (int v = 0; v < 4; ++v) {
      const nlohmann::json &total = row[keys[v]]["total"];
      EXPECT_SAME_BITS(total.is_null() ? std::nan("") : total.get<double>(), (*all[v])[0]);
      for (std::size_t g = 0; g < figures[i].groups.size(); ++g) {
        const nlohmann::json &x = row[keys[v]]["groups"][figures[i].groups[g]];
        EXPECT_SAME_BITS(x.is_null() ? std::nan("") : x.get<double>(), (*all[v])[1 + g]);
      }
    }
  }
  EXPECT_GT(checked, 200U);
  const std::vector<std::string> &last = rows.back().fields;
  const auto cell = [&](const char *name) {
    return last[static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin())];
  };
  EXPECT_EQ(cell("ground_flash_density"), "2.8");
  EXPECT_EQ(cell("span_m"), "0.1");
  EXPECT_EQ(cell("slope_degrees"), "0.5");
  // The journal: its numbers decimal, and each line the figures of its
  // computation.
  const egm::route_computations c =
      egm::distinct_computations(towers, egm::files_of_route(towers));
  const std::vector<std::string> journal = lines_of(dir.read("r.csv.journal"));
  ASSERT_GT(journal.size(), 1U);
  for (std::size_t k = 1; k < journal.size(); ++k) {
    EXPECT_EQ(journal[k].find("0x"), std::string::npos) << journal[k];
    std::uint64_t key = 0;
    egm::tower_figures f;
    ASSERT_TRUE(egm::parse_journal_line(journal[k], key, f, egm::journal_version_written)) << journal[k];
    const auto same = std::find(c.key.begin(), c.key.end(), key);
    ASSERT_NE(same, c.key.end()) << journal[k];
    const egm::tower_figures &computed =
        figures[c.first[static_cast<std::size_t>(same - c.key.begin())]];
    const auto expected = columns_of(computed), got = columns_of(f);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t n = 0; n < got.size(); ++n) {
      EXPECT_SAME_BITS(got[n].second, expected[n].second) << got[n].first;
    }
    EXPECT_EQ(f.max_current_end, computed.max_current_end) << journal[k];
  }
}

// A journal line of an earlier run, its figures in %a, is still read: the
// same figures as the line written now, whose numbers keep every bit (the
// -0 of a slope typed "-0.0" too, which the other files show as 0).
TEST(Line, JournalLinesInHexadecimalAreStillRead) {
  egm::tower_figures f;
  f.groups = {"lower"};
  f.span_m = 0.1;
  f.slope_degrees = -0.0;
  f.ground_flash_density = 2.8;
  f.cfo_kV = std::nan("");
  f.sfr = {0.1 + 0.2, 0.1 + 0.2};
  f.sffor = {0.25, 0.25};
  f.max_current = {std::nan(""), std::nan("")};
  f.max_current_end = {egm::exposure_end::shielded_on_grid, egm::exposure_end::shielded_on_grid};
  f.rate = {1e-300, 1e-300};
  const std::string now = egm::journal_line(7, f);
  const std::string body = now.substr(0, now.size() - 18);  // the checksum and newline left out
  // The same line as written before, every number as %a: all fields but
  // the key (0), the group count (13), the group's name (14) and the I_m's
  // cases (21, 22).
  std::string old;
  std::size_t at = 0;
  for (std::size_t n = 0, tab = 0; at <= body.size(); ++n, at = tab + 1) {
    tab = std::min(body.find('\t', at), body.size());
    const std::string field = body.substr(at, tab - at);
    char hex[40];
    std::snprintf(hex, sizeof hex, "%a", std::strtod(field.c_str(), nullptr));
    old += (n > 0 ? "\t" : "") + (n == 0 || n == 13 || n == 14 || n == 21 || n == 22 ? field : std::string(hex));
  }
  std::uint64_t key = 0;
  egm::tower_figures g;
  const std::string line = with_checksum(old);
  ASSERT_TRUE(egm::parse_journal_line(line.substr(0, line.size() - 1), key, g, egm::journal_version_written))
      << old;
  EXPECT_EQ(key, 7U);
  EXPECT_EQ(g.max_current_end, f.max_current_end);
  const auto expected = columns_of(f), got = columns_of(g);
  for (std::size_t n = 0; n < got.size(); ++n) {
    EXPECT_SAME_BITS(got[n].second, expected[n].second) << got[n].first;
  }
  EXPECT_NE(old.find("0x1.6666666666666p+1"), std::string::npos) << old;  // 2.8
}

// json_text lays a JSON text out as nlohmann's dump(2) does (checked on a
// nested text of every kind of value), each double the shortest text that
// reads back: dump's own text, or one no longer (Grisu2's digits are not
// always the fewest, nor the nearest of the fewest, which to_chars gives),
// a negative zero shown as 0.0 where dump writes -0.0.
TEST(Line, JsonTextIsDumpsLayoutWithTheShortestNumbers) {
  const nlohmann::ordered_json j = {
      {"a", 2.8},
      {"b", {1, -2, 250.0, 1e-5, 1e15, 123456789012345.0, 1.5e17, -0.0}},
      {"c", {{"d", nullptr}, {"e", true}, {"f", "x\"y\n\xC3\xA9"}}},
      {"g", nlohmann::ordered_json::array()},
      {"h", nlohmann::ordered_json::object()},
      {"i", {{"j", {{"k", std::nan("")}}}}}};
  const std::string dumped = j.dump(2);
  const std::size_t negative_zero = dumped.find("-0.0");
  ASSERT_NE(negative_zero, std::string::npos) << dumped;
  EXPECT_EQ(egm::json_text(j), dumped.substr(0, negative_zero) + dumped.substr(negative_zero + 1));
  std::mt19937_64 random(7);
  for (int n = 0; n < 100000; ++n) {
    const double v = egm_test::double_of(random());
    if (!std::isfinite(v)) {
      continue;
    }
    const std::string mine = egm::json_text(nlohmann::ordered_json(v));
    const std::string dump = nlohmann::ordered_json(v).dump();
    EXPECT_SAME_BITS(std::strtod(mine.c_str(), nullptr), v);
    if (mine != dump) {
      EXPECT_LE(mine.size(), dump.size()) << mine << " against " << dump;
    }
  }
}

// A route where two towers of five have no insulation: the summary, the
// JSON and the plot give the SFFOR over the three that have it (the sum of
// their rows' rate * span, over their 800 m) and name the two; the shipped
// route, insulated throughout, shows no such note.
TEST(Line, SummaryOverTheTowersWithInsulation) {
  egm_test::temp_dir dir;
  const std::string tangent = egm_test::read_file(examples + "tangent.toml");
  dir.write("tangent.toml", tangent);
  dir.write("bare.toml", std::regex_replace(tangent, std::regex("cfo_kV = 650.0|# The backflashover[\\s\\S]*"), ""));
  dir.write("route.csv",
            "tower,study,span_m\nT01,bare.toml,300\nT02,tangent.toml,300\nT03,bare.toml,250\n"
            "T04,tangent.toml,300\nT05,tangent.toml,200\n");
  const egm_test::program_result r = egm_test::run_program(
      line_program, {"route.csv", "--out", "r.csv", "--json", "r.json", "--plot", "r.png"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(egm_test::matches_or_silent(r.out, "flashovers per year +[0-9.e-]+ \\(over 3 of 5 towers\\)"))
      << r.out;
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.out, "SFFOR over 3 of 5 towers \\(0.8 of 1.35 km\\); no insulation given for T01, T03"))
      << r.out;
  EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
  const nlohmann::json j = nlohmann::json::parse(dir.read("r.json"));
  double flashovers = 0.0;
  for (const nlohmann::json &t : j["towers"]) {
    if (!t["sffor_per_100km_year"]["total"].is_null()) {
      flashovers += t["sffor_per_100km_year"]["total"].get<double>() * t["span_m"].get<double>() / 1e5;
    }
  }
  const nlohmann::json &s = j["summary"];
  EXPECT_SAME_BITS(s["flashovers_per_year"].get<double>(), flashovers);
  EXPECT_SAME_BITS(s["sffor_per_100km_year"].get<double>(), flashovers * 1e5 / 800.0);
  const nlohmann::json &c = s["coverage"]["sffor_per_100km_year"];
  EXPECT_EQ(c["towers"], 3);
  EXPECT_EQ(c["length_m"], 800.0);
  EXPECT_EQ(c["reason"], "no insulation given");
  EXPECT_EQ(c["lacking"], nlohmann::json({"T01", "T03"}));
  EXPECT_EQ(s["coverage"]["sfr_per_100km_year"]["lacking"], nlohmann::json::array());
  // The plot: T01's SFFOR bar (x from 188 to 274 pixels: the first of five
  // towers over 1080 pixels from x = 80, bars 0.4 of a tower's width)
  // hatched in grey up to its SFR in the shielding panel (y from 64 to
  // 263, above the flashovers' panel), not left empty as a zero would be.
  cairo_surface_t *png = cairo_image_surface_create_from_png((dir.path() + "/r.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const unsigned char *pixels = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  int grey = 0;
  for (int y = 70; y < 261; ++y) {
    const unsigned char *p = pixels + y * stride + 231 * 4;  // B, G, R, A
    grey += p[0] < 200 && p[0] == p[1] && p[1] == p[2] ? 1 : 0;
  }
  EXPECT_GT(grey, 20);
  // Without [backflash] T01 has no TFR either: hatched, not left empty, in
  // the lower quarter of the flashovers' panel (y from 441 to 490).
  int grey_below = 0;
  for (int y = 445; y < 488; ++y) {
    const unsigned char *p = pixels + y * stride + 231 * 4;
    grey_below += p[0] < 200 && p[0] == p[1] && p[1] == p[2] ? 1 : 0;
  }
  EXPECT_GT(grey_below, 5);
  cairo_surface_destroy(png);
  const egm_test::program_result shipped =
      egm_test::run_program(line_program, {examples + "route.csv", "--out", "r.csv"}, dir.path());
  ASSERT_EQ(shipped.status, 0) << shipped.err;
  EXPECT_EQ(shipped.out.find(" over "), std::string::npos) << shipped.out;
  // No tower insulated: no SFFOR, the first 20 ids and how many more; no
  // span in the rows or the study: 25 towers of the default 300 m, 7.5 km.
  std::string bare = "tower,study\n";
  for (int k = 1; k <= 25; ++k) {
    bare += "B" + std::to_string(k) + ",bare.toml\n";
  }
  dir.write("bare.csv", bare);
  const egm_test::program_result none = egm_test::run_program(
      line_program, {"bare.csv", "--out", "b.csv", "--json", "b.json"}, dir.path());
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_TRUE(egm_test::matches_or_silent(none.out, "SFFOR, span-weighted +none per 100 km"))
      << none.out;
  EXPECT_TRUE(egm_test::matches_or_silent(
      none.out, "SFFOR over 0 of 25 towers \\(0 of 7.5 km\\); no insulation given for B1, B2, "
                "B3, .*, B20 and 5 more\n"))
      << none.out;
  const nlohmann::json b = nlohmann::json::parse(dir.read("b.json"));
  EXPECT_TRUE(b["summary"]["sffor_per_100km_year"].is_null());
  EXPECT_TRUE(b["summary"]["flashovers_per_year"].is_null());
  EXPECT_EQ(b["summary"]["coverage"]["sffor_per_100km_year"]["lacking"].size(), 25U);
}

// The GeoJSON of the shipped route checked against RFC 7946's structure: a
// FeatureCollection of Features, each with a geometry (an object, or null)
// and properties; positions [longitude, latitude] within range; the route
// a LineString of two or more positions through the towers in order; no
// "crs" member (removed by the RFC). Each tower's Point is its route cells'
// coordinates to the bit and its properties RESULTS.csv's row (text equal,
// numbers to the bit, an empty cell null). A tower of the route given no
// coordinates has a null geometry and is left out of the line.
TEST(Line, GeoJsonFollowsRfc7946AndHoldsTheResults) {
  egm_test::temp_dir dir;
  dir.write("tangent.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("dead-end.toml", egm_test::read_file(examples + "dead-end.toml"));
  dir.write("route.csv", egm_test::read_file(examples + "route.csv") +
                             "T13,tangent.toml,0,,100,,,,,,,,\n");
  const egm_test::program_result r = egm_test::run_program(
      line_program,
      {"route.csv", "--out", "r.csv", "--geojson", "r.geojson", "--map", "m.png", "--json", "r.json"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("m.png"));
  std::vector<egm::csv_record> route, results;
  std::string error;
  ASSERT_TRUE(egm::parse_csv(dir.read("route.csv"), route, error)) << error;
  ASSERT_TRUE(egm::parse_csv(dir.read("r.csv"), results, error)) << error;
  const std::vector<std::string> &columns = results[0].fields;
  const auto at = [](const std::vector<std::string> &header, const char *name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const nlohmann::json g = nlohmann::json::parse(dir.read("r.geojson"));
  ASSERT_TRUE(g.is_object());
  EXPECT_EQ(g["type"], "FeatureCollection");
  EXPECT_FALSE(g.contains("crs"));
  ASSERT_TRUE(g["features"].is_array());
  const auto position_in_range = [](const nlohmann::json &p) {
    return p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number() &&
           std::fabs(p[0].get<double>()) <= 180.0 && std::fabs(p[1].get<double>()) <= 90.0;
  };
  for (const nlohmann::json &f : g["features"]) {
    ASSERT_TRUE(f.is_object());
    EXPECT_EQ(f["type"], "Feature");
    ASSERT_TRUE(f.contains("geometry") && f.contains("properties"));
    EXPECT_TRUE(f["properties"].is_object());
    if (f["geometry"].is_null()) {
      continue;
    }
    const nlohmann::json &geometry = f["geometry"];
    if (geometry["type"] == "Point") {
      EXPECT_TRUE(position_in_range(geometry["coordinates"])) << geometry;
    } else {
      ASSERT_EQ(geometry["type"], "LineString");
      ASSERT_GE(geometry["coordinates"].size(), 2U);
      for (const nlohmann::json &p : geometry["coordinates"]) {
        EXPECT_TRUE(position_in_range(p)) << p;
      }
    }
  }
  // The route first, through the twelve placed towers; then one Point per
  // tower in route order.
  ASSERT_EQ(g["features"].size(), route.size());
  const nlohmann::json &line = g["features"][0]["geometry"]["coordinates"];
  ASSERT_EQ(line.size(), 12U);
  const std::size_t lon = at(route[0].fields, "longitude"), lat = at(route[0].fields, "latitude");
  for (std::size_t i = 1; i < route.size(); ++i) {
    const nlohmann::json &point = g["features"][i];
    const std::vector<std::string> &cells = route[i].fields;
    if (cells[lon].empty()) {
      EXPECT_TRUE(point["geometry"].is_null()) << cells[0];
    } else {
      for (std::size_t k = 0; k < 2; ++k) {
        const double expected = std::strtod(cells[k == 0 ? lon : lat].c_str(), nullptr);
        EXPECT_SAME_BITS(point["geometry"]["coordinates"][k].get<double>(), expected);
        EXPECT_SAME_BITS(line[i - 1][k].get<double>(), expected);
      }
    }
    const nlohmann::json &properties = point["properties"];
    EXPECT_EQ(properties["feature"], "tower");
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string &cell = results[i].fields[c];
      const nlohmann::json &p = properties[columns[c]];
      if (p.is_string()) {
        EXPECT_EQ(p.get<std::string>(), cell) << columns[c];
      } else if (p.is_null()) {
        EXPECT_EQ(cell, "") << columns[c];
      } else {
        EXPECT_SAME_BITS(p.get<double>(), std::strtod(cell.c_str(), nullptr)) << columns[c];
      }
    }
    EXPECT_EQ(properties["above_target"],
              std::strtod(results[i].fields[at(columns, "sffor_per_100km_year")].c_str(), nullptr) > 0.05);
    EXPECT_EQ(properties["above_tfr_target"],
              std::strtod(results[i].fields[at(columns, "tfr_per_100km_year")].c_str(), nullptr) > 1.0);
    EXPECT_EQ(point["id"], cells[0]);
  }
  // The line's figures and targets are the summary's (the JSON's, whose
  // figures the shipped route's test works from the rows).
  const nlohmann::json summary = nlohmann::json::parse(dir.read("r.json"))["summary"];
  const nlohmann::json &properties = g["features"][0]["properties"];
  EXPECT_EQ(properties["feature"], "route");
  EXPECT_FALSE(g["features"][0].contains("id"));
  for (const char *key : {"line_length_m", "sfr_per_100km_year", "sffor_per_100km_year",
                          "max_shielding_current_kA", "bfr_per_100km_year", "tfr_per_100km_year",
                          "sffor_target_per_100km_year", "tfr_target_per_100km_year"}) {
    ASSERT_TRUE(properties[key].is_number()) << key;
    EXPECT_SAME_BITS(properties[key].get<double>(), summary[key].get<double>()) << key;
  }
}

// A route across the antimeridian is cut there into a MultiLineString
// (RFC 7946 section 3.1.9), the crossing's latitude by hand: 179.99 to
// -179.99 is 0.02 east, so 180 is halfway and the latitude 10.01. A route
// whose coordinate columns are all empty is said to place no tower.
TEST(Line, GeoJsonAcrossTheAntimeridianAndWithNoTowerPlaced) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv", "tower,study,span_m,longitude,latitude\nA,t.toml,300,179.99,10\n"
                         "B,t.toml,300,-179.99,10.02\nC,t.toml,300,-179.97,10.04\n");
  const egm_test::program_result r = egm_test::run_program(
      line_program, {"route.csv", "--out", "r.csv", "--geojson", "r.geojson", "--map", "m.png"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const nlohmann::json line = nlohmann::json::parse(dir.read("r.geojson"))["features"][0]["geometry"];
  ASSERT_EQ(line["type"], "MultiLineString");
  const std::vector<std::vector<std::pair<double, double>>> parts = {
      {{179.99, 10.0}, {180.0, 10.01}}, {{-180.0, 10.01}, {-179.99, 10.02}, {-179.97, 10.04}}};
  ASSERT_EQ(line["coordinates"].size(), parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    ASSERT_EQ(line["coordinates"][p].size(), parts[p].size()) << p;
    for (std::size_t k = 0; k < parts[p].size(); ++k) {
      EXPECT_NEAR(line["coordinates"][p][k][0].get<double>(), parts[p][k].first, 1e-9) << p << k;
      EXPECT_NEAR(line["coordinates"][p][k][1].get<double>(), parts[p][k].second, 1e-9) << p << k;
    }
  }
  dir.write("empty.csv", "tower,study,longitude,latitude\nA,t.toml,,\nB,t.toml,,\n");
  const egm_test::program_result e = egm_test::run_program(
      line_program, {"empty.csv", "--out", "e.csv", "--geojson", "e.geojson"}, dir.path());
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_TRUE(egm_test::matches_or_silent(
      e.err, "^egmshield-line: warning: route file \"empty.csv\": no tower has coordinates \\(its "
             "longitude and latitude columns are empty\\): the GeoJSON's geometries are null\n"))
      << e.err;
  const nlohmann::json empty = nlohmann::json::parse(dir.read("e.geojson"));
  for (const nlohmann::json &f : empty["features"]) {
    EXPECT_TRUE(f["geometry"].is_null());
  }
}

// Coordinates the route cannot take: each its row's error, the other rows
// computed; without the columns --geojson and --map are refused before any
// work, naming the columns; one of the two columns alone is the route's
// error.
TEST(Line, CoordinatesAndTheirRefusals) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  const struct {
    const char *cells, *status;
  } rows[] = {{"7.5,91", "latitude: 91 is outside \\[-90, 90\\] \\(WGS84 degrees\\)"},
              {"-180.5,0", "longitude: -180.5 is outside \\[-180, 180\\]"},
              {"7.5,", "longitude given without latitude"},
              {",45", "latitude given without longitude"},
              {"nan,45", "longitude: \"nan\" is not a finite number"},
              {"7.5,inf", "latitude: \"inf\" is not a finite number"},
              {"180,-90", "^ok$"}};
  std::string route = "tower,study,longitude,latitude\n";
  for (std::size_t k = 0; k < sizeof rows / sizeof rows[0]; ++k) {
    route += "T" + std::to_string(k) + ",t.toml," + rows[k].cells + "\n";
  }
  dir.write("route.csv", route);
  const egm_test::program_result r =
      egm_test::run_program(line_program, {"route.csv", "--out", "r.csv", "--geojson", "r.geojson"},
                            dir.path());
  EXPECT_EQ(r.status, 2) << r.err;
  std::vector<egm::csv_record> results;
  std::string error;
  ASSERT_TRUE(egm::parse_csv(dir.read("r.csv"), results, error)) << error;
  for (std::size_t k = 0; k < sizeof rows / sizeof rows[0]; ++k) {
    EXPECT_TRUE(std::regex_search(results[k + 1].fields[1], std::regex(rows[k].status)))
        << results[k + 1].fields[1];
  }
  // A row whose coordinates fail has none; one placed tower makes no line:
  // the route's feature is there, its geometry null.
  const nlohmann::json g = nlohmann::json::parse(dir.read("r.geojson"));
  ASSERT_EQ(g["features"].size(), 8U);
  EXPECT_EQ(g["features"][0]["properties"]["feature"], "route");
  EXPECT_TRUE(g["features"][0]["geometry"].is_null());
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(g["features"][k + 1]["geometry"].is_null(), k != 6) << k;
  }
  EXPECT_EQ(g["features"][7]["geometry"]["coordinates"], nlohmann::json({180.0, -90.0}));
  dir.write("plain.csv", "tower,study\nT1,t.toml\n");
  for (const char *option : {"--geojson", "--map"}) {
    const std::string file = std::string(option) == "--map" ? "m.png" : "p.geojson";
    const egm_test::program_result p =
        egm_test::run_program(line_program, {"plain.csv", "--out", "p.csv", option, file}, dir.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(egm_test::matches_or_silent(
        p.err, std::string("^egmshield-line: ") + option +
                   " needs the towers' coordinates: route file \"plain.csv\" has no columns "
                   "longitude and latitude \\(WGS84 degrees\\); nothing is computed or written\n$"))
        << p.err;
    EXPECT_FALSE(dir.exists("p.csv"));
    EXPECT_FALSE(dir.exists(file));
  }
  dir.write("half.csv", "tower,study,latitude\nT1,t.toml,45\n");
  const egm_test::program_result h =
      egm_test::run_program(line_program, {"half.csv", "--out", "h.csv"}, dir.path());
  EXPECT_EQ(h.status, 1);
  EXPECT_TRUE(egm_test::matches_or_silent(
      h.err, "line 1: the column latitude needs the column longitude beside it"))
      << h.err;
}

// Towers whose row and study give no span stand for 300 m, said once for
// the route, naming them; the results hold the span used, the line's
// length their sum (300 + 250 + 300 m by hand).
TEST(Line, DefaultSpanSaidOncePerRoute) {
  egm_test::temp_dir dir;
  dir.write("t.toml", egm_test::read_file(examples + "tangent.toml"));
  dir.write("route.csv", "tower,study,span_m\nT1,t.toml,\nT2,t.toml,250\nT3,t.toml,\n");
  const egm_test::program_result r = egm_test::run_program(
      line_program, {"route.csv", "--out", "r.csv", "--json", "r.json"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "egmshield-line: warning: route file \"route.csv\": towers T1, T3 give no "
                   "span_m and their studies no [site] span_m: each stands for 300 m of the line "
                   "(the results' span_m)\n");
  std::vector<egm::csv_record> results;
  std::string error;
  ASSERT_TRUE(egm::parse_csv(dir.read("r.csv"), results, error)) << error;
  const auto column = std::find(results[0].fields.begin(), results[0].fields.end(), "span_m") -
                      results[0].fields.begin();
  const char *const used[] = {"300", "250", "300"};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(results[k + 1].fields.at(static_cast<std::size_t>(column)), used[k]) << k;
  }
  EXPECT_EQ(nlohmann::json::parse(dir.read("r.json"))["summary"]["line_length_m"], 850.0);
}

// The map of three towers on one parallel (equator, so that a degree east
// is as long as one north): the west tower above the target red, the
// east one below it green, the middle one without insulation neither.
// Where they stand, by hand: the map spans 870 x 620 pixels centred at
// (525, 380); the towers' 0.02 degrees east padded by 8% on each side fill
// its width, so the two ends stand 375 pixels either side of the centre
// (870 / 1.16 / 2), the middle one at the centre.
TEST(Line, MapColoursEachTowerByItsSffor) {
  egm_test::temp_dir dir;
  const std::string tangent = egm_test::read_file(examples + "tangent.toml");
  dir.write("tangent.toml", tangent);
  dir.write("dead-end.toml", egm_test::read_file(examples + "dead-end.toml"));
  dir.write("bare.toml", std::regex_replace(tangent, std::regex("cfo_kV = 650.0|# The backflashover[\\s\\S]*"), ""));
  dir.write("route.csv", "tower,study,longitude,latitude\nW,tangent.toml,10.00,0\n"
                         "M,bare.toml,10.01,0\nE,dead-end.toml,10.02,0\n");
  const egm_test::program_result r =
      egm_test::run_program(line_program, {"route.csv", "--out", "r.csv", "--map", "m.png"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  cairo_surface_t *png = cairo_image_surface_create_from_png((dir.path() + "/m.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const unsigned char *pixels = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  const auto pixel = [&](int x, int y) { return pixels + y * stride + x * 4; };  // B, G, R, A
  const unsigned char *west = pixel(150, 380), *east = pixel(900, 380), *middle = pixel(526, 380);
  EXPECT_GT(west[2], 150);  // red
  EXPECT_LT(west[1], 80);
  EXPECT_GT(east[1], 80);  // green
  EXPECT_LT(east[2], 80);
  EXPECT_EQ(middle[0], middle[1]);  // grey or white: no colour
  EXPECT_EQ(middle[1], middle[2]);
  cairo_surface_destroy(png);
  // By TFR against a TFR target of 1000: W, red by its SFFOR, is green;
  // M, without [backflash], has no TFR. Both pictures take --width and
  // --height: the map's frame then spans 450 x 220 pixels centred at
  // (315, 180), W 0.02 / 1.16 / 2 of its width (about 194 px) left of it.
  const egm_test::program_result t = egm_test::run_program(
      line_program,
      {"route.csv", "--out", "t.csv", "--map", "t.png", "--map-figure", "tfr", "--tfr-target",
       "1000", "--plot", "p.png", "--width", "580", "--height", "400"},
      dir.path());
  ASSERT_EQ(t.status, 0) << t.err;
  for (const char *file : {"t.png", "p.png"}) {
    cairo_surface_t *picture = cairo_image_surface_create_from_png((dir.path() + "/" + file).c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS) << file;
    EXPECT_EQ(cairo_image_surface_get_width(picture), 580) << file;
    EXPECT_EQ(cairo_image_surface_get_height(picture), 400) << file;
    if (std::string(file) == "t.png") {
      const unsigned char *data = cairo_image_surface_get_data(picture);
      const unsigned char *w = data + 180 * cairo_image_surface_get_stride(picture) + 121 * 4;
      const unsigned char *m = data + 180 * cairo_image_surface_get_stride(picture) + 316 * 4;
      EXPECT_GT(w[1], 80) << "W green";
      EXPECT_LT(w[2], 80);
      EXPECT_EQ(m[0], m[1]);
      EXPECT_EQ(m[1], m[2]);
    }
    cairo_surface_destroy(picture);
  }
  // --map-figure names what the map colours: without --map it is refused.
  const egm_test::program_result alone = egm_test::run_program(
      line_program, {"route.csv", "--out", "a.csv", "--map-figure", "tfr"}, dir.path());
  EXPECT_NE(alone.status, 0);
  EXPECT_FALSE(dir.exists("a.csv"));
}

namespace {

// "-" puts one output on standard output, which then holds it alone (no
// summary), byte for byte the file the same option writes; with the
// results there no journal is kept, so --resume is refused. A character
// device is written, never replaced, and keeps no journal beside it
// (/dev/null.journal): /dev/null takes the results, the summary printed as
// with a file; /dev/full fails the write, status 1. Two outputs on "-" are
// refused before any work. The expected bytes are those of the files a run
// writes naming files.
TEST(Line, StandardOutputAndDevices) {
  egm_test::temp_dir dir;
  dir.make_dir("tmp");
  const std::string route = examples + "route.csv";
  const egm_test::program_result files =
      egm_test::run_program(line_program, {route, "--out", "r.csv", "--json", "r.json",
                                           "--quiet"}, dir.path());
  ASSERT_EQ(files.status, 0) << files.err;
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string out;  // standard output expected
    const char *err;  // pattern of standard error
  };
  const Case cases[] = {
      {"results on standard output", {route, "--out", "-"}, 0, dir.read("r.csv"), "^$"},
      {"JSON on standard output", {route, "--out", "x.csv", "--json", "-"}, 0,
       dir.read("r.json"), "^$"},
      {"results to /dev/null, the summary printed", {route, "--out", "/dev/null"}, 0, files.out,
       "^$"},
      {"results to /dev/full", {route, "--out", "/dev/full"}, 1, files.out,
       "^egmshield-line: cannot write results file \"/dev/full\": No space left on device\n"},
      {"resuming without a journal", {route, "--out", "-", "--resume"}, 1, "",
       "^egmshield-line: --resume reuses the journal beside the results file, and --out \"-\" "
       "keeps none \\(standard output or a device\\); nothing is computed or written\n$"},
      {"two outputs on standard output", {route, "--out", "-", "--json", "-"}, 1, "",
       "^egmshield-line: results file - and JSON file - both ask for standard output"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--quiet");
    const egm_test::program_result r = egm_test::run_program(line_program, args, dir.path(), "",
                                                             {{"TMPDIR", dir.path() + "/tmp"}});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.name << ": " << r.err;
    EXPECT_FALSE(dir.exists("-.journal")) << c.name;
    EXPECT_EQ(egm_test::run_program("/bin/ls", {"-A", "tmp"}, dir.path()).out, "") << c.name;
  }
  EXPECT_TRUE(dir.exists("x.csv.journal"));  // a results file keeps its journal
  struct stat st {};
  EXPECT_NE(stat("/dev/null.journal", &st), 0);
  EXPECT_NE(stat("/dev/full.journal", &st), 0);
}

}  // namespace
