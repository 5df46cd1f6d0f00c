// The Python module egmshield: the same engine as the programs, for
// notebooks and scripts. Long calls run with the GIL released and stop on
// Ctrl-C (KeyboardInterrupt); a bad value raises ValueError (with the
// programs' own message for a study or route), a wrong type TypeError, each
// naming the argument.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <toml++/toml.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "fourteen_conductor/fourteen_conductor_study.h"
#include "report/study_report.h"
#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_main.h"
#include "exact/exact_capture.h"
#include "geometry/circle_set.h"
#include "geometry/constants.h"
#include "io/study_file.h"
#include "route/route_files.h"
#include "route/route_study.h"
#include "io/csv.h"
#include "study/analyse_study.h"

namespace py = pybind11;

namespace {

std::atomic<int> running{0};
std::atomic<int> peak{0};

// Run body (given a cancel flag) on a thread of its own with the GIL
// released; every 50 ms the caller looks for a pending signal and, on
// Ctrl-C, cancels the work, waits for it and raises KeyboardInterrupt. An
// exception of body reaches the caller as it was thrown.
template <class Result, class Body>
Result interruptibly(Body body) {
  std::atomic<bool> cancel{false};
  std::future<Result> done;
  {
    py::gil_scoped_release release;
    const int now = ++running;
    for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {
    }
    const struct leave {
      ~leave() { --running; }
    } counted;
    done = std::async(std::launch::async, [&] { return body(cancel); });
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) {
        cancel = true;
        {
          py::gil_scoped_release again;
          done.wait();
        }
        throw py::error_already_set();
      }
    }
  }
  return done.get();
}

// The module's own refusals: TypeError for a wrong type, ValueError for a
// bad value, each naming the argument (and key) at fault.
[[noreturn]] void wrong_type(const std::string &what) { throw py::type_error(what); }
[[noreturn]] void bad_value(const std::string &what) { throw py::value_error(what); }

std::string type_name(const py::handle &v) { return Py_TYPE(v.ptr())->tp_name; }

// A Python str as UTF-8; ValueError naming what for a lone surrogate, which
// no UTF-8 text can hold.
std::string utf8_of(const py::handle &v, const std::string &what) {
  Py_ssize_t size = 0;
  const char *data = PyUnicode_AsUTF8AndSize(v.ptr(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    bad_value(what + ": holds a lone surrogate, which is no Unicode text");
  }
  return std::string(data, static_cast<std::size_t>(size));
}

// A value as shown in a message: its repr, made safe.
std::string shown(const py::handle &v) {
  return egm::display_name(utf8_of(py::repr(v), "a value"));
}

bool is_path(const py::handle &v) {
  return py::isinstance<py::str>(v) || py::isinstance<py::bytes>(v) || py::hasattr(v, "__fspath__");
}

// A file path from a str, bytes or os.PathLike, as the bytes the system
// takes (os.fsencode(os.fspath(v))). TypeError for any other type,
// ValueError for a path the system cannot encode or one holding a NUL byte.
std::string path_of(const py::handle &v, const std::string &argument) {
  if (!is_path(v)) {
    wrong_type(argument + ": a path is a str, bytes or os.PathLike, not " + type_name(v));
  }
  const py::module_ os = py::module_::import("os");
  py::object encoded;
  try {
    encoded = os.attr("fsencode")(os.attr("fspath")(v));
  } catch (py::error_already_set &e) {
    if (e.matches(PyExc_UnicodeError)) {
      bad_value(argument + ": the path holds a character this system's file names cannot hold");
    }
    throw;
  }
  char *data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(encoded.ptr(), &data, &size) != 0) {
    throw py::error_already_set();
  }
  std::string path(data, static_cast<std::size_t>(size));
  if (path.find('\0') != std::string::npos) {
    bad_value(argument + ": the path " + egm::display_name(path) + " holds a NUL byte");
  }
  return path;
}

bool is_instance_of(const py::handle &v, const char *module, const char *type) {
  return PyObject_IsInstance(v.ptr(), py::module_::import(module).attr(type).ptr()) == 1;
}

// Whole numbers: int and the integers of other libraries (numbers.Integral,
// numpy's); bool is not one.
bool is_integer(const py::handle &v) {
  return !py::isinstance<py::bool_>(v) &&
         (py::isinstance<py::int_>(v) || is_instance_of(v, "numbers", "Integral"));
}

bool is_real(const py::handle &v) {
  return !py::isinstance<py::bool_>(v) &&
         (py::isinstance<py::float_>(v) || py::isinstance<py::int_>(v) ||
          is_instance_of(v, "numbers", "Real"));
}

// A whole number within 64 bits; ValueError naming what beyond them.
long long integer_of(const py::handle &v, const std::string &what) {
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr()));
  if (!index) {
    throw py::error_already_set();
  }
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0) {
    bad_value(what + ": " + shown(v) + " is beyond the whole numbers of 64 bits");
  }
  if (n == -1 && PyErr_Occurred() != nullptr) {
    throw py::error_already_set();
  }
  return n;
}

// A number (int, float or any numbers.Real) as a double; TypeError naming
// what for any other type, ValueError for an int beyond the doubles.
double real_of(const py::handle &v, const std::string &what) {
  if (!is_real(v)) {
    wrong_type(what + ": must be a number, not " + type_name(v));
  }
  const double d = PyFloat_AsDouble(v.ptr());
  if (d == -1.0 && PyErr_Occurred() != nullptr) {
    if (PyErr_ExceptionMatches(PyExc_OverflowError) == 0) {
      throw py::error_already_set();
    }
    PyErr_Clear();
    bad_value(what + ": " + shown(v) + " is beyond the range of a double");
  }
  return d;
}

