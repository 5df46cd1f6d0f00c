// egmshield-report: the shielding analysis of egmshield, shown in full: the
// inputs as read, the striking distances, all four rates, per-current tables
// as JSON or CSV, and pictures of the construction and of the shares.
#include <CLI/CLI.hpp>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fourteen_conductor/run_checks.h"
#include "fourteen_conductor/sweep_lines.h"
#include "fourteen_conductor/sweep_plan.h"
#include "pictures/draw_diagram.h"
#include "pictures/draw_plot.h"
#include "command_line/command_line.h"
#include "command_line/progress.h"
#include "report/fourteen_conductor_report.h"
#include "report/study_report.h"
#include "study/study_picture.h"
#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_main.h"
#include "geometry/constants.h"
#include "io/load_inputs.h"
#include "io/plausibility.h"
#include "io/same_file.h"
#include "fourteen_conductor/fourteen_conductor_study.h"
#include "io/study_file.h"
#include "io/write_file.h"

namespace {

// What the command line asks for.
struct report_request {
  std::string study;
  std::string config, geometry, params;
  std::string json, csv, diagram, plot;
  double current = egm::not_given;  // kA; NaN: the median current
  double angle = 90.0;   // degrees
  int width = 1200;
  int height = 800;
  int threads = 0;
  bool compare = false;  // the study with both constructions side by side
  bool quiet = false;    // no progress of a study on standard error
};

// "rate multiplier 1, slope (degrees), ..." from the parameter table.
std::string parameter_list() {
  std::string text;
  for (const egm::parameter_info &p : egm::parameter_table) {
    text += (text.empty() ? "" : ", ") + std::string(p.name);
    if (*p.unit != '\0') {
      text += " (" + std::string(p.unit) + ")";
    }
  }
  return text;
}

void add_options(CLI::App &app, report_request &r) {
  // Picture files are drawn by their ending; anything else is refused before
  // any work is done. Standard output ("-") and a device take a PNG.
  const CLI::Validator picture_file(
      [](std::string &path) {
        if (egm::place_of(path) != egm::output_place::file) {
          return std::string();
        }
        std::string e = path.size() >= 4 ? path.substr(path.size() - 4) : "";
        for (char &c : e) {
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return e == ".png" || e == ".svg" ? std::string()
                                          : "picture file " + egm::display_name(path) +
                                                " must end in .png or .svg";
      },
      "PICTURE");
  auto *config_option = app.add_option(
      "CONFIG", r.config,
      std::string("configuration file: the geometry, parameter and output file names (default ") +
          egm::default_configuration_name +
          "; without one, the built-in tower and parameters)");
  auto *geometry_option = app.add_option(
      "--geometry", r.geometry,
      "geometry file instead of a configuration file: 14 horizontal positions, then 14 heights, "
      "in metres (needs --params)");
  auto *params_option = app.add_option(
      "--params", r.params,
      "parameter file instead of a configuration file: " + parameter_list() +
          " (needs --geometry)");
  geometry_option->needs(params_option)->excludes(config_option);
  params_option->needs(geometry_option)->excludes(config_option);
  app.add_option("--study", r.study,
                 "study file (TOML): any tower, the EGM model, currents, site and flashover; "
                 "reports SFR, SFFOR and I_m per conductor, group and line")
      ->excludes(config_option)
      ->excludes(geometry_option)
      ->excludes(params_option);
  app.add_flag("--compare-construction", r.compare,
               "with --study: the SFR, SFFOR, I_m and share rate of all phases by stroke lines "
               "(spacing_m apart) and by the exact construction, side by side")
      ->needs("--study");
  app.add_option("--json", r.json,
                 "write inputs, the four rates and the per-current shares as JSON to this file (-: to "
                 "standard output, instead of the report)")
      ->check(egm::output_name());
  app.add_option("--csv", r.csv, "write the per-current table as CSV to this file")
      ->check(egm::output_name());
  auto *diagram_option =
      app.add_option("--diagram", r.diagram,
                     "draw the construction at --current and --angle to this picture (.png or "
                     ".svg)")
          ->check(egm::output_name())
          ->check(picture_file);
  app.add_option("--current", r.current,
                 "lightning current of the diagram, kA (default: the median current)")
      ->check(egm::finite_number(0.0, HUGE_VAL, false, "a finite number of kA above 0"))
      ->needs(diagram_option);
  app.add_option("--angle", r.angle,
                 "stroke angle of the diagram, degrees from the ground line, 1 to 179 "
                 "(90: vertical strokes)")
      ->capture_default_str()
      ->check(egm::finite_number(1.0, 179.0, true, "a number of degrees from 1 to 179"))
      ->needs(diagram_option);
  app.add_option("--plot", r.plot,
                 "draw the exposed shares against current to this picture (.png or .svg)")
      ->check(egm::output_name())
      ->check(picture_file);
  app.add_option("--width", r.width, "picture width, pixels")
      ->capture_default_str()
      ->check(egm::whole_number(16, 20000, "a whole number of pixels from 16 to 20000"));
  app.add_option("--height", r.height, "picture height, pixels")
      ->capture_default_str()
      ->check(egm::whole_number(16, 20000, "a whole number of pixels from 16 to 20000"));
  app.add_option("--threads", r.threads,
                 "threads for the analysis (0: all, or OMP_NUM_THREADS)")
      ->capture_default_str()
      ->check(egm::whole_number(0, INT_MAX, "a whole number of threads, 0 or more"));
  app.add_flag("--quiet", r.quiet,
               "with --study: no progress (cells done of all, elapsed, left) on standard error; "
               "it is shown only when standard error is a terminal");
}

// A picture shows a few thousand stroke lines at the most; a diagram that
// would hold more is refused before any work.
constexpr int max_diagram_lines = 20000;

// Returns 0 when a diagram of this window can be drawn, else 1 after a
// message.
int refuse_large_diagram(const egm::sweep_window &w, double current, double angle) {
  const double lines = (w.end - w.start) / w.step;
  if (lines > max_diagram_lines || std::isinf(lines)) {
    egm::report_error("the diagram at %g kA and %g degrees would hold about %.3g stroke lines; "
                      "a picture shows at most %d (choose a lower --current)",
                      current, angle, lines, max_diagram_lines);
    return 1;
  }
  return 0;
}

// The current of the diagram, kA: as asked, or the median current.
double diagram_current(const report_request &r, const egm::run_inputs &in) {
  return std::isnan(r.current) ? in.parameters[egm::parameter::median_current] : r.current;
}

// Read the inputs the request names. Returns 0, or 1 after a message.
int load_request(const report_request &r, egm::run_inputs &in, std::string &source) {
  if (!r.geometry.empty()) {
    source = "geometry file " + egm::display_name(r.geometry) + ", parameter file " +
             egm::display_name(r.params);
    return egm::load_named_files(r.geometry, r.params, in);
  }
  const bool named = !r.config.empty();
  const std::string config = named ? r.config : egm::default_configuration_name;
  if (egm::load_configuration(config, named, in) != 0) {
    return 1;
  }
  source = in.configuration_read == 1 ? "configuration file " + egm::display_name(config)
                                : std::string("built-in tower and parameters");
  return 0;
}

// What each file asked for holds: the JSON and the CSV text, the diagram
// and the plot drawn to a path (0, or 1 after a message).
struct report_files {
  std::function<std::string()> json, csv;
  std::function<int(const std::string &)> diagram, plot;
};

// The files a request may ask for, in the order they are checked and
// written: what the messages call each, its option's path in the request,
// whether it is a picture (its temporary keeps the ending, its name is
// checked as one), and how its staged file is written from the
// report_files (0, or 1 after a message).
struct report_output {
  const char *what;
  std::string report_request::*path;
  bool picture;
  int (*write)(egm::output_file &o, const report_files &files);
};
const report_output report_outputs[] = {
    {"JSON file", &report_request::json, false,
     [](egm::output_file &o, const report_files &f) { return egm::write_output(o, f.json()); }},
    {"CSV file", &report_request::csv, false,
     [](egm::output_file &o, const report_files &f) { return egm::write_output(o, f.csv()); }},
    {"picture", &report_request::diagram, true,
     [](egm::output_file &o, const report_files &f) { return egm::write_output_with(o, f.diagram); }},
    {"picture", &report_request::plot, true,
     [](egm::output_file &o, const report_files &f) { return egm::write_output_with(o, f.plot); }},
};

// The rows of report_outputs the request asks for (a path given), in order.
std::vector<const report_output *> outputs_asked(const report_request &r) {
  std::vector<const report_output *> asked;
  for (const report_output &o : report_outputs) {
    if (!(r.*o.path).empty()) {
      asked.push_back(&o);
    }
  }
  return asked;
}

// The files the request writes (outputs_asked), with their kinds.
std::vector<egm::output_file> outputs_of(const report_request &r) {
  std::vector<egm::output_file> out;
  for (const report_output *asked : outputs_asked(r)) {
    egm::output_file o;
    o.what = asked->what;
    o.path = r.*asked->path;
    o.picture = asked->picture;
    out.push_back(o);
  }
  return out;
}

// The outputs are sound (egm::check_outputs), claimed for this process
// (no other writes them meanwhile), and what earlier runs killed part-way
// left beside them is gone. Returns 0, or 1 after a message.
int prepare_outputs(std::vector<egm::output_file> &outputs,
                    const std::vector<egm::named_input> &inputs, egm::output_claims &claims) {
  for (const egm::output_file &o : outputs) {
    if (o.picture && egm::place_of(o.path) == egm::output_place::file &&
        egm::check_picture_name(o.path) != 0) {
      return 1;
    }
  }
  if (egm::check_outputs(outputs, inputs) != 0 || claims.claim(outputs) != 0) {
    return 1;
  }
  for (const egm::output_file &o : outputs) {
    egm::remove_leftovers(o);
  }
  return 0;
}

// The text report is out; 0, or 1 after a message when it could not be
// written. The files are written all the same.
int flush_report() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    const int err = errno;
    egm::report_error("cannot write the report to standard output: %s; the files asked for "
                      "are written all the same",
                      std::strerror(err));
    return 1;
  }
  return 0;
}

