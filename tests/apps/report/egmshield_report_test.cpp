// egmshield-report, run as a child process: its tables against the
// analysis to the bit, its pictures by their pixels and their XML, its
// options by their messages.
#include <cairo.h>
#include <expat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis/EGM_double_x.h"
#include "analysis/sweep_lines.h"
#include "apps/report/pictures/draw_diagram.h"
#include "io/load_inputs.h"
#include "apps/report/pictures/picture.h"
#include "tests/support/bits.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string report = EGMSHIELD_REPORT_EXE;

struct rates {
  double g1, g2, g3, total;
};

// Calls the analysis in the test process, which fills the four rates through reference parameters.
// These are the values that the child program's JSON must repeat to the bit.
rates analysis_rates(const egm::run_inputs &in) {
  const egm::parameter_set &p = in.parameters;
  rates r{};
  egm::EGM_double_x(p[0], p[1], p[2], p[3], in.xy, p[4], p[5], r.g1, r.g2, r.g3, r.total);
  return r;
}

// A tower other than the built-in one, so that nothing is taken for granted.
const char *const other_parameters = "2.8 12 3 1.5 28 2.6";
// Fourteen horizontal positions, then the fourteen heights in the same order: conductor 1 is at -5
// and 70 m, conductor 14 at 9 and 26 m.
const char *const other_geometry =
    "-5 5 -6 -8 -6 6 8 6 -9 -7 -9 9 7 9 70 70 64 56 48 64 56 48 40 33 26 40 33 26";

// The same tower as the two strings above, as numbers. The program reads the strings from files
// and the analysis takes these, so a change in one place needs the same change in the other.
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
  // The first case passes no input files, so the program's built-in tower must equal
  // default_inputs().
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
    // Equality to the bit also asks that the JSON prints enough digits for the parser to give back
    // the same double.
    EXPECT_SAME_BITS(j["rates"]["group1_rate"].get<double>(), expected.g1) << c.name;
    EXPECT_SAME_BITS(j["rates"]["group2_rate"].get<double>(), expected.g2) << c.name;
    EXPECT_SAME_BITS(j["rates"]["group3_rate"].get<double>(), expected.g3) << c.name;
    EXPECT_SAME_BITS(j["rates"]["total_rate"].get<double>(), expected.total) << c.name;

    // The per-current shares, weighted and summed in current order, give
    // the same rates through the last step of the analysis.
    double w_total = 0.0, w1 = 0.0, w2 = 0.0, w3 = 0.0;
    // Floating-point sums depend on their order, so the rows must be added as they stand. The
    // total has its own sum from share_all_phases and is not put together from the three groups.
    for (const auto &row : j["currents"]) {
      const double weight = row["current_weight"].get<double>();
      w_total += row["share_all_phases"].get<double>() * weight;
      w1 += row["share_group1"].get<double>() * weight;
      w2 += row["share_group2"].get<double>() * weight;
      w3 += row["share_group3"].get<double>() * weight;
    }
    const egm::parameter_set &p = c.inputs.parameters;
    EXPECT_EQ(j["currents"].size(), 101U) << c.name;
    // The weighted sums take the place of the analysis's own; egm_rate then turns each into a rate
    // with parameters 0, 3 and 1, in that order, and the geometry.
    EXPECT_SAME_BITS(egm::egm_rate(w_total, p[0], p[3], p[1], c.inputs.xy), expected.total);
    EXPECT_SAME_BITS(egm::egm_rate(w1, p[0], p[3], p[1], c.inputs.xy), expected.g1);
    EXPECT_SAME_BITS(egm::egm_rate(w2, p[0], p[3], p[1], c.inputs.xy), expected.g2);
    EXPECT_SAME_BITS(egm::egm_rate(w3, p[0], p[3], p[1], c.inputs.xy), expected.g3);
    EXPECT_EQ(j["parameters"]["median_current_kA"].get<double>(), p[4]) << c.name;
    // Index 13 is conductor 14, whose height is the last of the 28 numbers: 14 + 13 = 27.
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
  // rfind with position 0 can match at the start alone, so this checks that the file begins with
  // the header and that the first current is 5 kA.
  EXPECT_EQ(csv.rfind("current_kA,current_weight,share_all_phases,share_group1,share_group2,"
                      "share_group3\n5,",
                      0),
            0U);
  // The header and 101 currents, each line ended by a newline.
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
  // On failure cairo returns an error surface and not a null pointer, so the status has to be read
  // before the pixels.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 900);
  EXPECT_EQ(cairo_image_surface_get_height(png), 640);
  cairo_surface_flush(png);
  const unsigned char *data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  // A pixel is four bytes in the machine's byte order and a row takes stride bytes, which may be
  // more than four times the width. The mask drops the top byte, leaving 0xRRGGBB.
  const auto pixel = [&](int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, data + y * stride + 4 * x, 4);
    return v & 0xFFFFFFU;  // RGB of an opaque pixel
  };
  std::set<std::uint32_t> colours;
  // Every third pixel both ways, 300 * 214 = 64200 samples, is enough to tell a drawing from a
  // blank page, which would give one colour.
  for (int y = 0; y < 640; y += 3) {
    for (int x = 0; x < 900; x += 3) {
      colours.insert(pixel(x, y));
    }
  }
  EXPECT_GT(colours.size(), 50U);  // far from blank

  const egm::run_inputs in = egm::default_inputs();
  // The same current, angle and picture size as on the command line. With others the view could
  // have another scale and conductor 1 would be looked for at the wrong pixel.
  const egm::sweep_picture sweep =
      egm::sweep_lines(31.0, 60.0, 0.0, in.xy);
  const egm::diagram_view view = egm::diagram_view_of(sweep, 900, 640);
  const egm::plane_point at = egm::diagram_pixel(view, in.xy[0], in.xy[14]);
  const egm::rgb shield = egm::conductor_colour(1);
  const auto near_shield = [&](std::uint32_t v) {
    const double r8 = (v >> 16) & 0xFF, g8 = (v >> 8) & 0xFF, b8 = v & 0xFF;
    // The colour parts are scaled by 255 to compare with the pixel's bytes. The allowance of 12
    // steps absorbs rounding and slight blending.
    return std::fabs(r8 - shield.r * 255) < 12 && std::fabs(g8 - shield.g * 255) < 12 &&
           std::fabs(b8 - shield.b * 255) < 12;
  };
  EXPECT_TRUE(near_shield(pixel(static_cast<int>(at[0]), static_cast<int>(at[1]))))
      << std::hex << pixel(static_cast<int>(at[0]), static_cast<int>(at[1]));
  // A phase conductor of group 1 (conductor 3) is drawn in its own colour.
  const egm::plane_point at3 = egm::diagram_pixel(view, in.xy[2], in.xy[16]);
  // Shows that the shield colour marks the wire itself: were the whole picture in that colour, the
  // check above would pass too.
  EXPECT_FALSE(near_shield(pixel(static_cast<int>(at3[0]), static_cast<int>(at3[1]))));
  cairo_surface_destroy(png);
}