// Whether v is a truth value: bool, or numpy's bool (numpy.bool_), which
// is no bool to Python. numpy is asked only when it is loaded already: a
// value of it exists only then.
bool is_flag(const py::handle &v) {
  if (py::isinstance<py::bool_>(v)) {
    return true;
  }
  const py::dict modules = py::module_::import("sys").attr("modules");
  return modules.contains("numpy") && is_instance_of(v, "numpy", "bool_");
}

bool flag_of(const py::handle &v, const std::string &what) {
  if (!is_flag(v)) {
    wrong_type(what + ": must be True or False, not " + type_name(v));
  }
  return PyObject_IsTrue(v.ptr()) == 1;
}

// A thread count as the programs take it: 0 (all) or more.
int threads_of(const py::handle &v) {
  if (!is_integer(v)) {
    wrong_type("threads: must be an int, not " + type_name(v));
  }
  const long long n = integer_of(v, "threads");
  if (n < 0 || n > std::numeric_limits<int>::max()) {
    bad_value("threads: " + std::to_string(n) + " is outside 0 (all) to " +
              std::to_string(std::numeric_limits<int>::max()));
  }
  return static_cast<int>(n);
}

// count numbers from a sequence (list, tuple, numpy array); the argument
// named in every refusal.
std::vector<double> numbers_of(const py::handle &v, const std::string &argument) {
  if (py::isinstance<py::str>(v) || py::isinstance<py::bytes>(v) || PySequence_Check(v.ptr()) == 0) {
    wrong_type(argument + ": must be a sequence of numbers, not " + type_name(v));
  }
  std::vector<double> out;
  const py::sequence items = py::reinterpret_borrow<py::sequence>(v);
  for (std::size_t k = 0; k < items.size(); ++k) {
    out.push_back(real_of(items[k], argument + "[" + std::to_string(k) + "]"));
  }
  return out;
}

// A dict study is no deeper than this (tower.conductors[k].x is 3 levels).
constexpr int deepest_study_level = 8;

const char *const dict_name = "<dict>";
const std::string dict_prefix = "study dict: ";

toml::table table_of(const py::handle &d, const std::string &where, int depth);

// One value of a dict study, as TOML holds it.
using toml_item = std::variant<bool, std::int64_t, double, std::string, toml::array, toml::table>;

void append(toml::array &a, toml_item &&v) {
  std::visit([&](auto &&x) { a.push_back(std::move(x)); }, std::move(v));
}

// One Python value of a dict study as its TOML value: bool, whole number
// (64 bits), float, str, dict (a table), list or tuple (an array). where is
// its dotted key, for messages.
toml_item toml_value(const py::handle &v, const std::string &where, int depth) {
  const std::string at = dict_prefix + egm::display_name(where);
  if (depth > deepest_study_level) {
    bad_value(at + ": nested deeper than a study goes");
  }
  if (is_flag(v)) {
    return PyObject_IsTrue(v.ptr()) == 1;
  }
  if (is_integer(v)) {
    return static_cast<std::int64_t>(integer_of(v, at));
  }
  if (is_real(v)) {
    return real_of(v, at);
  }
  if (py::isinstance<py::str>(v)) {
    return utf8_of(v, at);
  }
  if (py::isinstance<py::dict>(v)) {
    return table_of(v, where, depth + 1);
  }
  if (py::isinstance<py::list>(v) || py::isinstance<py::tuple>(v)) {
    toml::array a;
    std::size_t k = 0;
    for (const py::handle &item : v) {
      append(a, toml_value(item, where + "[" + std::to_string(k++) + "]", depth + 1));
    }
    return a;
  }
  wrong_type(at + ": a study holds numbers, str, bool, dicts and lists, not " + type_name(v));
}

// The conductors of a dict study: dicts as in a study file, or tuples
// (name, role, x, y) or (name, role, x, y, group); a tuple of any other
// length is refused.
toml::array conductors_of(const py::handle &list, const std::string &where, int depth) {
  static const char *const fields[] = {"name", "role", "x", "y", "group"};
  toml::array a;
  std::size_t k = 0;
  for (const py::handle &c : list) {
    const std::string at = where + "[" + std::to_string(k++) + "]";
    if (!py::isinstance<py::tuple>(c)) {
      append(a, toml_value(c, at, depth + 1));
      continue;
    }
    const py::tuple t = py::reinterpret_borrow<py::tuple>(c);
    if (t.size() != 4 && t.size() != 5) {
      bad_value(dict_prefix + egm::display_name(at) + ": a conductor tuple is (name, role, x, y) "
                "or (name, role, x, y, group), not " + std::to_string(t.size()) + " values");
    }
    toml::table conductor;
    for (std::size_t f = 0; f < t.size(); ++f) {
      std::visit([&](auto &&x) { conductor.insert_or_assign(fields[f], std::move(x)); },
                 toml_value(t[f], at + "." + fields[f], depth + 2));
    }
    a.push_back(std::move(conductor));
  }
  return a;
}

// Whether v is a sequence a profile may be given as: a list, a tuple, a
// numpy array or any other sequence but a str, bytes or a dict.
bool profile_sequence(const py::handle &v) {
  return !py::isinstance<py::str>(v) && !py::isinstance<py::bytes>(v) &&
         !py::isinstance<py::dict>(v) && PySequence_Check(v.ptr()) != 0;
}