// Fill each output asked for, each by its row of report_outputs, then
// replace them together. Returns 0, or 1 after a message.
int write_outputs(const report_request &r, std::vector<egm::output_file> &outputs,
                  const report_files &files) {
  const std::vector<const report_output *> asked = outputs_asked(r);
  return egm::stage_and_replace(outputs, [&](egm::output_file &o) {
    return asked[static_cast<std::size_t>(&o - outputs.data())]->write(o, files);
  });
}

// Before any work: the outputs are sound, and the diagram holds no more
// lines than a picture can show. Returns 0, or 1 after a message.
int check_request(const report_request &r, const egm::run_inputs &in,
                  std::vector<egm::output_file> &outputs, egm::output_claims &claims) {
  if (prepare_outputs(outputs,
                      {{"configuration file", in.config_name},
                       {"geometry file", in.geometry_name},
                       {"parameter file", in.parameter_name}},
                      claims) != 0) {
    return 1;
  }
  if (!r.diagram.empty()) {
    const double current = diagram_current(r, in);
    const egm::sweep_plan plan(current, r.angle / 180.0 * egm::pi,
                               in.parameters[egm::parameter::slope_degrees], in.xy);
    if (refuse_large_diagram(plan.window, current, r.angle) != 0) {
      return 1;
    }
  }
  return 0;
}

