// The Python module egmshield: the same engine as the programs, for
// notebooks and scripts. Long calls run with the GIL released and stop on
// Ctrl-C (KeyboardInterrupt); bad input raises ValueError with the
// programs' own message.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "fourteen_conductor/EGM_double_x.h"
#include "apps/report/study_report.h"
#include "diagnostics/messages.h"
#include "exact/exact_capture.h"
#include "geometry/circle_set.h"
#include "io/study_file.h"
#include "line/line_study.h"
#include "line/route_csv.h"
#include "study/analyse_study.h"
#include "study/study_picture.h"

namespace py = pybind11;

namespace {

std::atomic<int> running{0};
std::atomic<int> peak{0};

// Run body (given a cancel flag) on a thread of its own with the GIL
// released; every 50 ms the caller looks for a pending signal and, on
// Ctrl-C, cancels the work, waits for it and raises KeyboardInterrupt.
template <class Result, class Body>
Result interruptibly(Body body) {
  std::atomic<bool> cancel{false};
  std::future<Result> done;
  {
    py::gil_scoped_release release;
    const int now = ++running;
    for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {
    }
    done = std::async(std::launch::async, [&] { return body(cancel); });
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) {
        cancel = true;
        {
          py::gil_scoped_release again;
          done.wait();
        }
        --running;
        throw py::error_already_set();
      }
    }
    --running;
  }
  return done.get();
}

// A Python value written as TOML (inline tables and arrays).
std::string toml_value(const py::handle &v) {
  if (py::isinstance<py::bool_>(v)) {
    return v.cast<bool>() ? "true" : "false";
  }
  if (py::isinstance<py::int_>(v)) {
    return std::to_string(v.cast<long long>());
  }
  if (py::isinstance<py::float_>(v)) {
    const double d = v.cast<double>();
    if (!std::isfinite(d)) {
      return std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf");
    }
    return py::repr(v).cast<std::string>();
  }
  if (py::isinstance<py::str>(v)) {
    std::string out = "\"";
    for (char c : v.cast<std::string>()) {
      if (c == '"' || c == '\\') {
        out += '\\';
      }
      out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out + "\"";
  }
  if (py::isinstance<py::dict>(v)) {
    std::string out = "{ ";
    bool first = true;
    for (const auto &[key, value] : v.cast<py::dict>()) {
      out += (first ? "" : ", ") + py::str(key).cast<std::string>() + " = " + toml_value(value);
      first = false;
    }
    return out + " }";
  }
  if (py::isinstance<py::list>(v) || py::isinstance<py::tuple>(v)) {
    std::string out = "[";
    bool first = true;
    for (const py::handle &item : v) {
      out += (first ? "" : ", ") + toml_value(item);
      first = false;
    }
    return out + "]";
  }
  throw py::value_error("cannot write " + py::repr(v).cast<std::string>() + " in a study");
}

// A study from a file path or from a dict shaped as a study file; a
// conductor may be a tuple (name, role, x, y[, group]).
egm::study study_from(const py::object &source) {
  egm::study s;
  egm::message_capture messages;
  int status = 0;
  if (py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__")) {
    status = egm::read_study_file(py::str(source).cast<std::string>(), s);
  } else if (py::isinstance<py::dict>(source)) {
    std::string text;
    for (const auto &[section, table] : source.cast<py::dict>()) {
      py::object t = py::reinterpret_borrow<py::object>(table);
      if (py::str(section).cast<std::string>() == "tower" && py::isinstance<py::dict>(t) &&
          t.contains("conductors")) {
        py::list conductors;
        for (const py::handle &c : t["conductors"]) {
          if (py::isinstance<py::tuple>(c)) {
            py::tuple u = c.cast<py::tuple>();
            py::dict d;
            d["name"] = u[0];
            d["role"] = u[1];
            d["x"] = u[2];
            d["y"] = u[3];
            if (u.size() > 4) {
              d["group"] = u[4];
            }
            conductors.append(d);
          } else {
            conductors.append(c);
          }
        }
        py::dict copy = t.cast<py::dict>();
        copy["conductors"] = conductors;
        t = copy;
      }
      text += py::str(section).cast<std::string>() + " = " + toml_value(t) + "\n";
    }
    status = egm::read_study_text(text, "<dict>", s);
  } else {
    throw py::value_error("a study is a path or a dict");
  }
  if (status != 0) {
    std::string text = messages.text();
    throw py::value_error(text.substr(0, text.find('\n')));
  }
  for (const std::string &w : s.warnings) {
    if (PyErr_WarnEx(PyExc_UserWarning, w.c_str(), 1) != 0) {
      throw py::error_already_set();
    }
  }
  return s;
}

py::array_t<double> array(const std::vector<double> &v) { return py::array_t<double>(v.size(), v.data()); }

// The result of a study: its figures, and to_dict() the report's JSON.
struct study_outcome {
  egm::study_report report;
  py::dict to_dict() const {
    return py::module_::import("json").attr("loads")(egm::study_json_text(report));
  }
};

py::dict figures(const egm::study &s, const egm::study_figures &f) {
  py::dict groups, conductors;
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    groups[py::str(s.groups[g])] = f.group[g];
  }
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (s.conductors[k].role == egm::conductor_role::phase) {
      conductors[py::str(s.conductors[k].name)] = f.conductor[k];
    }
  }
  py::dict d;
  d["total"] = f.total;
  d["groups"] = groups;
  d["conductors"] = conductors;
  return d;
}

}  // namespace