// site.ground_profile of a dict study: a sequence of points (a list of
// pairs, a numpy array of shape (n, 2)), each point a sequence, as a TOML
// array of arrays of their numbers; what is no sequence is left to the
// study reader to judge.
toml::array profile_points(const py::handle &v, const std::string &where, int depth) {
  toml::array a;
  const py::sequence points = py::reinterpret_borrow<py::sequence>(v);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const std::string at = where + "[" + std::to_string(k) + "]";
    const py::object point = points[k];
    if (!profile_sequence(point)) {
      append(a, toml_value(point, at, depth + 1));
      continue;
    }
    toml::array xz;
    const py::sequence values = py::reinterpret_borrow<py::sequence>(point);
    for (std::size_t j = 0; j < values.size(); ++j) {
      append(xz, toml_value(values[j], at + "[" + std::to_string(j) + "]", depth + 2));
    }
    a.push_back(std::move(xz));
  }
  return a;
}

// A file a dict study names (key at), given as bytes or os.PathLike, as
// the text of its key: a study's texts are UTF-8, so a path whose bytes
// are not is refused (ValueError).
std::string file_name_of(const py::handle &v, const std::string &at) {
  const std::string where = dict_prefix + egm::display_name(at);
  const std::string path = path_of(v, where);
  if (PyObject *text = PyUnicode_DecodeUTF8(path.data(), static_cast<Py_ssize_t>(path.size()), "strict")) {
    Py_DECREF(text);
    return path;
  }
  PyErr_Clear();
  bad_value(where + ": the path " + egm::display_name(path) +
            " is not UTF-8, which the file names of a study are");
}

// A dict (of a dict study) as a TOML table; its keys must be str. The keys
// are the table's data, never text: a key holding "=", quotes or line
// breaks is one key, which the study reader then judges.
toml::table table_of(const py::handle &d, const std::string &where, int depth) {
  toml::table t;
  const std::string of = where.empty() ? std::string("the study") : egm::display_name(where);
  for (const auto &[key, value] : py::reinterpret_borrow<py::dict>(d)) {
    if (!py::isinstance<py::str>(key)) {
      wrong_type(dict_prefix + "the keys of " + of + " are str, not " + type_name(key));
    }
    const std::string k = utf8_of(key, dict_prefix + "a key of " + of);
    const std::string at = where.empty() ? k : where + "." + k;
    if (at == "tower.conductors" && (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value))) {
      t.insert_or_assign(k, conductors_of(value, at, depth));
    } else if (at == "site.ground_profile" && profile_sequence(value)) {
      t.insert_or_assign(k, profile_points(value, at, depth));
    } else if ((at == "site.ground_profile_file" || at == "tower.geometry_file") &&
               !py::isinstance<py::str>(value) && is_path(value)) {
      t.insert_or_assign(k, file_name_of(value, at));
    } else {
      std::visit([&](auto &&x) { t.insert_or_assign(k, std::move(x)); }, toml_value(value, at, depth));
    }
  }
  return t;
}

// The reader's message (error or warning) for a dict study: the name and
// line of the text it was handed are left out, that text being nobody's to
// read.
std::string dict_message(const std::string &line) {
  const std::string head = "study file " + egm::display_name(dict_name) + ", line ";
  if (line.rfind(head, 0) == 0) {
    std::size_t at = head.size();
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0) {
      ++at;
    }
    if (line.compare(at, 2, ": ") == 0) {
      return dict_prefix + line.substr(at + 2);
    }
  }
  return line;
}

struct named_study {
  egm::study s;
  std::string source;  // as the report names it
};

// A study from a path (str, bytes, os.PathLike) or from a dict shaped as a
// study file. The dict becomes a TOML table through toml++, whose writer
// quotes every key, and the study reader reads that: the same study, to the
// bit, as the equivalent file. ValueError with the reader's message.
named_study study_from(const py::handle &source) {
  named_study n;
  egm::message_capture messages;
  int status = 0;
  const bool dict = py::isinstance<py::dict>(source);
  if (dict) {
    std::ostringstream text;
    text << toml::toml_formatter{table_of(source, "", 1), toml::format_flags::none};
    status = egm::read_study_text(text.str(), dict_name, n.s);
    n.source = "study from Python";
  } else if (is_path(source)) {
    const std::string path = path_of(source, "path_or_dict");
    status = egm::read_study_file(path, n.s);
    n.source = "study file " + egm::display_name(path);
  } else {
    wrong_type("path_or_dict: a study is a path (str, bytes, os.PathLike) or a dict, not " +
               type_name(source));
  }
  if (status != 0) {
    std::string text = messages.text();
    text.erase(text.find_last_not_of('\n') + 1);
    bad_value(dict ? dict_message(text) : text);
  }
  for (const egm::study_problem &p : n.s.warnings) {
    // A warning at a line of a dict's text is the dict's, without the line.
    egm::study_problem said = p;
    const bool of_dict = dict && p.source == "study file " + egm::display_name(dict_name) && p.line > 0;
    if (of_dict) {
      said.source.clear();
      said.line = 0;
    }
    const std::string w = (of_dict ? dict_prefix : std::string()) + egm::problem_text(said);
    if (PyErr_WarnEx(PyExc_UserWarning, w.c_str(), 1) != 0) {
      throw py::error_already_set();
    }
  }
  return n;
}

// A route row's value as the text of its CSV field: None empty (the study's
// value kept), a number as Python writes it, str as it stands, bytes and
// os.PathLike as a path.
std::string route_field(const py::handle &v, const std::string &where) {
  if (v.is_none()) {
    return "";
  }
  if (py::isinstance<py::str>(v)) {
    std::string text = utf8_of(v, where);
    if (text.find('\0') != std::string::npos) {
      bad_value(where + ": " + egm::display_name(text) + " holds a NUL byte");
    }
    return text;
  }
  if (is_path(v)) {
    return path_of(v, where);
  }
  if (is_integer(v)) {
    return std::to_string(integer_of(v, where));
  }
  if (is_real(v)) {
    return utf8_of(py::repr(py::float_(real_of(v, where))), where);
  }
  wrong_type(where + ": a route field is a str, a number, a path or None, not " + type_name(v));
}