// The analysis, the text report and every file asked for.
int run_report(const report_request &r) {
  egm::run_inputs in = egm::default_inputs();
  std::string source;
  std::vector<egm::output_file> outputs = outputs_of(r);
  egm::output_claims claims;
  if (load_request(r, in, source) != 0 || check_request(r, in, outputs, claims) != 0) {
    return 1;
  }
  namespace pm = egm::parameter;
  egm::warn_meaningless_inputs(in);
  egm::warn_thread_request(r.threads);
  egm::warn_run_size(in.parameters[pm::slope_degrees], in.parameters[pm::lowest_current], in.xy);
  egm::study_report report{source, egm::study_of_inputs(in), {}};
  report.result = egm::analyse_study(report.input, r.threads);
  egm::warn_meaningless_rate("the total rate", report.result.rate[0]);
  // An output on standard output holds it alone: no report there.
  const bool reported = !egm::any_on_standard_output(outputs);
  if (reported) {
    egm::write_fourteen_conductor_text(stdout, report);
  }
  const int shown = reported ? flush_report() : 0;
  return shown |
         write_outputs(r, outputs,
                       {[&] { return egm::fourteen_conductor_json_text(report); },
                        [&] { return egm::fourteen_conductor_csv_text(report); },
                        [&](const std::string &path) {
                          const egm::sweep_picture sweep =
                              egm::sweep_lines(diagram_current(r, in), r.angle,
                                               in.parameters[pm::slope_degrees], in.xy);
                          return egm::draw_diagram(path, sweep, r.width, r.height);
                        },
                        [&](const std::string &path) {
                          return egm::draw_plot(path, egm::share_plot_of(report), r.width,
                                                r.height);
                        }});
}

