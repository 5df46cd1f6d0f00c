// egmshield-report: the shielding analysis of egmshield, shown in full: the
// inputs as read, the striking distances, all four rates, per-current tables
// as JSON or CSV, and pictures of the construction and of the shares.
#include <CLI/CLI.hpp>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/display_name.h"
#include "app/draw_diagram.h"
#include "app/draw_plot.h"
#include "app/load_inputs.h"
#include "app/report_data.h"
#include "app/write_csv_report.h"
#include "app/write_json_report.h"
#include "app/write_text_report.h"
#include "numeric/Dqtrans_initialize.h"

// Checks the command line, loads the inputs, runs the analysis and prints the text report before
// writing the requested files. A failure in loading or in flushing standard output ends the run
// with 1; a failed file does not stop the files after it.
int main(int argc, char **argv) {
  // Picture files are drawn by their ending; anything else is refused before
  // any work is done.
  const CLI::Validator picture_file(
      [](std::string &path) {
        // The length test keeps the substr start from wrapping round for paths under four
        // characters, which get an empty ending and are refused. Only this copy is lowered, so
        // "A.PNG" passes and keeps its name.
        std::string e = path.size() >= 4 ? path.substr(path.size() - 4) : "";
        for (char &c : e) {
          // std::tolower is undefined for negative values other than EOF, which a plain char may
          // hold for non-ASCII bytes; hence the cast.
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // CLI11 takes an empty string as acceptance and anything else as the error message.
        return e == ".png" || e == ".svg" ? std::string()
                                          : "picture file " + egm::display_name(path) +
                                                " must end in .png or .svg";
      },
      "PICTURE");
  CLI::App app{
      "egmshield-report: the shielding-failure analysis of egmshield for one tower, shown in "
      "full.\nPrints the inputs as read, the striking distances and the four rates; writes "
      "per-current tables and pictures on request. Reads the same files as egmshield and never "
      "writes its output file.",
      "egmshield-report"};
  std::string config;
  std::string geometry;
  std::string params;
  std::string json;
  std::string csv;
  std::string diagram;
  std::string plot;
  // NaN marks that --current was not given; the median is known only after the parameter file has
  // been read, so the default is filled in at the diagram step.
  double current = NAN;
  double angle = 90.0;
  int width = 1200;
  int height = 800;
  int threads = 0;
  auto *config_option = app.add_option(
      "CONFIG", config,
      "configuration file: the geometry, parameter and output file names (default "
      "name_egm3.txt; without one, the built-in tower and parameters)");
  auto *geometry_option = app.add_option(
      "--geometry", geometry,
      "geometry file instead of a configuration file: 14 horizontal positions, then 14 heights, "
      "in metres (needs --params)");
  auto *params_option = app.add_option(
      "--params", params,
      "parameter file instead of a configuration file: rate multiplier 1, slope (degrees), "
      "lowest current (kA), rate multiplier 2, median current (kA), current exponent (needs "
      "--geometry)");
  // needs works in one direction only, so it is set on both options to make them a pair. With
  // that, testing geometry alone is enough later to choose between the two ways of loading.
  geometry_option->needs(params_option)->excludes(config_option);
  params_option->needs(geometry_option)->excludes(config_option);
  app.add_option("--json", json,
                 "write inputs, the four rates and the per-current shares as JSON to this file");
  app.add_option("--csv", csv, "write the per-current table as CSV to this file");
  auto *diagram_option = app.add_option(
      "--diagram", diagram,
      "draw the construction at --current and --angle to this picture (.png or .svg)")
      ->check(picture_file);
  app.add_option("--current", current,
                 "lightning current of the diagram, kA (default: the median current)")
      ->check(CLI::PositiveNumber)
      ->needs(diagram_option);
  app.add_option("--angle", angle,
                 "stroke angle of the diagram, degrees from the ground line, 1 to 179 "
                 "(90: vertical strokes; default 90)")
      ->check(CLI::Range(1.0, 179.0))
      ->needs(diagram_option);
  app.add_option("--plot", plot,
                 "draw the exposed shares against current to this picture (.png or .svg)")
      ->check(picture_file);
  app.add_option("--width", width, "picture width, pixels (default 1200)")
      ->check(CLI::Range(16, 20000));
  app.add_option("--height", height, "picture height, pixels (default 800)")
      ->check(CLI::Range(16, 20000));
  app.add_option("--threads", threads,
                 "threads for the analysis (default 0: all, or OMP_NUM_THREADS)")
      ->check(CLI::NonNegativeNumber);
  // The macro returns from main itself on a bad command line and also after --help, so nothing
  // below runs in those cases.
  CLI11_PARSE(app, argc, argv);

  egm::Dqtrans_initialize();
  egm::run_inputs in = egm::default_inputs();
  std::string source;
  if (!geometry.empty()) {
    if (egm::load_named_files(geometry, params, in) != 0) {
      return 1;
    }
    source = "geometry file " + egm::display_name(geometry) + ", parameter file " +
             egm::display_name(params);
  } else {
    // load_inputs expects an argument list with the configuration file at index 1, so one is
    // rebuilt here without the options. With no CONFIG it holds the program name alone, which
    // makes load_inputs try the default name. The pointers refer to argv and config, which outlive
    // the call.
    std::vector<const char *> args{argv[0]};
    if (!config.empty()) {
      args.push_back(config.c_str());
    }
    if (egm::load_inputs(static_cast<int>(args.size()), args.data(), in) != 0) {
      return 1;
    }
    source = in.config_found == 1
                 ? "configuration file " + egm::display_name(config.empty() ? "name_egm3.txt" : config)
                 : std::string("built-in tower and parameters");
  }

  const egm::report_data data = egm::collect_report(in, source, threads);
  egm::write_text_report(stdout, data);
  // Output may sit in the stdio buffer, so a full disk or similar may show only at this flush. It
  // is checked before the tables and pictures are written.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "egmshield-report: cannot write the report to standard output\n");
    return 1;
  }
  // Results are joined with OR, so one nonzero result is kept even if later files succeed.
  int status = 0;
  if (!json.empty()) {
    status |= egm::write_json_report(json, data);
  }
  if (!csv.empty()) {
    status |= egm::write_csv_report(csv, data);
  }
  if (!diagram.empty()) {
    const double at = std::isnan(current) ? in.parameters[4] : current;
    status |= egm::draw_diagram(diagram, in, at, angle, width, height);
  }
  if (!plot.empty()) {
    status |= egm::draw_plot(plot, data, width, height);
  }
  // Give back the font caches cairo's text filled, so that leak checkers
  // see a clean exit.
  cairo_debug_reset_static_data();
  // Fontconfig must be shut down after cairo has dropped its caches, since those hold fontconfig
  // objects.
  FcFini();
  return status;
}