// Route rows (dicts of the route file's columns) as the text of a route file.
std::string route_text(const py::handle &source) {
  if (!py::isinstance<py::list>(source) && !py::isinstance<py::tuple>(source)) {
    wrong_type("csv_path_or_rows: a route is a path (str, bytes, os.PathLike) or a list of dicts, "
               "not " + type_name(source));
  }
  std::vector<std::string> columns;
  std::vector<std::vector<std::pair<std::size_t, std::string>>> rows;
  std::size_t r = 0;
  for (const py::handle &row : source) {
    const std::string at = "csv_path_or_rows[" + std::to_string(r++) + "]";
    if (!py::isinstance<py::dict>(row)) {
      wrong_type(at + ": a route row is a dict, not " + type_name(row));
    }
    rows.emplace_back();
    for (const auto &[key, value] : py::reinterpret_borrow<py::dict>(row)) {
      if (!py::isinstance<py::str>(key)) {
        wrong_type(at + ": the keys of a route row are str, not " + type_name(key));
      }
      const std::string k = utf8_of(key, at + ": a key");
      const auto c = static_cast<std::size_t>(std::find(columns.begin(), columns.end(), k) - columns.begin());
      if (c == columns.size()) {
        columns.push_back(k);
      }
      rows.back().emplace_back(c, route_field(value, at + "[" + egm::display_name(k) + "]"));
    }
  }
  std::string text;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    text += (c ? "," : "") + egm::csv_field(columns[c]);
  }
  text += "\n";
  for (const auto &row : rows) {
    std::vector<std::string> fields(columns.size());
    for (const auto &[c, field] : row) {
      fields[c] = field;
    }
    for (std::size_t c = 0; c < fields.size(); ++c) {
      text += (c ? "," : "") + egm::csv_field(fields[c]);
    }
    text += "\n";
  }
  return text;
}

// Every C++ exception left at the module's surface as an ordinary Python
// exception: MemoryError when memory ran out, ValueError for a value a
// library refused, RuntimeError with the reason for anything else.
void translate_exception(std::exception_ptr p) {
  try {
    std::rethrow_exception(p);
  } catch (const py::error_already_set &) {
    throw;
  } catch (const py::cast_error &) {
    PyErr_SetString(PyExc_TypeError, "a value of a type this call cannot take");
  } catch (const py::builtin_exception &) {
    throw;
  } catch (const std::bad_alloc &) {
    PyErr_SetString(PyExc_MemoryError, "out of memory");
  } catch (const std::length_error &) {
    PyErr_SetString(PyExc_MemoryError, "a table larger than memory can hold");
  } catch (const std::invalid_argument &e) {
    PyErr_SetString(PyExc_ValueError, egm::exception_text(e).c_str());
  } catch (const std::out_of_range &e) {
    PyErr_SetString(PyExc_ValueError, egm::exception_text(e).c_str());
  } catch (const std::exception &e) {
    PyErr_SetString(PyExc_RuntimeError, egm::exception_text(e).c_str());
  }
}

// The most stroke lines construction(exact=False) decides (24 bytes each).
constexpr double max_construction_lines = 2e7;

// Text of the engine as a Python str: UTF-8 as it stands, a byte of no UTF-8
// sequence as os.fsdecode gives it (a surrogate escape), so that no id is lost.
py::str text_out(const std::string &text) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape"));
}

py::array_t<double> array(const std::vector<double> &v) { return py::array_t<double>(v.size(), v.data()); }

// The result of a study: its figures, and to_dict() the report's JSON.
struct study_outcome {
  egm::study_report report;
  py::dict to_dict() const {
    return py::module_::import("json").attr("loads")(egm::study_json_text(report));
  }
};

// A figure per phase, per group and for all phases; with ends (I_m's),
// None where no current of the grid exposes the phases.
py::dict figures(const egm::study &s, const egm::study_figures &f, const egm::exposure_ends *ends = nullptr) {
  const auto value = [&](double v, const std::vector<egm::exposure_end> *end, std::size_t at) {
    const bool none = ends != nullptr && (end == nullptr ? ends->total : (*end)[at]) ==
                                             egm::exposure_end::shielded_on_grid;
    return none ? py::object(py::none()) : py::object(py::float_(v));
  };
  py::dict groups, conductors;
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    groups[py::str(s.groups[g])] = value(f.group[g], ends == nullptr ? nullptr : &ends->group, g);
  }
  for (std::size_t k = 0; k < s.conductors.size(); ++k) {
    if (s.conductors[k].role == egm::conductor_role::phase) {
      conductors[py::str(s.conductors[k].name)] =
          value(f.conductor[k], ends == nullptr ? nullptr : &ends->conductor, k);
    }
  }
  py::dict d;
  d["total"] = value(f.total, nullptr, 0);
  d["groups"] = groups;
  d["conductors"] = conductors;
  return d;
}


// The share rates of a study: the total, then "<group>_rate" per group.
py::dict rates_of(const study_outcome &o) {
  py::dict d;
  d["total_rate"] = o.report.result.rate[0];
  for (std::size_t g = 0; g < o.report.input.groups.size(); ++g) {
    d[py::str(o.report.input.groups[g] + "_rate")] = o.report.result.rate[1 + g];
  }
  return d;
}

// The exposed width D(I) per current (m): the total, per group and
// ("conductor <name>") per conductor.
py::dict exposure_of(const study_outcome &o) {
  py::dict d;
  d["total"] = array(o.report.result.total_exposure);
  for (std::size_t g = 0; g < o.report.input.groups.size(); ++g) {
    d[py::str(o.report.input.groups[g])] = array(o.report.result.group_exposure[g]);
  }
  for (std::size_t k = 0; k < o.report.input.conductors.size(); ++k) {
    d[py::str("conductor " + o.report.input.conductors[k].name)] = array(o.report.result.exposure[k]);
  }
  return d;
}