PYBIND11_MODULE(egmshield, m) {
  egm::set_program_name("egmshield");
  m.doc() =
      "egmshield: how often lightning slips past a line's shield wires, by the electrogeometric "
      "model.\n\n"
      "specified(geometry, parameters)  egmshield's own analysis: 28 numbers (14 positions, 14 "
      "heights, m) and 6 parameters; the four rates.\n"
      "study(path_or_dict, threads=0)   a tower study: SFR, SFFOR (per 100 km and year), I_m "
      "(kA), share rates, per-current tables.\n"
      "construction(path_or_dict, current_kA, angle_degrees, exact=True)  each conductor's "
      "capture intervals (exact) or run of stroke lines (sweep) on the ground line.\n"
      "route(csv_path_or_rows, threads=0)  a line study, as egmshield-line.\n"
      "Long calls release the GIL and stop on Ctrl-C; bad input raises ValueError.";

  m.def(
      "specified",
      [](const std::vector<double> &geometry, const std::vector<double> &parameters) {
        if (geometry.size() != 28 || parameters.size() != 6) {
          throw py::value_error("specified() takes 28 geometry numbers (14 positions, then 14 "
                                "heights, m) and 6 parameters, not " +
                                std::to_string(geometry.size()) + " and " +
                                std::to_string(parameters.size()));
        }
        egm::conductor_xy xy{};
        std::copy(geometry.begin(), geometry.end(), xy.begin());
        const auto rates = interruptibly<std::array<double, 4>>([&](std::atomic<bool> &) {
          std::array<double, 4> r{};
          egm::EGM_double_x(parameters[0], parameters[1], parameters[2], parameters[3], xy,
                            parameters[4], parameters[5], r[0], r[1], r[2], r[3]);
          return r;
        });
        py::dict d;
        d["group1_rate"] = rates[0];
        d["group2_rate"] = rates[1];
        d["group3_rate"] = rates[2];
        d["total_rate"] = rates[3];
        return d;
      },
      py::arg("geometry"), py::arg("parameters"),
      "egmshield's analysis of a 14-conductor tower.\n\n"
      "geometry: 28 numbers, the horizontal positions of conductors 1 to 14, then their "
      "heights (m); conductors 1 and 2 are the shield wires.\n"
      "parameters: 6 numbers: rate multiplier 1, slope (degrees), lowest current (kA), rate "
      "multiplier 2, median current (kA), current exponent.\n"
      "Returns {'group1_rate', 'group2_rate', 'group3_rate', 'total_rate'}, the bits "
      "egmshield computes.");

  py::class_<study_outcome>(m, "StudyResult",
                            "The figures of a tower study. SFR and SFFOR per 100 km and year, "
                            "I_m in kA, each {'total', 'groups', 'conductors'}.")
      .def_property_readonly("sfr", [](const study_outcome &o) { return figures(o.report.input, o.report.result.sfr); })
      .def_property_readonly("sffor", [](const study_outcome &o) { return figures(o.report.input, o.report.result.sffor); })
      .def_property_readonly("max_current", [](const study_outcome &o) { return figures(o.report.input, o.report.result.max_current); })
      .def_property_readonly("rates", [](const study_outcome &o) {
        py::dict d;
        d["total_rate"] = o.report.result.rate[0];
        for (std::size_t g = 0; g < o.report.input.groups.size(); ++g) {
          d[py::str(o.report.input.groups[g] + "_rate")] = o.report.result.rate[1 + g];
        }
        return d;
      }, "the specified share rates")
      .def_property_readonly("currents", [](const study_outcome &o) { return array(o.report.result.current); }, "grid currents, kA")
      .def_property_readonly("weights", [](const study_outcome &o) { return array(o.report.result.weight); }, "current weights of the grid steps")
      .def_property_readonly("exposure", [](const study_outcome &o) {
        py::dict d;
        d["total"] = array(o.report.result.total_exposure);
        for (std::size_t g = 0; g < o.report.input.groups.size(); ++g) {
          d[py::str(o.report.input.groups[g])] = array(o.report.result.group_exposure[g]);
        }
        for (std::size_t k = 0; k < o.report.input.conductors.size(); ++k) {
          d[py::str("conductor " + o.report.input.conductors[k].name)] = array(o.report.result.exposure[k]);
        }
        return d;
      }, "angle-weighted exposed width D(I) per current, m: total, per group, per conductor")
      .def_property_readonly("shares", [](const study_outcome &o) {
        py::dict d;
        d["all_phases"] = array(o.report.result.share[0]);
        for (std::size_t g = 0; g < o.report.input.groups.size(); ++g) {
          d[py::str(o.report.input.groups[g])] = array(o.report.result.share[1 + g]);
        }
        return d;
      }, "angle-weighted share of each group in the exposed width, per current (the specified method)")
      .def("to_dict", &study_outcome::to_dict, "the figures under the keys of egmshield-report's JSON");

  m.def(
      "study",
      [](const py::object &source, int threads) {
        study_outcome o;
        o.report.input = study_from(source);
        o.report.source = py::isinstance<py::dict>(source)
                              ? std::string("study from Python")
                              : "study file \"" + py::str(source).cast<std::string>() + "\"";
        o.report.result = interruptibly<egm::study_result>([&](std::atomic<bool> &cancel) {
          return egm::analyse_study(o.report.input, threads, &cancel);
        });
        return o;
      },
      py::arg("path_or_dict"), py::arg("threads") = 0,
      "Analyse a tower study: a study file's path, or a dict with the same sections and keys "
      "([tower] conductors as dicts or tuples (name, role, x, y[, group]), m; [model]; "
      "[currents] kA; [site]; [flashover] kV). threads 0: all.");

  m.def(
      "construction",
      [](const py::object &source, double current, double angle, bool exact) {
        const egm::study s = study_from(source);
        py::list out;
        if (exact) {
          const egm::study_circles c = egm::circles_of(s, current, egm::first_construction_height(s));
          const egm::exact_capture e = egm::exact_capture_of(
              {c.x.data(), c.y.data(), c.r.data(), static_cast<int>(c.x.size())},
              egm::turned_angle(s, angle / 180.0 * 3.141592653589793), c.distances.ground);
          for (const egm::capture_interval &i : e.intervals) {
            out.append(py::make_tuple(s.conductors[static_cast<std::size_t>(i.conductor)].name, i.from, i.to));
          }
        } else {
          const egm::sweep_picture p = egm::study_sweep_lines(s, current, angle);
          for (std::size_t k = 0; k < p.conductors.size(); ++k) {
            if (!(p.start[k] == 0.0 && p.end[k] == 0.0)) {
              out.append(py::make_tuple(p.conductors[k].name, p.start[k], p.end[k]));
            }
          }
        }
        return out;
      },
      py::arg("path_or_dict"), py::arg("current_kA"), py::arg("angle_degrees"),
      py::arg("exact") = true,
      "The construction at one current (kA) and stroke angle (degrees from level ground): a "
      "list of (conductor, from_m, to_m) on the ground line of the turned frame: the exact "
      "capture intervals, or with exact=False each conductor's run of stroke lines.");

  m.def(
      "route",
      [](const py::object &source, int threads, double target) {
        std::vector<egm::route_tower> towers;
        std::string error;
        bool ok = false;
        if (py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__")) {
          ok = egm::read_route(py::str(source).cast<std::string>(), towers, error);
        } else {
          // Rows as dicts: written as a route file in the working folder.
          std::vector<std::string> columns;
          std::string text;
          for (const py::handle &row : source) {
            for (const auto &[key, value] : row.cast<py::dict>()) {
              const std::string k = py::str(key).cast<std::string>();
              if (std::find(columns.begin(), columns.end(), k) == columns.end()) {
                columns.push_back(k);
              }
            }
          }
          for (std::size_t c = 0; c < columns.size(); ++c) {
            text += (c ? "," : "") + egm::csv_field(columns[c]);
          }
          text += "\n";
          for (const py::handle &row : source) {
            const py::dict d = row.cast<py::dict>();
            for (std::size_t c = 0; c < columns.size(); ++c) {
              const py::str key(columns[c]);
              text += (c ? "," : "") + (d.contains(key) ? egm::csv_field(py::str(d[key]).cast<std::string>()) : std::string());
            }
            text += "\n";
          }
          ok = egm::read_route_text(text, "./rows", towers, error);
        }
        if (!ok) {
          throw py::value_error(error);
        }
        const auto figures_of = interruptibly<std::vector<egm::tower_figures>>([&](std::atomic<bool> &cancel) {
          std::vector<egm::tower_figures> f(towers.size());
          for (std::size_t i = 0; i < towers.size() && !cancel; ++i) {
            f[i] = egm::compute_tower(towers[i], threads);
          }
          return f;
        });
        const egm::line_summary s = egm::summarise(towers, figures_of, target);
        py::list rows;
        for (std::size_t i = 0; i < towers.size(); ++i) {
          const egm::tower_figures &f = figures_of[i];
          py::dict r;
          r["tower"] = towers[i].id;
          r["status"] = f.status;
          if (!f.warning.empty()) {
            r["warning"] = f.warning;
          }
          if (f.status == "ok") {
            r["span_m"] = f.span_m;
            r["sfr_per_100km_year"] = f.sfr[0];
            r["sffor_per_100km_year"] = f.sffor[0];
            r["max_shielding_current_kA"] = f.max_current[0];
            r["total_rate"] = f.rate[0];
          }
          rows.append(r);
        }
        py::dict summary;
        summary["line_length_m"] = s.length_m;
        summary["shielding_failures_per_year"] = s.failures_per_year;
        summary["flashovers_per_year"] = s.flashovers_per_year;
        summary["sfr_per_100km_year"] = s.sfr;
        summary["sffor_per_100km_year"] = s.sffor;
        py::list above;
        for (std::size_t i : s.above_target) {
          above.append(towers[i].id);
        }
        summary["towers_above_target"] = above;
        return py::make_tuple(rows, summary);
      },
      py::arg("csv_path_or_rows"), py::arg("threads") = 0, py::arg("target") = 0.05,
      "A line study, as egmshield-line: a route file's path, or a list of dicts with its "
      "columns (tower, study, slope_degrees, ground_flash_density, span_m (m), cfo_kV, "
      "height_offset_m, shield_sag_m, phase_sag_m). Returns (rows, summary); the SFFOR target "
      "is per 100 km and year.");

  m.def("_peak_concurrency", [] { return peak.load(); },
        "how many calls have run at once at the most (for tests of the GIL release)");
}
