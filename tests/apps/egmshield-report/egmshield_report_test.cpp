// egmshield-report, run as a child process: its tables against the
// analysis to the bit, its pictures by their pixels and their XML, its
// options by their messages.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <expat.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fourteen_conductor/EGM_double_x.h"
#include "fourteen_conductor/sweep_lines.h"
#include "report/json_text.h"
#include "pictures/draw_diagram.h"
#include "io/load_inputs.h"
#include "io/study_file.h"
#include "geometry/constants.h"
#include "report/study_report.h"
#include "study/backflash_study.h"
#include "io/csv.h"
#include "pictures/picture.h"
#include "tests/support/bits.h"
#include "tests/support/run_program.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string report = EGMSHIELD_REPORT_EXE;

struct rates {
  double g1, g2, g3, total;
};

rates analysis_rates(const egm::run_inputs &in) {
  const egm::parameter_set &p = in.parameters;
  rates r{};
  egm::EGM_double_x(p[0], p[1], p[2], p[3], in.xy, p[4], p[5], r.g1, r.g2, r.g3, r.total);
  return r;
}

// A tower other than the built-in one, so that nothing is taken for granted.
const char *const other_parameters = "2.8 12 3 1.5 28 2.6";
const char *const other_geometry =
    "-5 5 -6 -8 -6 6 8 6 -9 -7 -9 9 7 9 70 70 64 56 48 64 56 48 40 33 26 40 33 26";

egm::run_inputs other_inputs() {
  egm::run_inputs in = egm::default_inputs();
  in.parameters = {2.8, 12, 3, 1.5, 28, 2.6};
  const double xy[28] = {-5, 5,  -6, -8, -6, 6,  8,  6,  -9, -7, -9, 9,  7,  9,
                         70, 70, 64, 56, 48, 64, 56, 48, 40, 33, 26, 40, 33, 26};
  for (std::size_t k = 0; k < 28; ++k) {
    in.xy[k] = xy[k];
  }
  return in;
}

TEST(Report, JsonRatesAreTheAnalysisRatesToTheBit) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    egm::run_inputs inputs;
  };
  egm_test::temp_dir dir;
  dir.write("p.txt", other_parameters);
  dir.write("g.txt", other_geometry);
  const Case cases[] = {
      {"built-in", {"--json", "r.json"}, egm::default_inputs()},
      {"files named directly", {"--geometry", "g.txt", "--params", "p.txt", "--json", "r.json"},
       other_inputs()},
  };
  for (const Case &c : cases) {
    const egm_test::program_result r = egm_test::run_program(report, c.args, dir.path());
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const nlohmann::json j = nlohmann::json::parse(dir.read("r.json"));
    const rates expected = analysis_rates(c.inputs);
    EXPECT_SAME_BITS(j["rates"]["group1_rate"].get<double>(), expected.g1) << c.name;
    EXPECT_SAME_BITS(j["rates"]["group2_rate"].get<double>(), expected.g2) << c.name;
    EXPECT_SAME_BITS(j["rates"]["group3_rate"].get<double>(), expected.g3) << c.name;
    EXPECT_SAME_BITS(j["rates"]["total_rate"].get<double>(), expected.total) << c.name;

    // The per-current shares, weighted and summed in current order, give
    // the same rates through the last step of the analysis.
    double w_total = 0.0, w1 = 0.0, w2 = 0.0, w3 = 0.0;
    for (const auto &row : j["currents"]) {
      const double weight = row["current_weight"].get<double>();
      w_total += row["share_all_phases"].get<double>() * weight;
      w1 += row["share_group1"].get<double>() * weight;
      w2 += row["share_group2"].get<double>() * weight;
      w3 += row["share_group3"].get<double>() * weight;
    }
    const egm::parameter_set &p = c.inputs.parameters;
    EXPECT_EQ(j["currents"].size(), 101U) << c.name;
    EXPECT_SAME_BITS(egm::egm_rate(w_total, p[0], p[3], p[1], c.inputs.xy), expected.total);
    EXPECT_SAME_BITS(egm::egm_rate(w1, p[0], p[3], p[1], c.inputs.xy), expected.g1);
    EXPECT_SAME_BITS(egm::egm_rate(w2, p[0], p[3], p[1], c.inputs.xy), expected.g2);
    EXPECT_SAME_BITS(egm::egm_rate(w3, p[0], p[3], p[1], c.inputs.xy), expected.g3);
    EXPECT_EQ(j["parameters"]["median_current_kA"].get<double>(), p[4]) << c.name;
    EXPECT_EQ(j["tower"][13]["height_m"].get<double>(), c.inputs.xy[27]) << c.name;
  }
}

TEST(Report, TextAndCsv) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(report, {"--csv", "t.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The four rates, each on its own line of the rate table, as egmshield
  // would print them.
  for (const char *line : {"group1_rate +0\\.684662 +phase group 1",
                           "group2_rate +1\\.339420 +phase group 2",
                           "group3_rate +0\\.057923 +phase group 3",
                           "total_rate +2\\.082005 +all phase conductors"}) {
    EXPECT_TRUE(std::regex_search(r.out, std::regex(line))) << line << "\n" << r.out;
  }
  EXPECT_TRUE(std::regex_search(r.out, std::regex("31 +93\\.193388 +93\\.271798 +0\\.550000 +51\\.299489")))
      << r.out;
  const std::string csv = dir.read("t.csv");
  EXPECT_EQ(csv.rfind("current_kA,current_weight,share_all_phases,share_group1,share_group2,"
                      "share_group3\n5,",
                      0),
            0U);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 102);
}