// The share of all phases, then of each group, per current.
py::dict shares_of(const study_outcome &o) {
  py::dict d;
  d["all_phases"] = array(o.report.result.share[0]);
  for (std::size_t g = 0; g < o.report.input.groups.size(); ++g) {
    d[py::str(o.report.input.groups[g])] = array(o.report.result.share[1 + g]);
  }
  return d;
}

// fourteen_conductor(geometry, parameters): egmshield's four rates of 28 geometry
// numbers (m) and 6 parameters, to the bit.
py::dict fourteen_conductor(const py::object &geometry_arg, const py::object &parameters_arg) {
  const std::vector<double> geometry = numbers_of(geometry_arg, "geometry");
  const std::vector<double> parameters = numbers_of(parameters_arg, "parameters");
  if (geometry.size() != 28 || parameters.size() != 6) {
    bad_value("fourteen_conductor() takes 28 geometry numbers (14 positions, then 14 heights, m) "
              "and 6 parameters, not " + std::to_string(geometry.size()) + " and " +
              std::to_string(parameters.size()));
  }
  egm::tower_coordinates xy{};
  std::copy(geometry.begin(), geometry.end(), xy.begin());
  const egm::study s = egm::fourteen_conductor_study(xy, parameters[0], parameters[1], parameters[2],
                                                     parameters[3], parameters[4], parameters[5]);
  const std::vector<double> rates = interruptibly<std::vector<double>>(
      [&](std::atomic<bool> &cancel) { return egm::analyse_study(s, 0, &cancel).rate; });
  py::dict d;
  d["group1_rate"] = rates[1];
  d["group2_rate"] = rates[2];
  d["group3_rate"] = rates[3];
  d["total_rate"] = rates[0];
  return d;
}

// study(path_or_dict, threads): the analysis of a tower study.
study_outcome study(const py::object &source, const py::object &threads_arg) {
  const int threads = threads_of(threads_arg);
  named_study n = study_from(source);
  study_outcome o;
  o.report.input = std::move(n.s);
  o.report.source = n.source;
  o.report.result = interruptibly<egm::study_result>([&](std::atomic<bool> &cancel) {
    return egm::analyse_study(o.report.input, threads, &cancel);
  });
  return o;
}

// (conductor, from, to) on the ground line (m), the conductor 0-based.
using intervals = std::vector<std::tuple<std::size_t, double, double>>;

// ValueError when the sweep of circles at angle theta (radians, turned) and
// the study's spacing would decide more than max_construction_lines stroke
// lines; current (kA) and angle (degrees) as the message shows them.
void check_sweep_size(const egm::study &s, const egm::study_circles &c,
                      const egm::circle_set &circles, double theta, double current, double angle) {
  const egm::sweep_window w =
      egm::sweep_window_of(circles, theta, c.horizontal_pad, c.vertical_pad, s.spacing_m);
  const double lines = (w.end - w.start) / w.step;
  if (lines > max_construction_lines || std::isinf(lines)) {
    std::ostringstream what;
    what << "current_kA: the sweep at " << current << " kA and " << angle
         << " degrees would decide about " << lines << " stroke lines; construction() "
         << "decides at most " << max_construction_lines
         << " (a lower current, a wider spacing_m, or exact=True)";
    bad_value(what.str());
  }
}

// The study's cell (egm::study_cell_runs) at one current and stroke angle,
// by the exact construction or by stroke lines as asked, the arguments
// checked: a finite current above 0 and at most 1e6 kA, an angle of 1 to
// 179 degrees, at most max_construction_lines lines. The lines are each
// decided literally (the same bits as the runs), so that Ctrl-C stops a
// long sweep.
struct asked_cell {
  egm::study s;
  egm::study_cell cell;
};
asked_cell cell_of(const py::object &source, const py::object &current_arg,
                   const py::object &angle_arg, const py::object &exact_arg) {
  const double current = real_of(current_arg, "current_kA");
  if (!(std::isfinite(current) && current > 0.0)) {
    bad_value("current_kA: " + shown(current_arg) + " is not a finite number of kA above 0");
  }
  const double angle = real_of(angle_arg, "angle_degrees");
  if (!(std::isfinite(angle) && angle >= 1.0 && angle <= 179.0)) {
    bad_value("angle_degrees: " + shown(angle_arg) + " is not a number of degrees from 1 to 179");
  }
  const bool exact = flag_of(exact_arg, "exact");
  asked_cell a{study_from(source).s, {}};
  egm::study &s = a.s;
  s.construction = exact ? egm::construction_kind::exact : egm::construction_kind::sweep;
  const double theta = angle / 180.0 * egm::pi;
  const egm::study_circles c = egm::circles_of(s, current, egm::first_circle_set_height(s));
  const egm::circle_set circles{c.x.data(), c.y.data(), c.r.data(), static_cast<int>(c.x.size())};
  // Beyond a million kA the circles dwarf any tower by more than the digits
  // of a double can tell apart: no construction to speak of.
  if (!(current <= 1e6)) {
    bad_value("current_kA: " + shown(current_arg) + " is beyond any lightning current (at most 1e6 kA)");
  }
  if (!exact) {
    check_sweep_size(s, c, circles, egm::turned_angle(s, theta), current, angle);
  }
  a.cell = interruptibly<egm::study_cell>([&](std::atomic<bool> &cancel) {
    return egm::study_cell_runs(s, current, theta, {egm::line_decision::literal, false, &cancel});
  });
  return a;
}