bool parses_as_xml(const std::string &text, std::string &error) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  // The last argument says that this is the whole document, so an element left open is an error
  // and not a wait for more text.
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  if (!ok) {
    error = XML_ErrorString(XML_GetErrorCode(parser));
  }
  XML_ParserFree(parser);
  return ok;
}

TEST(Report, SvgPicturesParseAsXml) {
  egm_test::temp_dir dir;
  // The upper-case ending of p.SVG has to select SVG just as .svg does.
  const egm_test::program_result r = egm_test::run_program(
      report, {"--diagram", "d.svg", "--plot", "p.SVG", "--angle", "120"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *name : {"d.svg", "p.SVG"}) {
    const std::string svg = dir.read(name);
    std::string error;
    EXPECT_TRUE(parses_as_xml(svg, error)) << name << ": " << error;
    // Any well-formed XML would pass the parser, so the svg element is looked for as well.
    EXPECT_NE(svg.find("<svg"), std::string::npos) << name;
  }
}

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
       "excludes"},
      {"picture too small", {"--plot", "p.png", "--width", "5"}, "--width"},
      {"picture of another kind", {"--plot", "p.jpg"}, "must end in .png or .svg"},
      {"JSON in a missing folder", {"--json", "no/such/r.json"},
       "^egmshield-report: cannot create JSON file \"no/such/r.json\": No such file or "
       "directory\n$"},
      {"missing geometry file", {"--geometry", "absent.txt", "--params", "p.txt"},
       "^egmshield-report: cannot open geometry file \"absent.txt\""},
      {"configuration with two names", {"two.txt"},
       "^egmshield-report: configuration file \"two.txt\" holds 2 of the 3 names"},
  };
  egm_test::temp_dir dir;
  // These files exist, so the cases that name them fail for the option at fault and not for a
  // missing input. two.txt is a configuration with one name too few.
  dir.write("p.txt", other_parameters);
  dir.write("g.txt", other_geometry);
  dir.write("two.txt", "g.txt p.txt");
  for (const Case &c : cases) {
    const egm_test::program_result r = egm_test::run_program(report, c.args, dir.path());
    EXPECT_NE(r.status, 0) << c.name;
    // This case is left out because its failure comes when the JSON file is created, and the
    // report may have been printed by then.
    if (std::string(c.name) != "JSON in a missing folder") {
      EXPECT_EQ(r.out, "") << c.name;  // refused before any report is printed
    }
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.name << ": " << r.err;
  }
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
  for (const char *width : {"1200", "700"}) {
    egm_test::temp_dir dir;
    const egm_test::program_result r =
        egm_test::run_program(report, {"--plot", "p.png", "--width", width}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    cairo_surface_t *png = cairo_image_surface_create_from_png((dir.path() + "/p.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(png);
    const int w = cairo_image_surface_get_width(png);
    const int h = cairo_image_surface_get_height(png);
    const unsigned char *data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    int inked = 0;
    // Looks at the last 80 rows and 6 columns, 480 pixels. The top byte is masked off, so just
    // red, green and blue decide whether a pixel is white.
    for (int y = h - 80; y < h; ++y) {
      for (int x = w - 6; x < w; ++x) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + y * stride + 4 * x, 4);
        inked += (v & 0xFFFFFFU) != 0xFFFFFFU ? 1 : 0;
      }
    }
    EXPECT_EQ(inked, 0) << "width " << width;
    cairo_surface_destroy(png);
  }
}

}  // namespace