// The PNG: requested size, not blank, and the shield-wire colour where
// conductor 1 is drawn.
TEST(Report, DiagramPng) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(
      report, {"--diagram", "d.png", "--current", "31", "--angle", "60", "--width", "900",
               "--height", "640"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  cairo_surface_t *png = cairo_image_surface_create_from_png((dir.path() + "/d.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 900);
  EXPECT_EQ(cairo_image_surface_get_height(png), 640);
  cairo_surface_flush(png);
  const unsigned char *data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  const auto pixel = [&](int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, data + y * stride + 4 * x, 4);
    return v & 0xFFFFFFU;  // RGB of an opaque pixel
  };
  std::set<std::uint32_t> colours;
  for (int y = 0; y < 640; y += 3) {
    for (int x = 0; x < 900; x += 3) {
      colours.insert(pixel(x, y));
    }
  }
  EXPECT_GT(colours.size(), 50U);  // far from blank

  const egm::run_inputs in = egm::default_inputs();
  const egm::sweep_picture sweep =
      egm::sweep_lines(31.0, 60.0, 0.0, in.xy);
  const egm::diagram_view view = egm::diagram_view_of(sweep, 900, 640);
  const egm::plane_point at = egm::diagram_pixel(view, in.xy[0], in.xy[14]);
  const egm::rgb shield = egm::group_colour(-1);
  const auto near_shield = [&](std::uint32_t v) {
    const double r8 = (v >> 16) & 0xFF, g8 = (v >> 8) & 0xFF, b8 = v & 0xFF;
    return std::fabs(r8 - shield.r * 255) < 12 && std::fabs(g8 - shield.g * 255) < 12 &&
           std::fabs(b8 - shield.b * 255) < 12;
  };
  EXPECT_TRUE(near_shield(pixel(static_cast<int>(at[0]), static_cast<int>(at[1]))))
      << std::hex << pixel(static_cast<int>(at[0]), static_cast<int>(at[1]));
  // A phase conductor of group 1 (conductor 3) is drawn in its own colour.
  const egm::plane_point at3 = egm::diagram_pixel(view, in.xy[2], in.xy[16]);
  EXPECT_FALSE(near_shield(pixel(static_cast<int>(at3[0]), static_cast<int>(at3[1]))));
  cairo_surface_destroy(png);
}

bool parses_as_xml(const std::string &text, std::string &error) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  if (!ok) {
    error = XML_ErrorString(XML_GetErrorCode(parser));
  }
  XML_ParserFree(parser);
  return ok;
}

TEST(Report, SvgPicturesParseAsXml) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(
      report, {"--diagram", "d.svg", "--plot", "p.SVG", "--angle", "120"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *name : {"d.svg", "p.SVG"}) {
    const std::string svg = dir.read(name);
    std::string error;
    EXPECT_TRUE(parses_as_xml(svg, error)) << name << ": " << error;
    EXPECT_NE(svg.find("<svg"), std::string::npos) << name;
  }
}

// Refused options and files: a message, no report, nothing written.
TEST(Report, BadOptionsAndFiles) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *err;  // pattern in standard error
  };
  const Case cases[] = {
      {"unknown option", {"--colour", "red"}, "colour"},
      {"angle out of range", {"--diagram", "d.png", "--angle", "0"}, "--angle"},
      {"angle not a number", {"--diagram", "d.png", "--angle", "steep"}, "--angle"},
      {"current without a diagram", {"--current", "31"}, "--current requires --diagram"},
      {"negative current", {"--diagram", "d.png", "--current", "-3"}, "--current"},
      {"geometry without parameters", {"--geometry", "g.txt"}, "--geometry requires --params"},
      {"files and a configuration", {"c.txt", "--geometry", "g.txt", "--params", "p.txt"},
       "^egmshield-report: --geometry and a configuration file cannot be given together "
       "\\(--help lists the options\\)\n$"},
      {"a study and a configuration", {"--study", "s.toml", "c.txt"},
       "^egmshield-report: --study and a configuration file cannot be given together"},
      {"an option without its value", {"--threads"}, "^egmshield-report: --threads needs a value "},
      {"a number in hexadecimal", {"--diagram", "d.png", "--current", "0x10"},
       "--current: \"0x10\" is not a finite number of kA above 0"},
      {"a number that underflows to 0", {"--diagram", "d.png", "--current", "1e-400"},
       "--current: \"1e-400\" is too close to 0 to be read \\(it would be 0\\)"},
      {"a number that overflows", {"--diagram", "d.png", "--current", "1e400"},
       "--current: \"1e400\" is not a finite number of kA above 0"},
      {"picture too small", {"--plot", "p.png", "--width", "5"}, "--width"},
      {"picture of another kind", {"--plot", "p.jpg"}, "must end in .png or .svg"},
      {"JSON in a missing folder, refused before the analysis", {"--json", "no/such/r.json"},
       "^egmshield-report: cannot create JSON file \"no/such/r.json\": No such file or "
       "directory\n$"},
      {"CSV over a directory", {"--csv", "adir"},
       "^egmshield-report: cannot create CSV file \"adir\": Is a directory\n$"},
      {"picture over a directory", {"--plot", "dir.png"},
       "^egmshield-report: cannot create picture \"dir.png\": Is a directory\n$"},
      {"JSON over the geometry file", {"--geometry", "g.txt", "--params", "p.txt", "--json", "g.txt"},
       "^egmshield-report: JSON file \"g.txt\" is the geometry file \"g.txt\": writing it would "
       "replace an input; nothing is computed or written\n$"},
      {"CSV over the parameter file through a link",
       {"--geometry", "g.txt", "--params", "p.txt", "--csv", "p-link.csv"},
       "CSV file \"p-link.csv\" is the parameter file \"p.txt\""},
      {"plot over the configuration file", {"c.txt", "--plot", "c.png"},
       "picture \"c.png\" is the configuration file \"c.txt\""},
      {"study JSON over the geometry file the study names", {"--study", "geo.toml", "--json", "g.txt"},
       "^egmshield-report: JSON file \"g.txt\" is the file named in the study \"g.txt\""},
      {"JSON and CSV on one file", {"--json", "o.x", "--csv", "o.x"},
       "^egmshield-report: JSON file \"o.x\" and CSV file \"o.x\" are one file"},
      {"plot onto the diagram through a link to a file not yet written",
       {"--diagram", "d2.png", "--plot", "to-d2.png"}, "picture \"d2.png\" and picture "
       "\"to-d2.png\" are one file"},
      {"JSON and CSV on one file through a hard link", {"--json", "h1.json", "--csv", "h2.json"},
       "JSON file \"h1.json\" and CSV file \"h2.json\" are one file"},
      {"JSON to a FIFO, refused without opening it", {"--json", "f.fifo"},
       "^egmshield-report: cannot create JSON file \"f.fifo\": it is no regular file"},
      {"angle not a number", {"--diagram", "d.png", "--angle", "nan"},
       "\"nan\" is not a number of degrees from 1 to 179"},
      {"current not a number", {"--diagram", "d.png", "--current", "nan"},
       "\"nan\" is not a finite number of kA above 0"},
      {"infinite current, said briefly", {"--diagram", "d.png", "--current", "inf"},
       "^egmshield-report: --current: \"inf\" is not a finite number of kA above 0 "
       "\\(--help lists the options\\)\n$"},
      {"diagram at a huge current, refused before any work", {"--diagram", "d.png", "--current", "1e9"},
       "^egmshield-report: the diagram at 1e\\+09 kA and 90 degrees would hold about [0-9.e+]+ "
       "stroke lines; a picture shows at most 20000"},
      {"diagram at 1e12 kA", {"--diagram", "d.png", "--current", "1e12"}, "a picture shows at most"},
      {"missing geometry file", {"--geometry", "absent.txt", "--params", "p.txt"},
       "^egmshield-report: cannot open geometry file \"absent.txt\""},
      {"configuration with two names", {"two.txt"},
       "^egmshield-report: configuration file \"two.txt\" holds 2 of the 3 names"},
      {"threads below 0, said briefly", {"--threads", "-1"},
       "^egmshield-report: --threads: \"-1\" is not a whole number of threads, 0 or more "
       "\\(--help lists the options\\)\n$"},
      {"threads not a number", {"--threads", "abc"},
       "^egmshield-report: --threads: \"abc\" is not a whole number"},
      {"unknown option, in the program's voice", {"--bogus"},
       "^egmshield-report: option \"--bogus\" is no option or argument of this program"},
      {"a second argument", {"c.txt", "more.txt"},
       "^egmshield-report: argument \"more.txt\" is no option or argument"},
      {"width not a number", {"--plot", "p.png", "--width", "nan"},
       "^egmshield-report: --width: \"nan\" is not a whole number of pixels"},
      {"height with a fraction", {"--plot", "p.png", "--height", "800.5"},
       "^egmshield-report: --height: \"800.5\" is not a whole number of pixels"},
      {"an option missing its value", {"--json"}, "^egmshield-report: --json"},
      {"study that is a directory", {"--study", "adir"},
       "^egmshield-report: cannot open study file \"adir\": is a directory\n$"},
      {"study that is a device", {"--study", "/dev/zero"},
       "^egmshield-report: cannot open study file \"/dev/zero\": is not a regular file\n$"},
      {"study that is a FIFO without a writer", {"--study", "fifo.toml"},
       "^egmshield-report: cannot open study file \"fifo.toml\": is not a regular file\n$"},
      {"missing study", {"--study", "absent.toml"},
       "^egmshield-report: cannot open study file \"absent.toml\": No such file or directory\n$"},
      {"study too large for memory", {"--study", "huge.toml"},
       "^egmshield-report: study file \"huge.toml\": the analysis would hold about [0-9.e+]+ GB"},
      {"plot that is only an ending", {"--plot", ".png"},
       "^egmshield-report: picture file \".png\" is only an ending: it needs a name before .png "
       "or .svg\n$"},
      {"diagram that is only an ending in a folder", {"--diagram", "adir/.SVG"},
       "picture file \"adir/.SVG\" is only an ending"},
      {"CSV onto standard output, a file here", {"--csv", "/dev/stdout"},
       "^egmshield-report: cannot create CSV file \"/dev/stdout\": it is standard output, which "
       "is never replaced; nothing is computed or written\n$"},
      {"JSON onto standard error", {"--json", "/dev/stderr"},
       "cannot create JSON file \"/dev/stderr\": it is standard error"},
      {"JSON onto standard output through /proc", {"--json", "/proc/self/fd/1"},
       "cannot create JSON file \"/proc/self/fd/1\": it is standard output"},
      // An empty name names no file: refused, naming the option, for each.
      {"an empty JSON name", {"--json", ""},
       "^egmshield-report: --json: \"\" is an empty name: give a file name, or - for standard "
       "output \\(--help lists the options\\)\n$"},
      {"an empty CSV name", {"--csv", ""}, "^egmshield-report: --csv: \"\" is an empty name"},
      {"an empty diagram name", {"--diagram", ""}, "^egmshield-report: --diagram: \"\" is an empty name"},
      {"an empty plot name", {"--plot", ""}, "^egmshield-report: --plot: \"\" is an empty name"},
  };
  egm_test::temp_dir dir;
  dir.write("p.txt", other_parameters);
  dir.write("g.txt", other_geometry);
  dir.write("two.txt", "g.txt p.txt");
  dir.write("c.txt", "g.txt p.txt o.txt");
  dir.make_dir("adir");
  dir.make_dir("dir.png");
  dir.link("p-link.csv", "p.txt");
  dir.link("c.png", "c.txt");
  ASSERT_EQ(::mkfifo((dir.path() + "/fifo.toml").c_str(), 0600), 0);
  dir.write("huge.toml", "[tower]\nconductors = [{ role = \"phase\", x = 0, y = 10 }]\n"
                         "[model]\nangles = { cos_power = 3, step_degrees = 1e-6 }\n");
  dir.write("geo.toml", "[tower]\ngeometry_file = \"g.txt\"\n");
  dir.link("to-d2.png", "d2.png");
  dir.write("h1.json", "old");
  ASSERT_EQ(link((dir.path() + "/h1.json").c_str(), (dir.path() + "/h2.json").c_str()), 0);
  dir.link("full.png", "/dev/full");
  ASSERT_EQ(mkfifo((dir.path() + "/f.fifo").c_str(), 0600), 0);
  for (const Case &c : cases) {
    const egm_test::program_result r = egm_test::run_program(report, c.args, dir.path());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;  // refused before any report is printed
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.name << ": " << r.err;
    EXPECT_FALSE(dir.exists("d.png")) << c.name;
  }
  // No input was touched.
  EXPECT_EQ(dir.read("p.txt"), other_parameters);
  EXPECT_EQ(dir.read("g.txt"), other_geometry);
  EXPECT_EQ(dir.read("c.txt"), "g.txt p.txt o.txt");
  EXPECT_EQ(dir.read("h1.json"), "old");
  EXPECT_FALSE(dir.exists("d2.png"));
  struct stat device {};
  EXPECT_TRUE(stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode));
  const egm_test::program_result help = egm_test::run_program(report, {"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  for (const char *text : {"--geometry", "metres", "kA", "degrees", "pixels", ".png or .svg",
                           "median current (kA)", "current exponent"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
}

}  // namespace