// construction(path_or_dict, current_kA, angle_degrees, exact): the list of
// (conductor name, from_m, to_m) at one current and stroke angle: the
// exact capture intervals, or each conductor's run of stroke lines (none
// for a conductor no line reaches).
py::list construction(const py::object &source, const py::object &current_arg,
                      const py::object &angle_arg, const py::object &exact_arg) {
  const asked_cell a = cell_of(source, current_arg, angle_arg, exact_arg);
  intervals found;
  if (a.s.construction == egm::construction_kind::exact) {
    for (const egm::capture_interval &i : a.cell.intervals) {
      found.emplace_back(static_cast<std::size_t>(i.conductor) - 1, i.from, i.to);
    }
  } else {
    for (std::size_t k = 0; k < a.cell.start.size(); ++k) {
      if (!(a.cell.start[k] == 0.0 && a.cell.end[k] == 0.0)) {
        found.emplace_back(k, a.cell.start[k], a.cell.end[k]);
      }
    }
  }
  py::list out;
  for (const auto &[k, from, to] : found) {
    out.append(py::make_tuple(a.s.conductors[k].name, from, to));
  }
  return out;
}

// exposed_widths(path_or_dict, current_kA, angle_degrees, exact): each
// conductor's width of the same cell, as the rates take it (m).
py::dict exposed_widths(const py::object &source, const py::object &current_arg,
                        const py::object &angle_arg, const py::object &exact_arg) {
  const asked_cell a = cell_of(source, current_arg, angle_arg, exact_arg);
  py::dict out;
  for (std::size_t k = 0; k < a.cell.width.size(); ++k) {
    out[py::str(a.s.conductors[k].name)] = a.cell.width[k];
  }
  return out;
}

// The towers of a route from a path (str, bytes, os.PathLike) or from rows
// (dicts of its columns, study files relative to the working folder);
// ValueError with the reader's message.
std::vector<egm::route_tower> route_towers(const py::object &source) {
  std::vector<egm::route_tower> towers;
  std::string error;
  const bool ok = is_path(source)
                      ? egm::read_route(path_of(source, "csv_path_or_rows"), towers, error)
                      : egm::read_route_text(route_text(source), "./rows", towers, error);
  if (!ok) {
    bad_value(is_path(source)
                  ? "route file " + egm::display_name(path_of(source, "csv_path_or_rows")) + ": " + error
                  : "csv_path_or_rows: " + error);
  }
  return towers;
}

// The backflashover figures of a study as a dict.
py::dict backflash_of(const study_outcome &o) {
  const egm::study &s = o.report.input;
  const egm::study_backflash &b = o.report.result.backflash;
  const auto per_phase = [&](const std::vector<double> &v) {
    py::dict conductors;
    for (std::size_t k = 0; k < s.conductors.size(); ++k) {
      if (s.conductors[k].role == egm::conductor_role::phase) {
        conductors[py::str(s.conductors[k].name)] = v[k];
      }
    }
    return conductors;
  };
  py::dict d;
  d["strokes_to_line"] = b.strokes_to_line;
  d["shield_impedance"] = per_phase(b.shield_impedance);
  d["coupling"] = per_phase(b.coupling);
  d["critical_current"] = figures(s, b.backflash_critical);
  d["first_phase"] = b.first_phase < 0 ? py::object(py::none())
                                       : py::object(py::str(s.conductors[static_cast<std::size_t>(b.first_phase)].name));
  d["bfr"] = b.bfr;
  d["tfr"] = b.tfr;
  return d;
}

// Whether the results cell named column is an I_m of the tower's that no
// current of the grid has, none exposing the phases.
bool shielded(const egm::tower_figures &f, const std::string &column) {
  const std::string im = egm::max_current_key;
  if (column.rfind(im, 0) != 0 || f.max_current_end.empty()) {
    return false;
  }
  if (column == im) {
    return f.max_current_end[0] == egm::exposure_end::shielded_on_grid;
  }
  const auto at = std::find(f.groups.begin(), f.groups.end(), column.substr(im.size() + 1));
  return at != f.groups.end() &&
         f.max_current_end[1 + static_cast<std::size_t>(at - f.groups.begin())] ==
             egm::exposure_end::shielded_on_grid;
}

// One dict per tower, keyed as RESULTS.csv's columns: its id, status,
// study, warning (when one), coordinates (when the route has them) and
// overrides (as used when computed, as given otherwise, NaN for none),
// and, when computed, its SFR and SFFOR (per 100 km and year), I_m (kA;
// None where no current of the grid exposes the phases) with its case
// ("current", "shielded", "above_grid"; None for a group the tower
// lacks), share rate of all phases and of each of its groups, BFR and TFR (per 100
// km and year) and lowest backflash I_c (kA), NaN without.
py::list route_rows(const std::vector<egm::route_tower> &towers,
                    const std::vector<egm::tower_figures> &figures) {
  const bool located = std::any_of(towers.begin(), towers.end(), [](const egm::route_tower &t) {
    return !std::isnan(t.longitude);
  });
  const std::size_t texts = 4, inputs = (located ? 2 : 0) + egm::override_count;
  py::list rows;
  for (std::size_t i = 0; i < towers.size(); ++i) {
    const egm::tower_figures &f = figures[i];
    const std::vector<egm::result_cell> cells = egm::result_cells(towers[i], f, f.groups, located);
    const std::size_t shown = f.status == "ok" ? cells.size() : texts + inputs;
    py::dict r;
    for (std::size_t k = 0; k < shown; ++k) {
      const egm::result_cell &c = cells[k];
      if (c.name == "warning" && c.text.empty()) {
        continue;
      }
      if (c.is_text && c.empty_is_none && c.text.empty()) {
        r[text_out(c.name)] = py::none();
      } else if (c.is_text) {
        r[text_out(c.name)] = text_out(c.text);
      } else if (shielded(f, c.name)) {
        r[text_out(c.name)] = py::none();
      } else {
        r[text_out(c.name)] = c.number;
      }
    }
    rows.append(r);
  }
  return rows;
}