// The analysis of a study, its progress on standard error when wanted: in
// cells, or over a ground profile in steps (its preparation counted too).
egm::study_result analyse_with_progress(const egm::study &s, const report_request &r) {
  if (!egm::progress_wanted(r.quiet)) {
    return egm::analyse_study(s, r.threads);
  }
  egm::study_progress progress;
  egm::progress_watch watch(s.profile.x.empty() ? "cells" : "steps", [&] {
    return std::make_pair(progress.done.load(), progress.total.load());
  });
  egm::study_result result =
      egm::analyse_study(s, r.threads, nullptr, egm::line_decision::runs, &progress);
  watch.finish();
  return result;
}

// A study: its report, and the JSON and CSV asked for.
int run_study_report(const report_request &r) {
  egm::study_report report;
  report.source = "study file " + egm::display_name(r.study);
  if (egm::read_study_file(r.study, report.input) != 0) {
    return 1;
  }
  std::vector<egm::named_input> inputs{{"study file", r.study}};
  for (const std::string &path : report.input.files_read) {
    inputs.push_back({"file named in the study", path});
  }
  std::vector<egm::output_file> outputs = outputs_of(r);
  egm::output_claims claims;
  if (prepare_outputs(outputs, inputs, claims) != 0) {
    return 1;
  }
  const double current = std::isnan(r.current) ? report.input.currents.median_kA : r.current;
  if (!r.diagram.empty()) {
    const egm::study_circles c =
        egm::circles_of(report.input, current, egm::first_circle_set_height(report.input));
    const egm::circle_set circles{c.x.data(), c.y.data(), c.r.data(),
                                  static_cast<int>(c.x.size())};
    const egm::sweep_window w = egm::sweep_window_of(
        circles, egm::turned_angle(report.input, r.angle / 180.0 * egm::pi), c.horizontal_pad,
        c.vertical_pad, report.input.spacing_m);
    if (refuse_large_diagram(w, current, r.angle) != 0) {
      return 1;
    }
  }
  egm::warn_thread_request(r.threads);
  report.result = analyse_with_progress(report.input, r);
  egm::warn_meaningless_rate("the total SFR", report.result.sfr.total);
  for (const egm::study_problem &w : egm::figure_warnings(report.input, report.result)) {
    egm::report_warning("%s", egm::problem_text(w).c_str());
  }
  const bool reported = !egm::any_on_standard_output(outputs);
  if (reported) {
    egm::write_study_text(stdout, report);
  }
  if (r.compare) {
    egm::study other = report.input;
    other.construction = other.construction == egm::construction_kind::exact
                             ? egm::construction_kind::sweep
                             : egm::construction_kind::exact;
    const egm::study_result second = analyse_with_progress(other, r);
    const bool exact_first = report.input.construction == egm::construction_kind::exact;
    if (reported) {
      egm::write_construction_comparison(stdout, report.input.spacing_m,
                                         exact_first ? second : report.result,
                                         exact_first ? report.result : second);
    }
  }
  const int shown = reported ? flush_report() : 0;
  return shown |
         write_outputs(r, outputs,
                       {[&] { return egm::study_json_text(report); },
                        [&] { return egm::study_csv_text(report); },
                        [&](const std::string &path) {
                          return egm::draw_diagram(
                              path, egm::study_sweep_lines(report.input, current, r.angle),
                              r.width, r.height, egm::diagram_ground_of(report.input));
                        },
                        [&](const std::string &path) {
                          return egm::draw_plot(path, egm::exposure_plot_of(report), r.width,
                                                r.height);
                        }});
}

// The program itself: status 0, or 1 after a message.
int run(int argc, char **argv) {
  CLI::App app{
      "egmshield-report: the shielding-failure analysis of egmshield for one tower, shown in "
      "full.\nPrints the inputs as read, the striking distances and the four rates; writes "
      "per-current tables and pictures on request. Reads the same files as egmshield and never "
      "writes its output file.",
      "egmshield-report"};
  report_request request;
  add_options(app, request);
  // The files asked for do not depend on standard output being read: a
  // closed pipe fails the write (of the help too), which is reported,
  // instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  if (const int status = egm::parse_command_line(app, argc, argv); status >= 0) {
    return status;
  }
  const int status = request.study.empty() ? run_report(request) : run_study_report(request);
  // Give back the font caches cairo's text filled, so that leak checkers
  // see a clean exit.
  cairo_debug_reset_static_data();
  FcFini();
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  egm::set_program_name("egmshield-report");
  return egm::run_main([&] { return run(argc, argv); });
}