namespace {

// The plot's legend stays inside the picture: at the default size and at a
// narrow one, the last columns of the rows below the axis are white (a
// legend running off the edge leaves text there).
TEST(Report, PlotLegendStaysInsideThePicture) {
  const std::string study = std::string(EGMSHIELD_SOURCE_DIR) + "/examples/single-circuit.toml";
  for (const std::vector<std::string> &input : {std::vector<std::string>{},
                                                std::vector<std::string>{"--study", study}}) {
  for (const char *width : {"1200", "700"}) {
    egm_test::temp_dir dir;
    std::vector<std::string> args = input;
    for (const char *a : {"--plot", "p.png", "--width"}) {
      args.emplace_back(a);
    }
    args.emplace_back(width);
    const egm_test::program_result r = egm_test::run_program(report, args, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    cairo_surface_t *png = cairo_image_surface_create_from_png((dir.path() + "/p.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(png);
    const int w = cairo_image_surface_get_width(png);
    const int h = cairo_image_surface_get_height(png);
    const unsigned char *data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    int inked = 0;
    for (int y = h - 80; y < h; ++y) {
      for (int x = w - 6; x < w; ++x) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + y * stride + 4 * x, 4);
        inked += (v & 0xFFFFFFU) != 0xFFFFFFU ? 1 : 0;
      }
    }
    EXPECT_EQ(inked, 0) << "width " << width << (input.empty() ? "" : ", study");
    cairo_surface_destroy(png);
  }
  }
}

}  // namespace

namespace {

// What goes through, however odd: each row runs to a report (status 0) in
// bounded time and says what it must on standard error.
TEST(Report, OddButAccepted) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string err;  // pattern in standard error; "" for silence
  };
  const std::string shifted_geometry =  // the other tower moved 1e18 m along the ground
      "1e18 1.00000000000000001e18 1e18 1e18 1e18 1e18 1e18 1e18 1e18 1e18 1e18 1e18 1e18 1e18 "
      "70 70 64 56 48 64 56 48 40 33 26 40 33 26";
  const Case cases[] = {
      {"thread count far beyond the machine", {"--threads", "100000"},
       "^egmshield-report: warning: 100000 threads asked for \\(--threads\\), more than the "
       "[0-9]+ processors of this machine; the analysis runs on [0-9]+\\n$"},
      {"diagram of a tower 1e18 m from the origin",
       {"--geometry", "far.txt", "--params", "p.txt", "--diagram", "d.png"}, ""},
      {"plot with a lowest current of 1e18 kA",
       {"--geometry", "g.txt", "--params", "huge.txt", "--plot", "p.png"},
       "no stroke line is examined"},
      {"picture beyond the file size limit: the reason is named, with the picture's own name",
       {"--plot", "big.png"},
       "^egmshield-report: cannot write picture \"big.png\": File too large\\n"
       "egmshield-report: no file is replaced, all are kept as they were: picture \"big.png\"\\n$"},
  };
  egm_test::temp_dir dir;
  dir.write("p.txt", other_parameters);
  dir.write("g.txt", other_geometry);
  dir.write("far.txt", shifted_geometry);
  dir.write("huge.txt", "2.8 0 1e18 1 31 2.8");
  dir.write("big.png", "an earlier picture");
  for (const Case &c : cases) {
    const bool full = std::string(c.name).find("file size limit") != std::string::npos;
    // A limit of 8 blocks of 512 bytes, its signal ignored: a write beyond
    // it fails.
    std::vector<std::string> args{"-c", "ulimit -f 8; trap '' XFSZ; exec \"$0\" \"$@\"", report};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const egm_test::program_result r = full ? egm_test::run_program("/bin/sh", args, dir.path())
                                            : egm_test::run_program(report, c.args, dir.path());
    EXPECT_EQ(r.status, full ? 1 : 0) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find("Share rates (per 100 km and year"), std::string::npos) << c.name;
    EXPECT_TRUE(egm_test::matches_or_silent(r.err, c.err)) << c.name;
  }  EXPECT_EQ(dir.read("big.png"), "an earlier picture");  // kept whole
  EXPECT_FALSE(dir.exists("big.png.part-0.png"));
}