// The line's figures as a dict, as egmshield-line's JSON summary: the
// towers above the targets by their ids, and per figure of the summary the
// towers it is formed over (coverage).
py::dict route_summary(const std::vector<egm::route_tower> &towers, const egm::line_summary &s,
                       double target, double tfr_target) {
  py::dict summary;
  const auto ids = [&](const std::vector<std::size_t> &at) {
    py::list out;
    for (std::size_t i : at) {
      out.append(text_out(towers[i].id));
    }
    return out;
  };
  summary["line_length_m"] = s.length_m;
  summary["towers_computed"] = s.computed;
  summary["towers_failed"] = s.failed;
  for (const egm::summary_figure &g : egm::summary_figures) {
    if (g.per_year_key != nullptr) {
      summary[g.per_year_key] = (s.*g.in).per_year;
    }
  }
  for (const egm::summary_figure &g : egm::summary_figures) {
    summary[g.key] = (s.*g.in).value;
    if (g.in == &egm::line_summary::max_current) {
      summary[egm::max_current_case_key] =
          s.computed > 0 ? py::object(py::str(egm::exposure_case_word(egm::line_max_current_end(s))))
                         : py::object(py::none());
    }
  }
  summary["sffor_target_per_100km_year"] = target;
  summary["tfr_target_per_100km_year"] = tfr_target;
  summary["towers_above_target"] = ids(s.above_target);
  summary["towers_above_tfr_target"] = ids(s.above_tfr_target);
  py::dict coverage;
  for (const egm::summary_figure &g : egm::summary_figures) {
    const egm::line_figure &l = s.*g.in;
    py::dict c;
    c["towers"] = l.towers;
    c["length_m"] = l.length_m;
    if (*g.lacking != '\0') {
      c["reason"] = g.lacking;
    }
    c["lacking"] = ids(l.lacking);
    if (g.in == &egm::line_summary::max_current) {
      c["shielded"] = ids(s.max_current_shielded);
      c["above_grid"] = ids(s.max_current_above_grid);
    }
    coverage[g.key] = c;
  }
  summary["coverage"] = coverage;
  return summary;
}

// route(csv_path_or_rows, threads, target, tfr_target): (rows, summary) of
// a line study, as egmshield-line computes it.
py::tuple route(const py::object &source, const py::object &threads_arg,
                const py::object &target_arg, const py::object &tfr_target_arg) {
  const int threads = threads_of(threads_arg);
  const double target = real_of(target_arg, "target");
  if (!(target >= 0.0 && target <= 1e6)) {
    bad_value("target: " + shown(target_arg) + " is not an SFFOR from 0 to 1e6 per 100 km and year");
  }
  const double tfr_target = real_of(tfr_target_arg, "tfr_target");
  if (!(tfr_target >= 0.0 && tfr_target <= 1e6)) {
    bad_value("tfr_target: " + shown(tfr_target_arg) +
              " is not a TFR from 0 to 1e6 per 100 km and year");
  }
  const std::vector<egm::route_tower> towers = route_towers(source);
  const auto figures_of = interruptibly<std::vector<egm::tower_figures>>(
      [&](std::atomic<bool> &cancel) { return egm::compute_route(towers, threads, &cancel); });
  // The towers that stand for the default span, as egmshield-line says.
  const std::string spans =
      egm::span_warning(towers, egm::towers_without_span(towers, figures_of));
  if (!spans.empty() && PyErr_WarnEx(PyExc_UserWarning, spans.c_str(), 1) != 0) {
    throw py::error_already_set();
  }
  return py::make_tuple(route_rows(towers, figures_of),
                        route_summary(towers, egm::summarise(towers, figures_of, target, tfr_target),
                                      target, tfr_target));
}

}  // namespace