// Values typed -0 (a slope, a position) are echoed as 0 in the text, the
// JSON and the CSV: no "-0", "-0.0" or "-0.000" anywhere.
TEST(Report, NegativeZeroIsShownAsZero) {
  egm_test::temp_dir dir;
  dir.write("z.toml", "[tower]\nconductors = [{ role = \"shield\", x = -0.0, y = 30 },\n"
                      "  { role = \"phase\", x = 3, y = 25 }]\n[currents]\ncount = 3\n"
                      "[site]\nslope_degrees = -0.0\n");
  const egm_test::program_result r = egm_test::run_program(
      report, {"--study", "z.toml", "--json", "z.json", "--csv", "z.csv", "--quiet"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("slope 0 degrees"), std::string::npos) << r.out;
  // A zero with a sign, not the "-0" of an exponent (1.5e-05) or of -0.25.
  const std::regex negative_zero("(^|[^0-9.e])-0(\\.0*)?([^0-9.e]|$)");
  for (const std::string &text : {r.out, dir.read("z.json"), dir.read("z.csv")}) {
    EXPECT_FALSE(std::regex_search(text, negative_zero)) << text;
  }
  EXPECT_EQ(nlohmann::json::parse(dir.read("z.json"))["model"]["slope_degrees"].dump(), "0.0");
  // The fourteen-conductor files' report: a slope of -0 and a position of -0.
  dir.write("p.txt", "2.8 -0 5 1 31 2.8\n");
  dir.write("g.txt", "-0 4.6 -6.1 -8.5 -6.5 6.1 8.5 6.5 -9 -7 -9 9 7 9 "
                     "75.7 75.7 70.7 61.8 53.3 70.7 61.8 53.3 44.4 35.9 27 44.4 35.9 27\n");
  const egm_test::program_result f = egm_test::run_program(
      report, {"--geometry", "g.txt", "--params", "p.txt", "--json", "f.json"}, dir.path());
  ASSERT_EQ(f.status, 0) << f.err;
  for (const std::string &text : {f.out, dir.read("f.json")}) {
    EXPECT_FALSE(std::regex_search(text, negative_zero)) << text;
  }
}

// UTF-8 in a file name reaches the report and the JSON as it stands; a byte
// that is no UTF-8 is written as \xHH, so the JSON stays valid.
TEST(Report, FileNamesInUtf8) {
  egm_test::temp_dir dir;
  dir.write("c.txt", "g.txt p.txt o.txt");
  dir.write("p.txt", other_parameters);
  dir.write("g.txt", other_geometry);
  dir.write("m\xC3\xA4st.txt", "g.txt p.txt o.txt");
  dir.write("bad\xFF.txt", "g.txt p.txt o.txt");
  const egm_test::program_result r =
      egm_test::run_program(report, {"m\xC3\xA4st.txt", "--json", "r.json"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("configuration file \"m\xC3\xA4st.txt\""), std::string::npos) << r.out;
  EXPECT_EQ(nlohmann::json::parse(dir.read("r.json"))["source"],
            "configuration file \"m\xC3\xA4st.txt\"");
  const egm_test::program_result bad =
      egm_test::run_program(report, {"bad\xFF.txt", "--json", "b.json"}, dir.path());
  ASSERT_EQ(bad.status, 0) << bad.err;
  EXPECT_EQ(nlohmann::json::parse(dir.read("b.json"))["source"],
            "configuration file \"bad\\xFF.txt\"");
}

}  // namespace

namespace {

// Tick positions: round steps for ordinary ranges (worked by hand), and a
// bounded, rising list where the values dwarf the step, as for a tower
// 1e18 m out (a running sum t += step would stop growing there).
TEST(AxisTicks, RoundStepsAndHugeValues) {
  EXPECT_EQ(egm::axis_ticks(0.0, 100.0, 10),
            (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(egm::axis_ticks(-3.0, 7.0, 5), (std::vector<double>{-2, 0, 2, 4, 6}));
  EXPECT_TRUE(egm::axis_ticks(5.0, 5.0, 10).empty());
  EXPECT_TRUE(egm::axis_ticks(0.0, HUGE_VAL, 10).empty());
  for (double far : {1e18, -1e18, 1e300}) {
    const std::vector<double> ticks = egm::axis_ticks(far, far + far * 1e-14, 10);
    EXPECT_LE(ticks.size(), 42U) << far;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      EXPECT_GT(ticks[i], ticks[i - 1]) << far;
    }
  }
}

}  // namespace

namespace {

// A study through the report: the built-in tower as a study gives the four
// rates to the bit under the keys of egmshield's report, and the figures of
// the single-circuit example sit under their fixed keys, with an exposure
// per current.
TEST(Report, StudyJson) {
  egm_test::temp_dir dir;
  const std::string examples = std::string(EGMSHIELD_SOURCE_DIR) + "/examples/";
  const egm_test::program_result r = egm_test::run_program(
      report, {"--study", examples + "built-in.toml", "--json", "b.json"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json b = nlohmann::json::parse(dir.read("b.json"));
  const rates expected = analysis_rates(egm::default_inputs());
  EXPECT_SAME_BITS(b["rates"]["total_rate"].get<double>(), expected.total);
  EXPECT_SAME_BITS(b["rates"]["group1_rate"].get<double>(), expected.g1);
  EXPECT_SAME_BITS(b["rates"]["group2_rate"].get<double>(), expected.g2);
  EXPECT_SAME_BITS(b["rates"]["group3_rate"].get<double>(), expected.g3);
  EXPECT_TRUE(b["sffor_per_100km_year"]["total"].is_null());  // no insulation given

  const egm_test::program_result s = egm_test::run_program(
      report, {"--study", examples + "single-circuit.toml", "--json", "s.json", "--csv", "s.csv",
               "--diagram", "d.svg", "--current", "10"},
      dir.path());
  ASSERT_EQ(s.status, 0) << s.err;
  std::string error;
  EXPECT_TRUE(parses_as_xml(dir.read("d.svg"), error)) << error;
  const nlohmann::json j = nlohmann::json::parse(dir.read("s.json"));
  for (const char *key : {"sfr_per_100km_year", "sffor_per_100km_year", "max_shielding_current_kA"}) {
    ASSERT_TRUE(j[key]["total"].is_number()) << key;
    EXPECT_TRUE(j[key]["groups"].contains("lower")) << key;
    EXPECT_TRUE(j[key]["groups"].contains("upper")) << key;
    EXPECT_TRUE(j[key]["conductors"].contains("C")) << key;
    EXPECT_FALSE(j[key]["conductors"].contains("S")) << key;  // a shield wire is no phase
  }
  EXPECT_LE(j["sffor_per_100km_year"]["total"].get<double>(),
            j["sfr_per_100km_year"]["total"].get<double>());
  EXPECT_EQ(j["currents"].size(), 160U);
  EXPECT_TRUE(j["currents"][0]["exposure_m"]["groups"].contains("upper"));
  EXPECT_EQ(dir.read("s.csv").rfind("current_kA,current_weight,exposure_total_m,exposure_lower_m,"
                                    "exposure_upper_m,share_all_phases,share_lower,share_upper\n",
                                    0),
            0U);
}

// The backflashover of examples/backflash.toml in the JSON and the text,
// against the method worked at 40 digits with mpmath apart from the code
// (two shield wires at (-4, 30) and (4, 30) m, 1200 kV, 20 ohm in 400
// ohm*m, 350 m spans, 230 kV): Z_g 273.66775194454277 ohm for every phase,
// C_p 0.34757065702599356 for A and C, 0.45687285459115569 for B, I_c
// 175.16274186182887 kA (A, C) and 229.42647890673605 kA (B); N_L =
// 4 (28 * 30^0.6 + 8) / 10 = 89.396727016132080, BFR = 0.6 N_L / (1 +
// (175.16.../31)^2.8) = 0.41711734933173849. A study without [backflash]
// has the keys, null, and no section in the text.
TEST(Report, StudyBackflash) {
  egm_test::temp_dir dir;
  const std::string examples = std::string(EGMSHIELD_SOURCE_DIR) + "/examples/";
  const egm_test::program_result r = egm_test::run_program(
      report, {"--study", examples + "backflash.toml", "--json", "b.json"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json b = nlohmann::json::parse(dir.read("b.json"));
  EXPECT_NEAR(b["strokes_to_line_per_100km_year"].get<double>(), 89.396727016132080, 1e-11);
  const struct {
    const char *name;
    double coupling, critical_kA;
  } phases[] = {{"A", 0.34757065702599356, 175.16274186182887},
                {"B", 0.45687285459115569, 229.42647890673605},
                {"C", 0.34757065702599356, 175.16274186182887}};
  for (const auto &p : phases) {
    EXPECT_NEAR(b["shield_surge_impedance_ohm"]["conductors"][p.name].get<double>(), 273.66775194454277, 1e-9);
    EXPECT_NEAR(b["coupling_factor"]["conductors"][p.name].get<double>(), p.coupling, 1e-13);
    EXPECT_NEAR(b["backflash_critical_current_kA"]["conductors"][p.name].get<double>(), p.critical_kA, 1e-8);
  }
  EXPECT_EQ(b["backflash_first_phase"], "A");
  EXPECT_NEAR(b["bfr_per_100km_year"].get<double>(), 0.41711734933173849, 1e-11);
  EXPECT_SAME_BITS(b["tfr_per_100km_year"].get<double>(),
                   b["sffor_per_100km_year"]["total"].get<double>() + b["bfr_per_100km_year"].get<double>());
  EXPECT_EQ(b["backflash"]["footing_ohm"], 20.0);
  EXPECT_EQ(b["backflash"]["shield_radius_m"], 0.0055);
  // Each shield wire's radius as used: the file's radius = 0.0055 of each.
  EXPECT_EQ(b["backflash"]["shield_wire_radius_m"],
            nlohmann::json::parse(R"({"conductors": {"SW1": 0.0055, "SW2": 0.0055}})"));
  // The text shows the JSON's figures.
  EXPECT_TRUE(egm_test::matches_or_silent(
      r.out, "\nBackflashover, simplified CIGRE method \\(footing 20 ohm, soil 400 ohm\\*m, span 350 m, "
             "230 kV, K_PF 0.7\\)\n  strokes to the line +89.3967 per 100 km and year\n[\\s\\S]*"
             "  conductor B +273.668 +0.456873 +229.426\n[\\s\\S]*  flashes first +A\n"
             "  BFR +0.417117 per 100 km and year\n"));

  const egm_test::program_result s = egm_test::run_program(
      report, {"--study", examples + "single-circuit.toml", "--json", "s.json"}, dir.path());
  ASSERT_EQ(s.status, 0) << s.err;
  const nlohmann::json j = nlohmann::json::parse(dir.read("s.json"));
  for (const char *key : {"backflash", "strokes_to_line_per_100km_year", "backflash_first_phase",
                          "bfr_per_100km_year", "tfr_per_100km_year"}) {
    EXPECT_TRUE(j.contains(key) && j[key].is_null()) << key;
  }
  EXPECT_TRUE(j["backflash_critical_current_kA"]["conductors"]["C"].is_null());
  EXPECT_EQ(s.out.find("Backflash"), std::string::npos);

  // [backflash] without a footing resistance: not available, said.
  dir.write("n.toml", "[tower]\nconductors = [{ role = \"shield\", x = 0, y = 30 },\n"
                      "  { role = \"phase\", x = 3, y = 25, radius = 0.01, cfo_kV = 650 }]\n"
                      "[currents]\ncount = 3\n[backflash]\nspan_m = 400\n");
  const egm_test::program_result n =
      egm_test::run_program(report, {"--study", "n.toml", "--json", "n.json"}, dir.path());
  ASSERT_EQ(n.status, 0) << n.err;
  EXPECT_NE(n.out.find("(footing not given, soil 100 ohm*m, span 400 m, 0 kV, K_PF 0.7)\n"
                       "  not available: [backflash] without footing_ohm"),
            std::string::npos)
      << n.out;
  EXPECT_TRUE(nlohmann::json::parse(dir.read("n.json"))["bfr_per_100km_year"].is_null());
}

}  // namespace

namespace {

// Both constructions side by side: the exact I_m lies within one grid step
// below the sweep's grid I_m, and the rates agree to a few per cent at
// lines 1 cm apart.
TEST(Report, CompareConstruction) {
  egm_test::temp_dir dir;
  const egm_test::program_result r = egm_test::run_program(
      report,
      {"--study", std::string(EGMSHIELD_SOURCE_DIR) + "/examples/single-circuit.toml",
       "--compare-construction"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("I_m, kA +([0-9.]+) +([0-9.]+)"))) << r.out;
  const double grid = std::stod(m[1]), exact = std::stod(m[2]);
  EXPECT_LE(exact, grid);
  EXPECT_GT(exact, grid - 0.25);  // the grid step of the example
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("SFR per 100 km and year +([0-9.]+) +([0-9.]+)")));
  EXPECT_NEAR(std::stod(m[1]), std::stod(m[2]), 0.02 * std::stod(m[2]));
  const egm_test::program_result refused =
      egm_test::run_program(report, {"--compare-construction"}, dir.path());
  EXPECT_NE(refused.status, 0);
}

// Over the hillside with its tree line, both constructions side by side
// are each construction's own study: every row of the comparison is the
// JSON's figure of the study run with that construction, printed to the
// comparison's six digits (a construction decided against level ground
// would give A's SFR of a tower on flat land).
TEST(Report, CompareConstructionOverAProfileIsEachStudysOwn) {
  egm_test::temp_dir dir;
  const std::string hill = egm_test::read_file(std::string(EGMSHIELD_SOURCE_DIR) + "/examples/hillside.toml");
  const std::string model = "[model]\n";
  const std::string::size_type at = hill.find(model);
  ASSERT_NE(at, std::string::npos);
  std::string exact = hill;
  exact.insert(at + model.size(), "construction = \"exact\"\n");
  dir.write("sweep.toml", hill);
  dir.write("exact.toml", exact);
  const egm_test::program_result both = egm_test::run_program(
      report, {"--study", "sweep.toml", "--compare-construction", "--quiet"}, dir.path());
  ASSERT_EQ(both.status, 0) << both.err;
  std::vector<nlohmann::json> own;
  for (const char *name : {"sweep", "exact"}) {
    const egm_test::program_result r = egm_test::run_program(
        report, {"--study", std::string(name) + ".toml", "--json", std::string(name) + ".json", "--quiet"},
        dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    own.push_back(nlohmann::json::parse(dir.read(std::string(name) + ".json")));
  }
  // A phase still exposed at the grid's top has no I_m: the text says it
  // lies above the highest current, 2 + 159 * 0.25 = 41.75 kA.
  const auto shown = [](const nlohmann::json &v) {
    char text[32];
    if (v.is_null()) {
      std::snprintf(text, sizeof text, "%16s", "above 41.75");
    } else {
      std::snprintf(text, sizeof text, "%16.6g", v.get<double>());
    }
    return std::string(text);
  };
  const struct {
    const char *row;
    const char *key;
    const char *inner;
  } rows[] = {{"SFR per 100 km and year", "sfr_per_100km_year", "total"},
              {"SFFOR per 100 km and year", "sffor_per_100km_year", "total"},
              {"I_m, kA", "max_shielding_current_kA", "total"},
              {"total_rate", "rates", "total_rate"}};
  for (const auto &row : rows) {
    char line[128];
    std::snprintf(line, sizeof line, "\n  %-36s  %s  %s\n", row.row, shown(own[0][row.key][row.inner]).c_str(),
                  shown(own[1][row.key][row.inner]).c_str());
    EXPECT_NE(both.out.find(line), std::string::npos) << line << both.out;
  }
  for (const nlohmann::json &j : own) {
    EXPECT_EQ(j["exposed_at_highest_current"]["total"], true);
  }
}

// A study's progress on a terminal: cells done of all, elapsed and left,
// over itself, ending with every cell done; nothing with --quiet or when
// standard error is no terminal, and the report itself the same. The
// single-circuit example has 160 currents and one (vertical) angle: 160
// cells per construction, two constructions with --compare-construction.
TEST(Report, StudyProgressOnATerminal) {
  EGM_SKIP_WITHOUT_TERMINAL();
  egm_test::temp_dir dir;
  const std::string study = std::string(EGMSHIELD_SOURCE_DIR) + "/examples/single-circuit.toml";
  const egm_test::program_result piped = egm_test::run_program(report, {"--study", study}, dir.path());
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  const std::regex last("\\rcells 160 of 160, [0-9]+\\.[0-9] s, about 0 s left +\r?\n");
  struct row {
    std::vector<std::string> args;
    long lines;  // finished progress lines on the terminal
  } const rows[] = {
      {{"--study", study}, 1},
      {{"--study", study, "--compare-construction"}, 2},
      {{"--study", study, "--quiet"}, 0},
  };
  for (const row &c : rows) {
    const egm_test::program_result r = egm_test::run_on_terminal(report, c.args, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto found = std::distance(std::sregex_iterator(r.err.begin(), r.err.end(), last),
                                     std::sregex_iterator());
    EXPECT_EQ(found, c.lines) << c.args.back() << ": " << r.err;
    if (c.lines == 0) {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(r.out.substr(0, piped.out.size()), piped.out) << c.args.back();
  }
  // Over a ground profile (the hillside example: the same 160 cells) the
  // count is of steps, the preparation's beyond the cells: at least one
  // for each current's surfaces.
  const egm_test::program_result hill = egm_test::run_on_terminal(
      report, {"--study", std::string(EGMSHIELD_SOURCE_DIR) + "/examples/hillside.toml"}, dir.path());
  ASSERT_EQ(hill.status, 0) << hill.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(hill.err, m, std::regex("\\rsteps ([0-9]+) of ([0-9]+), [0-9.]+ s, about 0 s left +\r?\n")))
      << hill.err;
  EXPECT_EQ(m[1], m[2]);
  EXPECT_GE(std::stol(m[2]), 160 + 160);
}

}  // namespace

namespace {

// A study whose names hold what a CSV, a JSON or a terminal must not take
// raw: the CSV's header is quoted as RFC 4180 says, a name that would clear
// the screen or that holds a NUL is shown whole and harmless in the message.
TEST(Report, StudyNamesInTheCsvAndInMessages) {
  egm_test::temp_dir dir;
  const std::string tower =
      "[tower]\nconductors = [\n  { name = \"S\", role = \"shield\", x = 0.0, y = 32.0 },\n"
      "  { name = \"A\", role = \"phase\", group = \"lo,w\\\"er\\nx\", x = -3.0, y = 24.0 },\n";
  dir.write("g.toml", tower + "]\n[currents]\ncount = 3\n");
  const egm_test::program_result r =
      egm_test::run_program(report, {"--study", "g.toml", "--csv", "g.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<egm::csv_record> rows;
  std::string error;
  ASSERT_TRUE(egm::parse_csv(dir.read("g.csv"), rows, error)) << error;
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"current_kA", "current_weight",
                                                      "exposure_total_m", "exposure_lo,w\"er\nx_m",
                                                      "share_all_phases", "share_lo,w\"er\nx"}));
  struct Case {
    const char *name;
    std::string conductor;  // the second conductor's name, in TOML
    std::string err;        // pattern in standard error
  };
  const Case cases[] = {
      {"ESC and BEL", "X\\u001B[2J\\u0007", "\"X\\\\x1B\\[2J\\\\x07\" names two conductors\n$"},
      {"NUL", "X\\u0000Y", "\"X\\\\x00Y\" names two conductors\n$"},
      {"10 kB", std::string(10000, 'n'), "\\.\\.\\.n+\" \\(10000 bytes\\) names two conductors\n$"},
  };
  for (const Case &c : cases) {
    dir.write("twice.toml", "[tower]\nconductors = [\n  { name = \"" + c.conductor +
                                "\", role = \"shield\", x = 0.0, y = 32.0 },\n  { name = \"" +
                                c.conductor + "\", role = \"phase\", x = 1.0, y = 30.0 },\n]\n");
    const egm_test::program_result t =
        egm_test::run_program(report, {"--study", "twice.toml"}, dir.path());
    EXPECT_EQ(t.status, 1) << c.name;
    EXPECT_TRUE(std::regex_search(t.err, std::regex(c.err))) << c.name << ": " << t.err;
    EXPECT_LT(t.err.size(), 400U) << c.name;
  }
}

// Every JSON is written as valid UTF-8, whatever bytes a name holds.
TEST(JsonText, BytesThatAreNoUtf8) {
  nlohmann::ordered_json j = {{"Tr\xE4ger", "a\xFF"}, {"list", {"\xC3\xA4", "\xC3"}}};
  const nlohmann::json back = nlohmann::json::parse(egm::json_text(j));
  EXPECT_EQ(back["Tr\\xE4ger"], "a\\xFF");
  EXPECT_EQ(back["list"][0], "\xC3\xA4");
  EXPECT_EQ(back["list"][1], "\\xC3");
}

// Run the report with its standard output a pipe nobody reads (closed
// before the program starts); standard error to err. Returns the exit
// status, 128 + signal when killed.
int run_into_closed_pipe(const std::vector<std::string> &args, const std::string &dir,
                         const std::string &err) {
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (e < 0 || dup2(ends[1], 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    close(ends[0]);
    egm_test::exec_program(report, args);
  }
  close(ends[0]);
  close(ends[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The files do not depend on standard output being read: with the report
// going nowhere the JSON is written all the same, and the lost report is
// said (status 1).
TEST(Report, FilesDoNotDependOnStandardOutput) {
  egm_test::temp_dir dir;
  const std::string examples = std::string(EGMSHIELD_SOURCE_DIR) + "/examples/";
  struct Case {
    const char *name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"study", {"--study", examples + "single-circuit.toml", "--json", "out.json"}},
      {"built-in tower", {"--json", "out.json"}},
  };
  for (const Case &c : cases) {
    std::remove((dir.path() + "/out.json").c_str());
    const int status = run_into_closed_pipe(c.args, dir.path(), dir.path() + "/err.txt");
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_TRUE(egm_test::matches_or_silent(
        dir.read("err.txt"), "^egmshield-report: cannot write the report to standard output: "
                             "Broken pipe; the files asked for are written all the same\n$"))
        << c.name << ": " << dir.read("err.txt");
    EXPECT_FALSE(nlohmann::json::parse(dir.read("out.json"), nullptr, false).is_discarded())
        << c.name;
  }
}

// Outputs through /dev/stdout and /dev/stdin when these are pipes: refused
// before any work (no report printed), with the true reason.
TEST(Report, OutputsThatArePipesAreRefusedFirst) {
  struct Case {
    const char *name;
    std::string command;
    const char *err;
  };
  const Case cases[] = {
      {"CSV onto standard output, a pipe", report + " --csv /dev/stdout 2>err.txt | cat >out.txt",
       "^egmshield-report: cannot create CSV file \"/dev/stdout\": it is standard output"},
      {"JSON onto a pipe that is standard input",
       ": | " + report + " --json /dev/stdin 2>err.txt >out.txt",
       "^egmshield-report: cannot create JSON file \"/dev/stdin\": it is no regular file"},
  };
  egm_test::temp_dir dir;
  for (const Case &c : cases) {
    const egm_test::program_result r =
        egm_test::run_program("/bin/sh", {"-c", c.command}, dir.path());
    ASSERT_NE(r.status, 127) << c.name;
    EXPECT_EQ(dir.read("out.txt"), "") << c.name;
    EXPECT_TRUE(std::regex_search(dir.read("err.txt"), std::regex(c.err)))
        << c.name << ": " << dir.read("err.txt");
  }
}

// An output that is a symbolic link: its target gets the new file, the
// link stays a link; a temporary file left by a run killed before its
// rename is removed by the next run, but never one of the run's inputs or
// outputs, nor a link or a folder that bears a temporary's name.
TEST(Report, OutputThroughALinkAndLeftovers) {
  egm_test::temp_dir dir;
  dir.make_dir("keep");
  dir.write("keep/r.json", "old");
  dir.link("r.json", "keep/r.json");
  // No process has an id above 4194304, the largest Linux allows.
  dir.write("keep/.r.json.egmshield-part-4194305", "left by a killed run");
  dir.write("keep/r.json.part-notes", "not a leftover");
  dir.write("keep/r.json.part-4194305", "a user's file");
  dir.write("mine.txt", "a user's file");
  dir.link("keep/.r.json.egmshield-part-4194306", "../mine.txt");
  dir.make_dir("keep/.r.json.egmshield-part-4194307");
  const egm_test::program_result r =
      egm_test::run_program(report, {"--json", "r.json"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(lstat((dir.path() + "/r.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(dir.read("keep/r.json").find("\"rates\""), std::string::npos);
  EXPECT_FALSE(dir.exists("keep/.r.json.egmshield-part-4194305"));
  EXPECT_EQ(dir.read("keep/r.json.part-notes"), "not a leftover");
  EXPECT_EQ(dir.read("keep/r.json.part-4194305"), "a user's file");
  EXPECT_EQ(dir.read("mine.txt"), "a user's file");
  ASSERT_EQ(lstat((dir.path() + "/keep/.r.json.egmshield-part-4194306").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(dir.exists("keep/.r.json.egmshield-part-4194307"));

  // Inputs and outputs of the run bearing a temporary's name are kept.
  const std::string study =
      egm_test::read_file(std::string(EGMSHIELD_SOURCE_DIR) + "/examples/single-circuit.toml");
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *kept;
  };
  const Case cases[] = {
      {"study named as an earlier temporary", {"--study", "zz.json.part-55555", "--json", "zz.json"},
       "zz.json.part-55555"},
      {"study named as a temporary of a dead process",
       {"--study", ".zz.json.egmshield-part-4194305", "--json", "zz.json"},
       ".zz.json.egmshield-part-4194305"},
      {"CSV named as the JSON's temporary",
       {"--study", "s.toml", "--json", "zz.json", "--csv", ".zz.json.egmshield-part-4194305"},
       ".zz.json.egmshield-part-4194305"},
  };
  for (const Case &c : cases) {
    dir.write("s.toml", study);
    dir.write(c.kept, study);
    const egm_test::program_result k = egm_test::run_program(report, c.args, dir.path());
    EXPECT_EQ(k.status, 0) << c.name << ": " << k.err;
    EXPECT_TRUE(dir.exists(c.kept)) << c.name;
    std::remove((dir.path() + "/" + c.kept).c_str());
  }
}

// Names in the text report on standard output: controls, bidi controls and
// backslashes escaped as \xHH, so that nothing reaches the terminal raw, no
// name splits a table row, and every row stays where a plain name puts it.
TEST(Report, StudyNamesInTheTextReport) {
  egm_test::temp_dir dir;
  const auto study = [](const std::string &a, const std::string &ga, const std::string &b,
                        const std::string &gb) {
    return "[tower]\nconductors = [\n  { name = \"S\", role = \"shield\", x = 0.0, y = 32.0 },\n"
           "  { name = \"" + a + "\", role = \"phase\", group = \"" + ga +
           "\", x = -3.0, y = 24.0 },\n  { name = \"" + b + "\", role = \"phase\", group = \"" +
           gb + "\", x = 3.0, y = 24.0 },\n]\n[currents]\ncount = 3\n";
  };
  dir.write("plain.toml", study("A", "up", "B", "low"));
  dir.write("hostile.toml", study("A\\u001B[2J", "=up\\u0007", "B\\\\xE9\\u202E", "lo\\nw"));
  const egm_test::program_result plain =
      egm_test::run_program(report, {"--study", "plain.toml"}, dir.path());
  const egm_test::program_result r =
      egm_test::run_program(report, {"--study", "hostile.toml"}, dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find_first_of(std::string("\x1B\x07", 2)), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xE2\x80\xAE"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'),
            std::count(plain.out.begin(), plain.out.end(), '\n'))
      << r.out;
  for (const char *shown : {"\n  A\\x1B[2J ", "  =up\\x07 ", "\n  B\\x5CxE9\\xE2\\x80\\xAE ",
                            "  lo\\x0Aw ", "\n  group lo\\x0Aw ", "\n  =up\\x07_rate "}) {
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
  }
}

// A long key shown bare is shortened as a long name is.
TEST(Report, LongBareKeyInAMessage) {
  egm_test::temp_dir dir;
  dir.write("k.toml", std::string(10000, 'K') + " = 1\n");
  const egm_test::program_result r =
      egm_test::run_program(report, {"--study", "k.toml"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("^egmshield-report: study file \"k.toml\", line 1: \"K{100}\\.\\.\\.K{100}\" "
                        "\\(10000 bytes\\): unknown key\n$")))
      << r.err.substr(0, 400);
}

// --help into a pipe nobody reads ends as --help does, not by SIGPIPE.
TEST(Report, HelpIntoAClosedPipe) {
  egm_test::temp_dir dir;
  EXPECT_EQ(run_into_closed_pipe({"--help"}, dir.path(), dir.path() + "/err.txt"), 0);
}

}  // namespace

namespace {

// A study with a ground profile and an object: a three-conductor tower and
// a tree line at x = 18 m on a 20 degree hillside.
egm::study hillside_study() {
  egm::study s;
  EXPECT_EQ(egm::read_study_text("[tower]\nconductors = [\n"
                                 "  { name = \"S\", role = \"shield\", x = 0, y = 32 },\n"
                                 "  { name = \"P\", role = \"phase\", x = 3, y = 24, radius = 0.01 },\n"
                                 "  { name = \"trees\", role = \"object\", x = 18, y = 26.55 }]\n"
                                 "[site]\nground_profile = [[-200, -72.79], [200, 72.79]]\n",
                                 "hill.toml", s),
            0);
  return s;
}

// The text and JSON reports name an object's role, give it no group and
// leave it out of the phases' figures; the model names the profile, the
// JSON holds its points.
TEST(Report, ObjectsAndGroundProfile) {
  egm::study_report r;
  r.source = "study file \"hill.toml\"";
  r.input = hillside_study();
  const std::size_t n = r.input.conductors.size();
  for (egm::study_figures *f : {&r.result.sfr, &r.result.sffor, &r.result.max_current}) {
    f->conductor.assign(n, 0.5);
    f->group.assign(r.input.groups.size(), 0.5);
  }
  r.result.max_current_end.conductor.assign(n, egm::exposure_end::at_current);
  r.result.max_current_end.group.assign(r.input.groups.size(), egm::exposure_end::at_current);
  r.result.max_current_end.total = egm::exposure_end::at_current;
  r.result.phases = egm::phase_insulations(r.input);
  for (egm::phase_insulation &p : r.result.phases) {
    p.shielding_failure_critical_kA = std::nan("");
  }
  r.result.rate.assign(1 + r.input.groups.size(), 0.0);
  r.result.share.assign(1 + r.input.groups.size(), std::vector<double>{});
  r.result.backflash = egm::backflash_of_study(r.input, 0.5, r.result.phases);
  char *buffer = nullptr;
  std::size_t size = 0;
  std::FILE *out = open_memstream(&buffer, &size);
  ASSERT_NE(out, nullptr);
  egm::write_study_text(out, r);
  std::fclose(out);
  const std::string text(buffer, size);
  std::free(buffer);
  EXPECT_NE(text.find("\n  trees       object    -               18.000      26.550"), std::string::npos)
      << text;
  EXPECT_NE(text.find("degrees), ground profile of 2 points from x = -200 to 200 m (strokes from the "
                      "true vertical), stroke lines"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("conductor P "), std::string::npos);
  EXPECT_EQ(text.find("conductor trees"), std::string::npos) << text;
  const nlohmann::json j = nlohmann::json::parse(egm::study_json_text(r));
  EXPECT_EQ(j["tower"][2]["role"], "object");
  EXPECT_TRUE(j["tower"][2]["group"].is_null());
  EXPECT_EQ(j["tower"][1]["role"], "phase");
  EXPECT_EQ(j["model"]["ground_profile"], nlohmann::json::parse("[[-200, -72.79], [200, 72.79]]"));
  EXPECT_FALSE(j["sfr_per_100km_year"]["conductors"].contains("trees"));
  EXPECT_TRUE(j["sfr_per_100km_year"]["conductors"].contains("P"));
}

// A study's diagram over a profile: the ground below the profile filled,
// the air above it white, an object in its own colour. The sweep is made
// by hand (no lines), so the picture is the profile's and the
// conductors' alone.
TEST(Report, DiagramOfAProfileAndAnObject) {
  const egm::study s = hillside_study();
  egm::sweep_picture p{};
  p.current = 10.0;
  p.angle_degrees = 90.0;
  p.theta = egm::pi / 2.0;
  p.distances = {5.0, 1.0, 5.0, 8.0};
  const int groups[] = {-1, 0, -1};
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    const egm::study_conductor &c = s.conductors[k];
    p.conductors.push_back({c.name, groups[k], c.x, c.y, c.x, c.y, 20.0});
  }
  p.groups = s.groups;
  p.start.assign(3, 0.0);
  p.end.assign(3, 0.0);
  egm_test::temp_dir dir;
  const egm::diagram_ground ground = egm::diagram_ground_of(s);
  EXPECT_EQ(ground.object, (std::vector<bool>{false, false, true}));
  ASSERT_EQ(egm::draw_diagram(dir.path() + "/d.png", p, 900, 640, ground), 0);
  cairo_surface_t *png = cairo_image_surface_create_from_png((dir.path() + "/d.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(png);
  const unsigned char *data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  const egm::diagram_view view = egm::diagram_view_of(p, 900, 640, ground);
  const auto colour_at = [&](double x, double y) {
    const egm::plane_point at = egm::diagram_pixel(view, x, y);
    EXPECT_TRUE(at[0] >= view.left && at[0] < view.right && at[1] >= view.top && at[1] < view.bottom)
        << x << ", " << y;
    std::uint32_t v = 0;
    std::memcpy(&v, data + static_cast<int>(at[1]) * stride + 4 * static_cast<int>(at[0]), 4);
    return std::vector<int>{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                            static_cast<int>(v & 0xFF)};
  };
  const auto near = [](const std::vector<int> &c, double r, double g, double b) {
    return std::abs(c[0] - r) < 12 && std::abs(c[1] - g) < 12 && std::abs(c[2] - b) < 12;
  };
  // The ground at x = -13.7 m lies at -13.7 tan 20 deg = -4.99 m; 3.3 m
  // below it the fill, 55% of (0.80, 0.70, 0.52) over white: (227, 213,
  // 188); at 7.3 m, above the capture surface (8 / cos 20 deg = 8.5 m over
  // the ground: 3.5 m) and below the capture circles of radius 20 m (S's
  // lowest there 32 - (400 - 13.7^2)^0.5 = 17.4 m, P's 13.0 m), white.
  const std::vector<int> below = colour_at(-13.7, -8.3);
  EXPECT_TRUE(near(below, 227, 213, 188)) << below[0] << " " << below[1] << " " << below[2];
  const std::vector<int> air = colour_at(-13.7, 7.3);
  EXPECT_TRUE(near(air, 255, 255, 255)) << air[0] << " " << air[1] << " " << air[2];
  const egm::rgb object = egm::object_colour();
  EXPECT_TRUE(near(colour_at(18.0, 26.55), object.r * 255, object.g * 255, object.b * 255));
  EXPECT_TRUE(near(colour_at(0.0, 32.0), 0.09 * 255, 0.31 * 255, 0.80 * 255));  // the shield wire
  cairo_surface_destroy(png);
  // The fonts' caches, as the programs release them at their end (else
  // the leak checker counts them).
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace

namespace {

// The text report of r, as write_study_text writes it.
std::string study_text(const egm::study_report &r) {
  char *buffer = nullptr;
  std::size_t size = 0;
  std::FILE *out = open_memstream(&buffer, &size);
  EXPECT_NE(out, nullptr);
  egm::write_study_text(out, r);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The study of text, analysed.
egm::study_report analysed(const std::string &text) {
  egm::study_report r;
  r.source = "study file \"t.toml\"";
  EXPECT_EQ(egm::read_study_text(text, "t.toml", r.input), 0);
  r.result = egm::analyse_study(r.input, 1);
  return r;
}

// The wire and phase of the closed form (Love, h = 12, y = 10, a = 1 m,
// vertical strokes: I_m = 2.8767 kA) and a phase U straight under the
// wire, 7 m lower, which no vertical stroke reaches (its circle lies 7 m
// below the wire's at every x), exactly constructed over the currents of
// grid.
std::string shielded_and_exposed(const std::string &grid) {
  return "[tower]\nconductors = [\n"
         "  { name = \"S\", role = \"shield\", x = 0, y = 12 },\n"
         "  { name = \"A\", role = \"phase\", group = \"side\", x = 1, y = 10 },\n"
         "  { name = \"U\", role = \"phase\", group = \"low\", x = 0, y = 5 }]\n"
         "[model]\nstriking_distance = \"love\"\nangles = \"vertical\"\nconstruction = \"exact\"\n"
         "[currents]\n" + grid;
}

}  // namespace

// A phase no current of the grid exposes is shown as such, never with a
// current: "shielded" in the text, null with shielded_on_grid in the JSON.
// A phase still exposed at the grid's top (A at 2 kA, below the closed
// form's 2.8767) is warned about, named with that current, and the grid
// the warning suggests (4 kA, the doubled top, above 2.8767: 1 + 6 * 0.5,
// count 7) takes it in: no warning, and I_m the closed form's.
TEST(Report, MaximumCurrentShieldedAndBeyondTheGrid) {
  const egm::study_report r = analysed(shielded_and_exposed("lowest_kA = 1\nstep_kA = 0.5\ncount = 3\n"));
  const std::string text = study_text(r);
  EXPECT_NE(text.find("\n  conductor U                shielded\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  group low                  shielded\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  conductor A                 above 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  all phases                  above 2\n"), std::string::npos) << text;
  const std::string warning =
      "phase \"A\" is still exposed at 2 kA, the grid's highest current, so its I_m lies above the grid "
      "and its SFR and SFFOR leave out the currents above it: doubling the current, it takes no stroke "
      "at 4 kA, and a grid reaching 4 kA takes it in, such as [currents] count = 7 with lowest_kA = 1 "
      "and step_kA = 0.5";
  EXPECT_NE(text.find("\n  warning: " + warning + "\n"), std::string::npos) << text;
  const nlohmann::json j = nlohmann::json::parse(egm::study_json_text(r));
  const nlohmann::json &im = j["max_shielding_current_kA"];
  EXPECT_TRUE(im["conductors"]["U"].is_null() && im["groups"]["low"].is_null());
  EXPECT_TRUE(im["conductors"]["A"].is_null() && im["total"].is_null());
  EXPECT_EQ(j["shielded_on_grid"],
            nlohmann::json::parse(R"({"total": false, "groups": {"side": false, "low": true},
                                      "conductors": {"A": false, "U": true}})"));
  EXPECT_EQ(j["exposed_at_highest_current"],
            nlohmann::json::parse(R"({"total": true, "groups": {"side": true, "low": false},
                                      "conductors": {"A": true, "U": false}})"));
  EXPECT_EQ(j["warnings"], nlohmann::json::array({warning}));
  EXPECT_SAME_BITS(j["sfr_per_100km_year"]["conductors"]["U"].get<double>(), 0.0);

  const egm::study_report wider = analysed(shielded_and_exposed("lowest_kA = 1\nstep_kA = 0.5\ncount = 7\n"));
  const nlohmann::json w = nlohmann::json::parse(egm::study_json_text(wider));
  EXPECT_EQ(w["warnings"], nlohmann::json::array());
  EXPECT_NEAR(w["max_shielding_current_kA"]["conductors"]["A"].get<double>(), 2.8767, 1e-3);
  EXPECT_EQ(w["exposed_at_highest_current"]["total"], false);
  EXPECT_EQ(study_text(wider).find("warning"), std::string::npos);
}

// Every input a figure depends on is in the text and the JSON, as given:
// the exact construction (no spacing claimed), the distance laws as
// formulas, the current distribution with its exponent, the grid, each
// phase's radius, CFO and I_c (by hand: Z = 60 ln(2 * 20 / 0.01) = 497.64 ohm,
// I_c = 2 * 600 / Z = 2.41137 kA), the rate multipliers, and over a
// profile the strokes from the true vertical whatever slope_treatment says.
TEST(Report, EveryInputOfTheFigures) {
  const std::string tower =
      "[tower]\nconductors = [\n"
      "  { name = \"S\", role = \"shield\", x = 0, y = 30 },\n"
      "  { name = \"P\", role = \"phase\", x = 4, y = 20, radius = 0.01, cfo_kV = 600 }]\n";
  const egm::study_report r = analysed(
      tower + "[model]\nstriking_distance = { shield = [9, 0.6], phase = [10, 0.65], ground_factor = 0.8 }\n"
              "construction = \"exact\"\nangles = { cos_power = 2, step_degrees = 5 }\n"
              "[currents]\nlowest_kA = 3\nstep_kA = 2\ncount = 40\n"
              "distribution = { kind = \"log-logistic\", median_kA = 30, exponent = 2.5 }\n"
              "[site]\nrate_multiplier_1 = 3\nrate_multiplier_2 = 0.5\n");
  const std::string text = study_text(r);
  EXPECT_EQ(text.find("stroke lines"), std::string::npos) << text;
  EXPECT_NE(text.find(", the exact construction (capture intervals)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("stroke angles cos^2 every 5 degrees"), std::string::npos) << text;
  EXPECT_NE(text.find("\nStriking distances (m, I in kA): shield 9 I^0.6, phase 10 I^0.65, ground 0.8 shield\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nCurrents: 40 from 3 kA in steps of 2 kA (to 81 kA), log-logistic, median 30 kA, "
                      "exponent 2.5;"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  P           phase     phases           4.000      20.000        0.01         600         2.41137\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nShare rates (rate multipliers 3 and 0.5)\n"), std::string::npos) << text;
  const nlohmann::json j = nlohmann::json::parse(egm::study_json_text(r));
  const nlohmann::json &m = j["model"];
  EXPECT_EQ(m["construction"], "exact");
  EXPECT_TRUE(m["spacing_m"].is_null());
  EXPECT_EQ(m["striking_distance_laws"], "shield 9 I^0.6, phase 10 I^0.65, ground 0.8 shield");
  EXPECT_EQ(m["cos_power"], 2.0);
  EXPECT_EQ(m["angle_step_degrees"], 5.0);
  EXPECT_EQ(m["current_distribution"],
            nlohmann::json::parse(R"({"kind": "log-logistic", "median_kA": 30.0, "exponent": 2.5})"));
  EXPECT_EQ(m["current_grid"],
            nlohmann::json::parse(R"({"lowest_kA": 3.0, "step_kA": 2.0, "count": 40, "highest_kA": 81.0})"));
  EXPECT_EQ(m["rate_multiplier_1"], 3.0);
  EXPECT_EQ(m["rate_multiplier_2"], 0.5);
  EXPECT_EQ(m["slope_treatment"], "rotate");
  EXPECT_EQ(j["tower"][1]["cfo_kV"], 600.0);
  EXPECT_EQ(j["tower"][1]["radius_m"], 0.01);
  EXPECT_TRUE(j["tower"][0]["cfo_kV"].is_null());  // a shield wire has no insulation
  EXPECT_NEAR(j["tower"][1]["critical_current_kA"].get<double>(), 2.41137, 5e-6);
  // The study's CFO is the phases' alone: a shield wire with a radius has
  // no critical current and no SFFOR of its own, while the phase's I_c is
  // 2 * 600 / (60 ln(2 * 20 / 0.01)) = 2.41137 kA as before.
  const egm::study_report wired = analysed(
      "[tower]\nconductors = [\n"
      "  { name = \"S\", role = \"shield\", x = 0, y = 30, radius = 0.0055 },\n"
      "  { name = \"P\", role = \"phase\", x = 4, y = 20, radius = 0.01 }]\n"
      "[flashover]\ncfo_kV = 600\n");
  const nlohmann::json w = nlohmann::json::parse(egm::study_json_text(wired));
  EXPECT_TRUE(w["tower"][0]["critical_current_kA"].is_null());
  EXPECT_TRUE(std::isnan(wired.result.sffor.conductor[0]));
  EXPECT_NEAR(w["tower"][1]["critical_current_kA"].get<double>(), 2.41137, 5e-6);

  // The sweep's spacing, ieee-1243's coefficient and height, the log-normal
  // sigma; a profile's strokes from the true vertical.
  const egm::study_report p = analysed(
      tower + "[model]\nstriking_distance = \"ieee-1243\"\nbeta_coefficient = 0.17\nbeta_height = \"shield\"\n"
              "slope_treatment = \"rotate\"\nspacing_m = 0.5\n"
              "[currents]\ndistribution = { kind = \"log-normal\", median_kA = 31.1, sigma = 0.484 }\n"
              "[site]\nground_profile = [[-50, -5], [50, 5]]\n");
  const std::string ptext = study_text(p);
  EXPECT_NE(ptext.find("(strokes from the true vertical), stroke lines 0.5 m apart\n"), std::string::npos) << ptext;
  EXPECT_NE(ptext.find("; here c = 0.17 and y the first shield wire's height\n"), std::string::npos) << ptext;
  EXPECT_NE(ptext.find(", log-normal, median 31.1 kA, sigma 0.484;"), std::string::npos) << ptext;
  const nlohmann::json pj = nlohmann::json::parse(egm::study_json_text(p));
  EXPECT_EQ(pj["model"]["slope_treatment"], "vertical");
  EXPECT_EQ(pj["model"]["construction"], "sweep");
  EXPECT_EQ(pj["model"]["spacing_m"], 0.5);
  EXPECT_EQ(pj["model"]["current_distribution"],
            nlohmann::json::parse(R"({"kind": "log-normal", "median_kA": 31.1, "sigma": 0.484})"));
}

// The warning's words for each way the search beyond the grid can end
// (grid 1 to 2 kA in 0.5 kA steps unless a row says otherwise; the
// suggested grids by hand: (16 - 1) / 0.5 + 1 = 31 currents; for a step of
// 0.001 kA, 1000 kA needs 999,001 currents, more than 100,000, so the
// most with a step of 999 / 99,999 = 0.00999 rounded up to three figures,
// 0.01), and phases followed equally far in one warning.
TEST(Report, WarningsOfPhasesBeyondTheGrid) {
  egm::study s;
  for (const char *name : {"A", "B", "C"}) {
    egm::study_conductor c;
    c.name = name;
    s.conductors.push_back(c);
  }
  s.lowest_kA = 1.0;
  s.step_kA = 0.5;
  const std::string head = " still exposed at 2 kA, the grid's highest current, so ";
  struct Case {
    double step, top;
    std::vector<egm::beyond_grid_phase> beyond;
    std::vector<std::string> warnings;
  };
  const double none = egm::not_given;
  const Case cases[] = {
      {0.5, 2.0, {{0, 8.0, 16.0}},
       {"phase \"A\" is" + head + "its I_m lies above the grid and its SFR and SFFOR leave out the currents "
        "above it: doubling the current, it is still exposed at 8 kA and takes no stroke at 16 kA, and a grid "
        "reaching 16 kA takes it in, such as [currents] count = 31 with lowest_kA = 1 and step_kA = 0.5"}},
      {0.5, 2.0, {{0, 8192.0, none}, {2, 8192.0, none}},
       {"phases \"A\" and \"C\" are" + head + "their I_m lie above the grid and their SFR and SFFOR leave out "
        "the currents above it: doubling the current, they are still exposed at 8192 kA, and no grid of "
        "lightning currents takes them in"}},
      {0.5, 2.0, {{1, 2.0, none}},
       {"phase \"B\" is" + head + "its I_m lies above the grid and its SFR and SFFOR leave out the currents "
        "above it: no current beyond it was tried, the search doubling the current only up to 10000 kA"}},
      {0.001, 2.0, {{0, 2.0, 1000.0}, {1, 4.0, 1000.0}},
       {"phase \"A\" is" + head + "its I_m lies above the grid and its SFR and SFFOR leave out the currents "
        "above it: doubling the current, it takes no stroke at 1000 kA, and a grid reaching 1000 kA takes it "
        "in, such as [currents] count = 100000 with lowest_kA = 1 and step_kA = 0.01",
        "phase \"B\" is" + head + "its I_m lies above the grid and its SFR and SFFOR leave out the currents "
        "above it: doubling the current, it is still exposed at 4 kA and takes no stroke at 1000 kA, and a "
        "grid reaching 1000 kA takes it in, such as [currents] count = 100000 with lowest_kA = 1 and "
        "step_kA = 0.01"}},
      // From 2 kA the search tries 4, 8, ..., 8192 kA and then the ceiling,
      // 10000 kA, which is no doubling of 8192 kA; the grid reaching it by
      // hand: (10000 - 1) / 0.5 + 1 = 19999 currents.
      {0.5, 2.0, {{0, 8192.0, 10000.0}},
       {"phase \"A\" is" + head + "its I_m lies above the grid and its SFR and SFFOR leave out the currents "
        "above it: following the current up (doubling it, up to 10000 kA), it is still exposed at 8192 kA and "
        "takes no stroke at 10000 kA, and a grid reaching 10000 kA takes it in, such as [currents] count = "
        "19999 with lowest_kA = 1 and step_kA = 0.5"}},
      {0.5, 2.0, {{1, 10000.0, none}},
       {"phase \"B\" is" + head + "its I_m lies above the grid and its SFR and SFFOR leave out the currents "
        "above it: following the current up (doubling it, up to 10000 kA), it is still exposed at 10000 kA, "
        "and no grid of lightning currents takes it in"}},
      // From 625 kA the search tries 1250, 2500, 5000 and 10000 kA: the
      // ceiling is a doubling (625 * 16 = 10000).
      {0.5, 625.0, {{2, 5000.0, 10000.0}},
       {"phase \"C\" is still exposed at 625 kA, the grid's highest current, so its I_m lies above the grid "
        "and its SFR and SFFOR leave out the currents above it: doubling the current, it is still exposed at "
        "5000 kA and takes no stroke at 10000 kA, and a grid reaching 10000 kA takes it in, such as "
        "[currents] count = 19999 with lowest_kA = 1 and step_kA = 0.5"}},
  };
  for (const Case &c : cases) {
    s.step_kA = c.step;
    egm::study_result r;
    r.current = {1.0, c.top};
    r.beyond_grid = c.beyond;
    std::vector<std::string> texts;
    for (const egm::study_problem &w : egm::figure_warnings(s, r)) {
      // A record of its kind with no source, line or key: its words alone.
      EXPECT_EQ(w.kind, egm::problem_kind::beyond_grid);
      EXPECT_EQ(w.source + w.key, "");
      EXPECT_EQ(w.line, 0);
      texts.push_back(egm::problem_text(w));
    }
    EXPECT_EQ(texts, c.warnings);
  }
}

namespace {

// "-" puts one output on standard output, which then holds it alone (no
// report): byte for byte the file the same option writes, a picture as
// PNG. A character device is written, never replaced: /dev/null takes any
// output, the report printed as without it; /dev/full, named or through a
// link, fails the write, said with the name given, status 1. Two outputs
// on "-" are refused before any work. Their temporary files, in $TMPDIR,
// are gone after every run, as is one a killed run left there (its process
// id beyond any Linux gives, 2^22); one of a process that runs (1) and a
// file of another name are kept. The expected bytes are those of the files
// a run writes with the same options naming files.
TEST(Report, StandardOutputAndDevices) {
  egm_test::temp_dir dir;
  dir.write("tmp/.egmshield-part-99999999-1.png", "left by a killed run");
  dir.write("tmp/.egmshield-part-1-1", "of a process that runs");
  dir.write("tmp/keep.txt", "a user's");
  dir.link("full.png", "/dev/full");
  const std::string study = std::string(EGMSHIELD_SOURCE_DIR) + "/examples/single-circuit.toml";
  const egm_test::program_result files = egm_test::run_program(
      report, {"--json", "j.json", "--csv", "c.csv", "--plot", "p.png"}, dir.path());
  ASSERT_EQ(files.status, 0) << files.err;
  const egm_test::program_result study_files =
      egm_test::run_program(report, {"--study", study, "--json", "s.json"}, dir.path());
  ASSERT_EQ(study_files.status, 0) << study_files.err;
  ASSERT_EQ(dir.read("p.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string out;  // standard output expected
    const char *err;  // pattern of standard error
  };
  const Case cases[] = {
      {"JSON on standard output", {"--json", "-"}, 0, dir.read("j.json"), "^$"},
      {"CSV on standard output", {"--csv", "-"}, 0, dir.read("c.csv"), "^$"},
      {"plot on standard output, a PNG", {"--plot", "-"}, 0, dir.read("p.png"), "^$"},
      {"a study's JSON on standard output", {"--study", study, "--json", "-"}, 0,
       dir.read("s.json"), "^$"},
      {"JSON to /dev/null, the report printed", {"--json", "/dev/null"}, 0, files.out, "^$"},
      {"plot and CSV both to /dev/null", {"--plot", "/dev/null", "--csv", "/dev/null"}, 0,
       files.out, "^$"},
      {"JSON to /dev/full", {"--json", "/dev/full"}, 1, files.out,
       "^egmshield-report: cannot write JSON file \"/dev/full\": No space left on device\n"},
      {"picture through a link to /dev/full", {"--plot", "full.png"}, 1, files.out,
       "^egmshield-report: cannot write picture \"full.png\": No space left on device\n"},
      {"two outputs on standard output", {"--json", "-", "--csv", "-"}, 1, "",
       "^egmshield-report: JSON file - and CSV file - both ask for standard output, which holds "
       "one output alone; nothing is computed or written\n$"},
  };
  for (const Case &c : cases) {
    const egm_test::program_result r =
        egm_test::run_program(report, c.args, dir.path(), "", {{"TMPDIR", dir.path() + "/tmp"}});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_TRUE(r.out == c.out) << c.name;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.name << ": " << r.err;
    EXPECT_EQ(egm_test::run_program("/bin/ls", {"-A", "tmp"}, dir.path()).out,
              ".egmshield-part-1-1\nkeep.txt\n")
        << c.name;
  }
  for (const char *device : {"/dev/null", "/dev/full"}) {
    struct stat st {};
    EXPECT_TRUE(stat(device, &st) == 0 && S_ISCHR(st.st_mode)) << device;
  }
}

// A picture on "-" is refused when standard output is a terminal, before
// any work: a PNG is no text to show.
TEST(Report, PictureOnATerminalIsRefused) {
  EGM_SKIP_WITHOUT_TERMINAL();
  egm_test::temp_dir dir;
  const egm_test::program_result r =
      egm_test::run_on_terminal(report, {"--plot", "-"}, dir.path(), true);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_search(r.err, std::regex(
      "^egmshield-report: picture - would write a PNG picture to the terminal; redirect "
      "standard output to a file or a pipe, or name a file; nothing is computed or written")))
      << r.err;
}

}  // namespace

namespace {

// An output another process has claimed (its lock file locked, as a run
// under way holds it) is refused before any work, naming that process, and
// left as it was; once the claim ends the same run writes it.
TEST(Report, AnOutputClaimedByAnotherProcessIsRefused) {
  egm_test::temp_dir dir;
  dir.write("c.csv", "another run's\n");
  dir.write(".c.csv.egmshield-lock", "4242");
  const int lock = ::open((dir.path() + "/.c.csv.egmshield-lock").c_str(), O_RDWR);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const egm_test::program_result refused =
      egm_test::run_program(report, {"--csv", "c.csv", "--json", "j.json"}, dir.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "egmshield-report: CSV file \"c.csv\" is being written by another "
                         "process (id 4242); nothing is computed or written\n");
  EXPECT_EQ(dir.read("c.csv"), "another run's\n");
  EXPECT_FALSE(dir.exists("j.json"));
  // The JSON, claimed first, is given back.
  EXPECT_FALSE(dir.exists(".j.json.egmshield-lock"));
  ::close(lock);
  const egm_test::program_result written =
      egm_test::run_program(report, {"--csv", "c.csv", "--json", "j.json"}, dir.path());
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_NE(dir.read("c.csv"), "another run's\n");
  EXPECT_FALSE(dir.exists(".j.json.egmshield-lock"));
  EXPECT_FALSE(dir.exists(".c.csv.egmshield-lock"));
}

}  // namespace