PYBIND11_MODULE(egmshield, m) {
  egm::set_program_name("egmshield");
  py::register_local_exception_translator(translate_exception);
  m.doc() =
      "egmshield: how often lightning slips past a line's shield wires, by the electrogeometric "
      "model.\n\n"
      "fourteen_conductor(geometry, parameters)  egmshield's own analysis: 28 numbers (14 "
      "positions, 14 heights, m) and 6 parameters; the four rates (also as specified(), its "
      "former name).\n"
      "study(path_or_dict, threads=0)   a tower study: SFR, SFFOR (per 100 km and year), I_m "
      "(kA), share rates, per-current tables; with [backflash] BFR and TFR.\n"
      "construction(path_or_dict, current_kA, angle_degrees, exact=True)  each conductor's "
      "capture intervals (exact) or run of stroke lines (sweep) on the ground line.\n"
      "exposed_widths(path_or_dict, current_kA, angle_degrees, exact=True)  each conductor's "
      "exposed width at that current and angle, as the rates take it.\n"
      "route(csv_path_or_rows, threads=0, target=0.05, tfr_target=1)  a line study, as "
      "egmshield-line.\n"
      "Long calls release the GIL and stop on Ctrl-C (KeyboardInterrupt); a bad value raises "
      "ValueError, a wrong type TypeError, a file that cannot be read ValueError, exhausted "
      "memory MemoryError, each naming the argument or the file.";

  static const char *const fourteen_conductor_doc =
      "egmshield's analysis of a 14-conductor tower.\n\n"
      "geometry: 28 numbers, the horizontal positions of conductors 1 to 14, then their "
      "heights (m); conductors 1 and 2 are the shield wires.\n"
      "parameters: 6 numbers: rate multiplier 1, slope (degrees), lowest current (kA), rate "
      "multiplier 2, median current (kA), current exponent.\n"
      "Returns {'group1_rate', 'group2_rate', 'group3_rate', 'total_rate'}, the bits "
      "egmshield computes.";
  m.def("fourteen_conductor", &fourteen_conductor, py::arg("geometry"), py::arg("parameters"),
        fourteen_conductor_doc);
  m.def("specified", &fourteen_conductor, py::arg("geometry"), py::arg("parameters"),
        "The former name of fourteen_conductor().");

  py::class_<study_outcome>(m, "StudyResult",
                            "The figures of a tower study. SFR and SFFOR per 100 km and year, "
                            "I_m in kA, each {'total', 'groups', 'conductors'}.")
      .def_property_readonly("sfr", [](const study_outcome &o) { return figures(o.report.input, o.report.result.sfr); })
      .def_property_readonly("sffor", [](const study_outcome &o) { return figures(o.report.input, o.report.result.sffor); })
      .def_property_readonly("max_current",
                             [](const study_outcome &o) {
                               return figures(o.report.input, o.report.result.max_current,
                                              &o.report.result.max_current_end);
                             },
                             "I_m, kA: None where no current of the grid exposes the phases, nan "
                             "where the highest still does (see warnings)")
      .def_property_readonly("warnings",
                             [](const study_outcome &o) {
                               std::vector<std::string> lines;
                               for (const egm::study_problem &w :
                                    egm::figure_warnings(o.report.input, o.report.result)) {
                                 lines.push_back(egm::problem_text(w));
                               }
                               return lines;
                             },
                             "the warnings about the figures, one line each: the phases still "
                             "exposed at the grid's highest current, and a grid reaching further")
      .def_property_readonly("rates", &rates_of, "the share rates of egmshield's method")
      .def_property_readonly("currents", [](const study_outcome &o) { return array(o.report.result.current); }, "grid currents, kA")
      .def_property_readonly("weights", [](const study_outcome &o) { return array(o.report.result.weight); }, "current weights of the grid steps")
      .def_property_readonly("exposure", &exposure_of,
                             "angle-weighted exposed width D(I) per current, m: total, per "
                             "group, per conductor")
      .def_property_readonly("shares", &shares_of,
                             "angle-weighted share of each group in the exposed width, per "
                             "current (egmshield's method)")
      .def_property_readonly("bfr", [](const study_outcome &o) { return o.report.result.backflash.bfr; },
                             "backflashover rate, per 100 km and year (nan without [backflash])")
      .def_property_readonly("tfr", [](const study_outcome &o) { return o.report.result.backflash.tfr; },
                             "SFFOR of all phases + BFR, per 100 km and year (nan without [backflash])")
      .def_property_readonly("backflash", &backflash_of,
                             "the backflashover: strokes_to_line (per 100 km and year), "
                             "shield_impedance (ohm) and coupling per phase, critical_current "
                             "(kA; {'total', 'groups', 'conductors'}, the lowest), first_phase, "
                             "bfr and tfr; nan (None for first_phase) where not available")
      .def("to_dict", &study_outcome::to_dict, "the figures under the keys of egmshield-report's JSON");

  m.def(
      "study", &study,
      py::arg("path_or_dict"), py::arg("threads") = 0,
      "Analyse a tower study: a study file's path (str, bytes or os.PathLike), or a dict with "
      "the same sections and keys ([tower] conductors as dicts, or as tuples (name, role, x, y) "
      "or (name, role, x, y, group), m, role \"shield\", \"phase\" or \"object\"; [model]; "
      "[currents] kA; [site], its ground_profile a list of (x, z) pairs or a numpy array of "
      "shape (n, 2), m, its span_m the span the tower stands for; [flashover] kV; [backflash] "
      "footing_ohm, soil_resistivity_ohm_m, nominal_kV, ...). threads 0: all.");

  m.def(
      "construction", &construction,
      py::arg("path_or_dict"), py::arg("current_kA"), py::arg("angle_degrees"),
      py::arg("exact") = true,
      "The construction at one current (kA, finite, above 0) and stroke angle (degrees from "
      "level ground, 1 to 179): a list of (conductor, from_m, to_m) on the ground line of the "
      "turned frame, decided against the study's ground (its profile, when it has one) as the "
      "rates are: the exact capture intervals, or with exact=False each conductor's run of "
      "stroke lines (at most 2e7 lines).");

  m.def(
      "exposed_widths", &exposed_widths,
      py::arg("path_or_dict"), py::arg("current_kA"), py::arg("angle_degrees"),
      py::arg("exact") = true,
      "Each conductor's exposed width (m) at one current and stroke angle, as the rates take "
      "it, by name: the width it takes strokes from before the angle's weight (each stroke "
      "line weighed by its horizontal width in the air); the arguments as construction()'s.");

  m.def(
      "route", &route,
      py::arg("csv_path_or_rows"), py::arg("threads") = 0, py::arg("target") = 0.05,
      py::arg("tfr_target") = egm::default_tfr_target,
      "A line study, as egmshield-line: a route file's path (str, bytes or os.PathLike), or a "
      "list of dicts with its columns (tower, study, slope_degrees, ground_flash_density, span_m "
      "(m), cfo_kV, height_offset_m, shield_sag_m, phase_sag_m, footing_ohm (ohm), "
      "soil_resistivity_ohm_m (ohm*m), ground_profile (a profile file); a value is a str, a "
      "number, a path or None for an empty field; files relative to the working folder; "
      "longitude and latitude, WGS84 degrees, as well). Returns (rows, summary): rows keyed as "
      "the results CSV's columns, the summary as the JSON summary of egmshield-line; the SFFOR "
      "and TFR targets are per 100 km and year, 0 to 1e6.");

  m.def("_peak_concurrency", [] { return peak.load(); },
        "how many calls have run at once at the most (for tests of the GIL release)");
}
