// egmshield-line: the shielding of a whole route, tower by tower, on one
// machine or, built with MPI, spread over the ranks of a cluster.
//
//   egmshield-line ROUTE.csv --out RESULTS.csv [--json FILE] [--plot FILE]
//                  [--geojson FILE] [--map FILE] [--map-figure sffor|tfr]
//                  [--width PX] [--height PX] [--resume] [--threads N]
//                  [--quiet] [--target SFFOR] [--tfr-target TFR]
#include <CLI/CLI.hpp>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef EGMSHIELD_MPI
#include <mpi.h>

#include <condition_variable>
#include <exception>
#include <thread>
#endif

#include "apps/egmshield-line/launcher.h"
#include "study/threads.h"
#include "route/route_files.h"
#include "command_line/command_line.h"
#include "command_line/progress.h"
#include "pictures/picture.h"
#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_main.h"
#include "io/same_file.h"
#include "io/write_file.h"
#include "route/route_study.h"

namespace {

// Ctrl-C: no new computation starts, those under way finish. A second one,
// or SIGTERM: those under way are cancelled too.
volatile std::sig_atomic_t interrupted = 0;
std::atomic<bool> cancelled{false};

void on_interrupt(int sig) {
  if (interrupted != 0 || sig == SIGTERM) {
    cancelled.store(true);
  }
  interrupted = 1;
}

struct line_request {
  std::string route, out, json, plot, geojson, map;
  std::string map_figure = "sffor";
  int width = 0, height = 0;  // pixels; 0: each picture's own size
  bool resume = false, quiet = false;
  int threads = 0;
  double target = 0.05;
  double tfr_target = egm::default_tfr_target;
};

// The distinct computations of a route (distinct_computations), with what
// became of each.
struct route_tasks {
  std::vector<std::uint64_t> key;          // per task
  std::vector<std::size_t> first;          // a tower of each task
  std::vector<int> of_tower;               // per tower, -1 for a row error
  std::vector<egm::tower_figures> result;  // per task
  std::vector<bool> done;
  std::vector<bool> journaled;
};

route_tasks tasks_of(const std::vector<egm::route_tower> &towers,
                     const egm::study_file_lists &files) {
  egm::route_computations c = egm::distinct_computations(towers, files);
  route_tasks t;
  t.key = std::move(c.key);
  t.first = std::move(c.first);
  t.of_tower = std::move(c.of_tower);
  t.result.resize(t.key.size());
  t.done.assign(t.key.size(), false);
  t.journaled.assign(t.key.size(), false);
  return t;
}

// The version of the journal at path, header its first line
// (egm::journal_version: a byte order mark and CRLF read as well), when
// this program reuses it (3 or 4); 0 after a warning when not.
int journal_of_this_version(const std::string &path, const std::string &header) {
  const int version = egm::journal_version(header);
  if (version == 1) {
    egm::report_warning("journal %s is of an earlier version, without checksums; not reused",
                        egm::display_name(path).c_str());
    return 0;
  }
  if (version == 2) {
    egm::report_warning("journal %s is of an earlier version, without the backflashover's "
                        "figures; not reused",
                        egm::display_name(path).c_str());
    return 0;
  }
  if (version != 3 && version != egm::journal_version_written) {
    egm::report_warning("%s is no journal of egmshield-line; not reused",
                        egm::display_name(path).c_str());
    return 0;
  }
  return version;
}

// What the lines of a journal gave: computations taken, lines of other
// inputs, lines damaged, lines of version 3 with an I_m that is no current
// (its case unknown: computed again).
struct journal_tally {
  int reused = 0, stale = 0, damaged = 0, uncased = 0;
};

// The journal's lines after its header, of that version, into the tasks
// they belong to (the first for each task), counted.
journal_tally take_journal_lines(std::istream &in, route_tasks &t, int version) {
  std::map<std::uint64_t, std::size_t> index;
  for (std::size_t k = 0; k < t.key.size(); ++k) {
    index[t.key[k]] = k;
  }
  journal_tally n;
  std::string line;
  while (std::getline(in, line)) {
    std::uint64_t key = 0;
    egm::tower_figures f;
    if (!egm::parse_journal_line(line, key, f, version)) {
      ++n.damaged;
      continue;
    }
    const auto found = index.find(key);
    if (found == index.end()) {
      ++n.stale;
      continue;
    }
    if (f.max_current_end.size() != f.max_current.size()) {
      ++n.uncased;
      continue;
    }
    if (!t.done[found->second]) {
      t.result[found->second] = f;
      t.done[found->second] = true;
      t.journaled[found->second] = true;
      ++n.reused;
    }
  }
  return n;
}

// Take the journal's computations whose inputs are unchanged: lines that
// pass their checksum and hold figures a computation can give.
void reuse_journal(const std::string &path, route_tasks &t, bool quiet) {
  std::ifstream in(path);
  std::string header;
  const int version =
      !in || !std::getline(in, header) ? 0 : journal_of_this_version(path, header);
  if (version == 0) {
    return;
  }
  const journal_tally n = take_journal_lines(in, t, version);
  if (n.damaged > 0) {
    egm::report_warning("journal %s: %s (cut short, or changed since written) not reused",
                        egm::display_name(path).c_str(),
                        egm::counted(n.damaged, "damaged line", "damaged lines").c_str());
  }
  if (n.uncased > 0) {
    egm::report_warning("journal %s is of an earlier version, without the I_m's case: %s with "
                        "an empty I_m (shielded, or above the grid) computed again",
                        egm::display_name(path).c_str(),
                        egm::counted(n.uncased, "computation", "computations").c_str());
  }
  if (n.reused == 0 && n.stale > 0) {
    egm::report_warning("journal %s was written for other inputs; not reused",
                        egm::display_name(path).c_str());
  } else if (!quiet) {
    egm::report_warning("resuming: %d of %s from journal %s", n.reused,
                        egm::counted(static_cast<long long>(t.key.size()), "computation",
                                     "computations").c_str(),
                        egm::display_name(path).c_str());
  }
}

// The journal anew, beside the old one: the header and the computations
// reused, on the disk, then renamed onto the old journal, which so survives
// until the new one holds all it gave. Returns the journal open for the
// computations to come, or nullptr after a warning (the run goes on without
// one).
std::FILE *start_journal(egm::output_file journal, route_tasks &t) {
  std::FILE *f = egm::start_output(journal) == 0 ? std::fopen(journal.temporary.c_str(), "w")
                                                 : nullptr;
  bool written = f != nullptr && std::fprintf(f, "%s\n", egm::journal_header) > 0;
  for (std::size_t k = 0; k < t.key.size() && written; ++k) {
    if (t.done[k]) {
      written = std::fputs(egm::journal_line(t.key[k], t.result[k]).c_str(), f) >= 0;
    }
  }
  written = written && std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  std::vector<egm::output_file> one{journal};
  if (egm::replace_outputs(one, written ? 0 : 1) != 0 || !written) {
    if (f != nullptr) {
      std::fclose(f);
    }
    egm::report_warning("the computations of this run are not journaled: a stop loses them");
    return nullptr;
  }
  return f;
}

// Journal task k once: its figures when computed (status ok), flushed.
void journal_task(std::FILE *journal, route_tasks &t, std::size_t k) {
  if (journal != nullptr && t.done[k] && !t.journaled[k] && t.result[k].status == "ok") {
    std::fputs(egm::journal_line(t.key[k], t.result[k]).c_str(), journal);
    std::fflush(journal);
    t.journaled[k] = true;
  }
}

int rank = 0;
int ranks = 1;
#ifdef EGMSHIELD_MPI
bool with_mpi = false;  // MPI started: a launcher's environment (launcher.h)
#endif

// Guards the tasks and the journal between the threads of a computation and
// the thread that sends or receives the ranks' figures.
std::mutex tasks_mutex;

// Compute the tasks of this rank that the journal did not hold, calling
// finished_task(k) for each as it finishes, tasks_mutex held (rank 0
// journals it, the others send it). A computation finished after Ctrl-C is kept; a
// cancelled one is not. One whose files changed while it ran is used but
// not journaled.
void compute(route_tasks &t, const std::vector<egm::route_tower> &towers, const line_request &r,
             const std::function<void(std::size_t)> &finished_task) {
  std::vector<std::size_t> mine;
  for (std::size_t k = 0; k < t.key.size(); ++k) {
    if (!t.done[k] && static_cast<int>(k % static_cast<std::size_t>(ranks)) == rank) {
      mine.push_back(k);
    }
  }
  const int team = egm::team_size(r.threads, static_cast<long long>(mine.size()) * 179);
  // Many tasks: one thread each; few: every thread on each.
  const bool across = mine.size() >= static_cast<std::size_t>(team);
  if (rank == 0) {
    std::vector<std::size_t> left;
    for (std::size_t k = 0; k < t.key.size(); ++k) {
      if (!t.done[k]) {
        left.push_back(t.first[k]);
      }
    }
    const double seconds = egm::route_seconds(towers, left);
    if (seconds > egm::long_run_seconds) {
      const bool hours = seconds > 2.0 * 3600.0;
      egm::report_warning("this route will take about %.0f %s on one thread (less on several): %s",
                          std::ceil(seconds / (hours ? 3600.0 : 60.0)), hours ? "hours" : "minutes",
                          egm::counted(static_cast<long long>(left.size()), "computation", "computations")
                              .c_str());
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const bool progress = rank == 0 && egm::progress_wanted(r.quiet);
  std::size_t finished = 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(across ? team : 1)
  for (std::size_t m = 0; m < mine.size(); ++m) {
    if (interrupted != 0) {
      continue;
    }
    const std::size_t k = mine[m];
    const egm::route_tower &tower = towers[t.first[k]];
    egm::tower_figures f = egm::compute_tower(tower, across ? 1 : team, &cancelled);
    const bool unchanged =
        egm::tower_key(tower, egm::files_key(egm::tower_files(tower))) == t.key[k];
    {
      const std::lock_guard<std::mutex> hold(tasks_mutex);
      t.result[k] = f;
      t.done[k] = f.status != egm::cancelled_status;
      if (!unchanged) {
        t.journaled[k] = true;
        egm::report_warning("study file %s or a file it names changed while tower %s was "
                            "computed; its figures are not journaled",
                            egm::display_name(tower.study_path).c_str(),
                            egm::display_name(tower.id).c_str());
      }
      finished_task(k);
      ++finished;
      if (progress) {
        egm::show_progress("computations", static_cast<long long>(finished),
                           static_cast<long long>(mine.size()), start);
      }
    }
  }
  if (progress) {
    std::fprintf(stderr, "\n");
  }
}

#ifdef EGMSHIELD_MPI
// Finished tasks as bytes (put_task): numbers as 64-bit words, doubles by
// their bits, every text by its length. Names and messages travel whatever
// bytes they hold.
class task_bytes {
 public:
  void put_size(std::size_t v) { put_raw(static_cast<std::uint64_t>(v)); }
  void put_text(const std::string &s) {
    put_size(s.size());
    bytes_.append(s);
  }
  void put_number(double v) { put_raw(v); }
  const std::string &bytes() const { return bytes_; }

 private:
  template <typename T>
  void put_raw(T v) {
    char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    bytes_.append(raw, sizeof v);
  }
  std::string bytes_;
};

// Reads what task_bytes wrote; throws std::length_error when the bytes end
// early (a transport fault, never a value).
class task_reader {
 public:
  explicit task_reader(const std::string &bytes) : bytes_(bytes) {}
  bool more() const { return at_ < bytes_.size(); }
  std::size_t size() { return static_cast<std::size_t>(raw<std::uint64_t>()); }
  double number() { return raw<double>(); }
  std::string text() {
    const std::size_t n = size();
    need(n);
    at_ += n;
    return bytes_.substr(at_ - n, n);
  }

 private:
  void need(std::size_t n) const {
    if (bytes_.size() - at_ < n) {
      throw std::length_error("the figures sent by a rank end early");
    }
  }
  template <typename T>
  T raw() {
    T v;
    need(sizeof v);
    std::memcpy(&v, bytes_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  const std::string &bytes_;
  std::size_t at_ = 0;
};

// Finished task k into out: its number, whether rank 0 is to journal it
// (not when its files changed while it ran), whether it is ok, then its
// message, or its figures, its groups and its warning.
void put_task(task_bytes &out, route_tasks &t, std::size_t k) {
  egm::tower_figures &f = t.result[k];
  out.put_size(k);
  out.put_size(t.journaled[k] ? 0 : 1);
  out.put_size(f.status == "ok" ? 1 : 0);
  if (f.status != "ok") {
    out.put_text(f.status);
    return;
  }
  for (const double *v : egm::record_numbers(f)) {
    out.put_number(*v);
  }
  out.put_size(f.groups.size());
  for (const std::string &g : f.groups) {
    out.put_text(g);
  }
  for (const egm::figure_column &c : egm::figure_columns) {
    if (c.group_before == nullptr) {
      continue;
    }
    if (c.form == egm::figure_form::exposure_case) {
      for (const egm::exposure_end e : f.max_current_end) {
        out.put_size(static_cast<std::size_t>(e));
      }
    } else {
      for (const double x : f.*c.numbers) {
        out.put_number(x);
      }
    }
  }
  out.put_text(f.warning);
}

// The tasks in bytes (as put_task wrote them) into t, each done; returns
// their numbers. Throws std::length_error for bytes that end early or a
// task not in t.
std::vector<std::size_t> read_tasks(const std::string &bytes, route_tasks &t) {
  task_reader in(bytes);
  std::vector<std::size_t> read;
  while (in.more()) {
    const std::size_t k = in.size();
    if (k >= t.key.size()) {
      throw std::length_error("a rank sent the figures of a task that does not exist");
    }
    const bool to_journal = in.size() != 0;
    egm::tower_figures f;
    if (in.size() == 0) {
      f.status = in.text();
    } else {
      for (double *v : egm::record_numbers(f)) {
        *v = in.number();
      }
      const std::size_t groups = in.size();
      for (std::size_t g = 0; g < groups; ++g) {
        f.groups.push_back(in.text());
      }
      for (const egm::figure_column &c : egm::figure_columns) {
        if (c.group_before == nullptr) {
          continue;
        }
        for (std::size_t g = 0; g <= groups; ++g) {
          if (c.form == egm::figure_form::exposure_case) {
            const std::size_t e = in.size();
            if (e > static_cast<std::size_t>(egm::exposure_end::beyond_grid)) {
              throw std::length_error("a rank sent an I_m's case that does not exist");
            }
            f.max_current_end.push_back(static_cast<egm::exposure_end>(e));
          } else {
            (f.*c.numbers).push_back(in.number());
          }
        }
      }
      f.warning = in.text();
    }
    t.result[k] = f;
    t.done[k] = true;
    t.journaled[k] = !to_journal;
    read.push_back(k);
  }
  return read;
}

// The figures travel with this tag; an empty message is a rank's last.
constexpr int figures_tag = 1;

void send_to_rank_0(const std::string &bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("the figures of one rank exceed the 2 GB one message can carry");
  }
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_CHAR, 0, figures_tag,
           MPI_COMM_WORLD);
}

// The computations of this rank (not rank 0) on a thread of their own; this
// thread, the only one to call MPI, sends each to rank 0 as it finishes
// (those that finish together in one message; a cancelled one not), then
// the empty message.
void compute_and_send(route_tasks &t, const std::vector<egm::route_tower> &towers,
                      const line_request &r) {
  std::string outbox;
  bool computed = false;
  std::condition_variable ready;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      compute(t, towers, r, [&](std::size_t k) {
        if (t.done[k]) {  // not when cancelled
          task_bytes b;
          put_task(b, t, k);
          outbox += b.bytes();
          ready.notify_one();
        }
      });
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> hold(tasks_mutex);
    computed = true;
    ready.notify_one();
  });
  for (bool last = false; !last;) {
    std::string message;
    {
      std::unique_lock<std::mutex> hold(tasks_mutex);
      ready.wait(hold, [&] { return computed || !outbox.empty(); });
      message.swap(outbox);
      last = computed;
    }
    if (!message.empty()) {
      send_to_rank_0(message);
    }
  }
  worker.join();
  send_to_rank_0("");
  if (failure) {
    std::rethrow_exception(failure);
  }
}

// Rank 0's computations on a thread of their own, journaled as they finish;
// meanwhile this thread, the only one to call MPI, takes in the figures the
// other ranks send and journals them as they arrive, until every rank has
// sent its last message. It looks for messages every few milliseconds and
// sleeps between, so that it takes no core from the computations.
void compute_and_receive(route_tasks &t, const std::vector<egm::route_tower> &towers,
                         const line_request &r, std::FILE *journal) {
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      compute(t, towers, r, [&](std::size_t k) { journal_task(journal, t, k); });
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    for (int ended = 0; ended < ranks - 1;) {
      int arrived = 0;
      MPI_Status status;
      MPI_Iprobe(MPI_ANY_SOURCE, figures_tag, MPI_COMM_WORLD, &arrived, &status);
      if (arrived == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      int length = 0;
      MPI_Get_count(&status, MPI_CHAR, &length);
      std::string bytes(static_cast<std::size_t>(length), '\0');
      MPI_Recv(bytes.data(), length, MPI_CHAR, status.MPI_SOURCE, figures_tag, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      if (length == 0) {
        ++ended;
        continue;
      }
      const std::lock_guard<std::mutex> hold(tasks_mutex);
      for (std::size_t k : read_tasks(bytes, t)) {
        journal_task(journal, t, k);
      }
    }
  } catch (...) {
    cancelled.store(true);
    interrupted = 1;
    worker.join();
    throw;
  }
  worker.join();
  if (failure) {
    std::rethrow_exception(failure);
  }
}
#endif

// Whether the run keeps a journal, RESULTS.csv.journal: only beside a
// results file, not with the results on standard output or a device.
bool keeps_journal(const line_request &r) {
  return egm::place_of(r.out) == egm::output_place::file;
}

// What the outputs are written from: the request, the route, its figures
// and the line's summary.
struct written_from {
  const line_request &r;
  const std::vector<egm::route_tower> &towers;
  const std::vector<egm::tower_figures> &figures;
  const egm::line_summary &summary;
};

// The outputs a request may ask for, in the order they are checked and
// written: what the messages call each, its option's path in the request,
// whether it is a picture (its temporary keeps the ending, its name is
// checked as one), and how its staged file is written (0, or 1 after a
// message). The journal, kept beside the results, is not among them.
struct line_output {
  const char *what;
  std::string line_request::*path;
  bool picture;
  int (*write)(egm::output_file &o, const written_from &w);
};
const line_output line_outputs[] = {
    {"results file", &line_request::out, false,
     [](egm::output_file &o, const written_from &w) {
       return egm::write_output(o, [&](std::FILE *f) { egm::write_results_csv(f, w.towers, w.figures); });
     }},
    {"JSON file", &line_request::json, false,
     [](egm::output_file &o, const written_from &w) {
       return egm::write_output(o, [&](std::FILE *f) {
         egm::write_results_json(f, w.towers, w.figures, w.summary, w.r.target, w.r.tfr_target);
       });
     }},
    {"picture", &line_request::plot, true,
     [](egm::output_file &o, const written_from &w) {
       return egm::write_output_with(o, [&](const std::string &path) {
         return egm::draw_route(path, w.towers, w.figures, w.r.target, w.r.tfr_target,
                                w.r.width > 0 ? w.r.width : egm::route_plot_width,
                                w.r.height > 0 ? w.r.height : egm::route_plot_height);
       });
     }},
    {"GeoJSON file", &line_request::geojson, false,
     [](egm::output_file &o, const written_from &w) {
       return egm::write_output(o, [&](std::FILE *f) {
         egm::write_results_geojson(f, w.towers, w.figures, w.summary, w.r.target, w.r.tfr_target);
       });
     }},
    {"map", &line_request::map, true,
     [](egm::output_file &o, const written_from &w) {
       return egm::write_output_with(o, [&](const std::string &path) {
         return egm::draw_route_map(
             path, w.towers, w.figures, w.r.target, w.r.tfr_target,
             w.r.map_figure == "tfr" ? egm::map_figure::tfr : egm::map_figure::sffor,
             w.r.width > 0 ? w.r.width : egm::map_width, w.r.height > 0 ? w.r.height : egm::map_height);
       });
     }},
};

// The rows of line_outputs the request asks for (a path given), in order.
std::vector<const line_output *> outputs_asked(const line_request &r) {
  std::vector<const line_output *> asked;
  for (const line_output &o : line_outputs) {
    if (!(r.*o.path).empty()) {
      asked.push_back(&o);
    }
  }
  return asked;
}

// The outputs of the request (outputs_asked), the journal last when it
// keeps one.
std::vector<egm::output_file> outputs_of(const line_request &r) {
  std::vector<egm::output_file> out;
  const auto add = [&](const char *what, const std::string &path, bool picture) {
    egm::output_file o;
    o.what = what;
    o.path = path;
    o.picture = picture;
    out.push_back(o);
  };
  for (const line_output *o : outputs_asked(r)) {
    add(o->what, r.*o->path, o->picture);
  }
  if (keeps_journal(r)) {
    add("journal", r.out + ".journal", false);
  }
  return out;
}

// The outputs (outputs_of without the journal) through their temporary
// files, each by its row of line_outputs, then replaced together. Returns
// 0, or 1 after a message.
int write_results(std::vector<egm::output_file> &outputs, const line_request &r,
                  const std::vector<egm::route_tower> &towers,
                  const std::vector<egm::tower_figures> &figures, const egm::line_summary &summary) {
  const std::vector<const line_output *> asked = outputs_asked(r);
  const written_from from{r, towers, figures, summary};
  const int written = egm::stage_and_replace(outputs, [&](egm::output_file &o) {
    return asked[static_cast<std::size_t>(&o - outputs.data())]->write(o, from);
  });
  if (std::any_of(asked.begin(), asked.end(), [](const line_output *o) { return o->picture; })) {
    // Give back the font caches cairo's text filled.
    cairo_debug_reset_static_data();
    FcFini();
  }
  return written;
}

// Before any work: no output may replace an input (the route, each row's
// study, every file a study names, each row's profile file) or another
// output; each must be creatable, the plot a picture. Returns 0, or 1 after a message.
int check_files(const line_request &r, const std::vector<egm::route_tower> &towers,
                const egm::study_file_lists &files, std::vector<egm::output_file> &outputs) {
  std::vector<egm::named_input> inputs{{"route file", r.route}};
  for (const auto &[study, read] : files) {
    for (std::size_t k = 0; k < read.size(); ++k) {
      inputs.push_back({k == 0 ? "study file" : "file named in the study", read[k]});
    }
  }
  for (const egm::route_tower &t : towers) {
    if (!t.profile_path.empty()) {
      inputs.push_back({"ground profile file", t.profile_path});
    }
  }
  for (const line_output *o : outputs_asked(r)) {
    if (o->picture && egm::place_of(r.*o->path) == egm::output_place::file &&
        egm::check_picture_name(r.*o->path) != 0) {
      return 1;
    }
  }
  if (egm::check_outputs(outputs, inputs) != 0 ||
      (keeps_journal(r) && egm::check_journal_target(outputs.back().path) != 0)) {
    return 1;
  }
  return 0;
}

// Reports an interrupted run: how many computations the journal (at
// journal_path) keeps for --resume, or that none keeps them.
void report_interrupted(const route_tasks &tasks, const std::string &journal_path,
                        bool journaled) {
  std::size_t done = 0;
  for (bool d : tasks.done) {
    done += d ? 1 : 0;
  }
  const std::string of =
      egm::counted(static_cast<long long>(tasks.key.size()), "computation", "computations");
  if (!journaled) {
    egm::report_error("interrupted: %zu of %s done, kept by no journal (the results go to "
                      "standard output or a device)",
                      done, of.c_str());
    return;
  }
  egm::report_error("interrupted: %zu of %s done and kept in journal %s; run again with "
                    "--resume to finish",
                    done, of.c_str(), egm::display_name(journal_path).c_str());
}

// The figures of each tower, from its task (a row error is computed here,
// giving its message), with an error for each that failed and a warning
// for each that has one.
std::vector<egm::tower_figures> figures_of_towers(const line_request &r,
                                                  const std::vector<egm::route_tower> &towers,
                                                  const route_tasks &tasks) {
  std::vector<egm::tower_figures> figures(towers.size());
  for (std::size_t i = 0; i < towers.size(); ++i) {
    figures[i] = tasks.of_tower[i] < 0 ? egm::compute_tower(towers[i], 1)
                                       : tasks.result[static_cast<std::size_t>(tasks.of_tower[i])];
    if (figures[i].status != "ok") {
      egm::report_error("%s line %ld: tower %s: %s", egm::display_name(r.route).c_str(),
                        towers[i].line, egm::display_name(towers[i].id).c_str(),
                        figures[i].status.c_str());
    } else if (!figures[i].warning.empty()) {
      egm::report_warning("%s line %ld: tower %s: %s", egm::display_name(r.route).c_str(),
                          towers[i].line, egm::display_name(towers[i].id).c_str(),
                          figures[i].warning.c_str());
    }
  }
  return figures;
}

// The outputs written and the summary on standard output. Returns the exit
// status: 1 when an output or the summary could not be written or no tower
// was computed, 2 when some tower failed, else 0.
int write_and_summarise(std::vector<egm::output_file> &outputs, const line_request &r,
                        const std::vector<egm::route_tower> &towers,
                        const std::vector<egm::tower_figures> &figures) {
  const std::string spans = egm::span_warning(towers, egm::towers_without_span(towers, figures));
  if (!spans.empty()) {
    egm::report_warning("route file %s: %s", egm::display_name(r.route).c_str(), spans.c_str());
  }
  const egm::line_summary summary = egm::summarise(towers, figures, r.target, r.tfr_target);
  int status = write_results(outputs, r, towers, figures, summary);
  // An output on standard output holds it alone: no summary there.
  if (egm::any_on_standard_output(outputs)) {
    return status != 0 || summary.computed == 0 ? 1 : summary.failed > 0 ? 2 : 0;
  }
  egm::write_summary(stdout, towers, summary, r.target, r.tfr_target);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    const int err = errno;
    egm::report_error("cannot write the summary to standard output: %s", std::strerror(err));
    status = 1;
  }
  if (status != 0 || summary.computed == 0) {
    return 1;
  }
  return summary.failed > 0 ? 2 : 0;
}

// The computations of this rank, each journaled as it finishes: by rank 0
// as it finishes there or arrives from another rank.
void compute_rank(route_tasks &tasks, const std::vector<egm::route_tower> &towers,
                  const line_request &r, std::FILE *journal) {
#ifdef EGMSHIELD_MPI
  if (ranks > 1) {
    if (rank == 0) {
      compute_and_receive(tasks, towers, r, journal);
    } else {
      compute_and_send(tasks, towers, r);
    }
    return;
  }
#endif
  compute(tasks, towers, r, [&](std::size_t k) { journal_task(journal, tasks, k); });
}

// Whether every task is done: not so after Ctrl-C, here or on another rank.
bool all_done(const route_tasks &tasks) {
  for (bool d : tasks.done) {
    if (!d) {
      return false;
    }
  }
  return true;
}

// The route of the request read, the files of its studies listed and its
// outputs checked. Returns 0, or 1 after a message.
int read_and_check(const line_request &r, std::vector<egm::route_tower> &towers,
                   egm::study_file_lists &files, std::vector<egm::output_file> &outputs) {
  if (r.resume && !keeps_journal(r)) {
    egm::report_error("--resume reuses the journal beside the results file, and --out %s "
                      "keeps none (standard output or a device); nothing is computed or written",
                      egm::display_name(r.out).c_str());
    return 1;
  }
  std::string error;
  bool located = false;
  if (!egm::read_route(r.route, towers, error, &located)) {
    egm::report_error("route file %s: %s", egm::display_name(r.route).c_str(), error.c_str());
    return 1;
  }
  if (!located && (!r.geojson.empty() || !r.map.empty())) {
    egm::report_error("%s needs the towers' coordinates: route file %s has no columns longitude "
                      "and latitude (WGS84 degrees); nothing is computed or written",
                      r.geojson.empty() ? "--map" : "--geojson",
                      egm::display_name(r.route).c_str());
    return 1;
  }
  const bool placed = std::any_of(towers.begin(), towers.end(),
                                  [](const egm::route_tower &t) { return !std::isnan(t.longitude); });
  if (rank == 0 && located && !placed && (!r.geojson.empty() || !r.map.empty())) {
    const std::string what = !r.geojson.empty() && !r.map.empty()
                                 ? "the GeoJSON's geometries are null and the map shows no tower"
                             : !r.geojson.empty() ? "the GeoJSON's geometries are null"
                                                  : "the map shows no tower";
    egm::report_warning("route file %s: no tower has coordinates (its longitude and latitude "
                        "columns are empty): %s",
                        egm::display_name(r.route).c_str(), what.c_str());
  }
  files = egm::files_of_route(towers);
  outputs = outputs_of(r);
  return check_files(r, towers, files, outputs);
}

// Whether every rank read and checked the route (status its own, 0 or 1):
// the ranks agree, so that none computes while another has stopped. Rank 0
// tells its own faults; another rank's faults (kept) are told only where
// rank 0 had none (on a cluster a rank may not see the files rank 0 sees),
// so that the same fault is told once, not once per rank.
bool every_rank_ready(int status, const std::string &kept) {
#ifdef EGMSHIELD_MPI
  if (ranks > 1) {
    int first = status;
    MPI_Bcast(&first, 1, MPI_INT, 0, MPI_COMM_WORLD);
    int worst = 0;
    MPI_Allreduce(&status, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    if (rank != 0 && status != 0 && first == 0) {
      for (std::size_t at = 0; at < kept.size();) {
        const std::size_t end = kept.find('\n', at);
        egm::report_error("rank %d: %s", rank, kept.substr(at, end - at).c_str());
        at = end == std::string::npos ? kept.size() : end + 1;
      }
    }
    return worst == 0;
  }
#endif
  static_cast<void>(kept);
  return status == 0;
}

// The route of the request on this rank: read and checked, the journal
// reused (--resume), the tasks computed and journaled, the outputs written
// and summarised (rank 0). Returns the exit status.
int run(const line_request &r) {
  std::vector<egm::route_tower> towers;
  egm::study_file_lists files;
  std::vector<egm::output_file> outputs;
  int checked = 0;
  std::string kept;
  {
    std::unique_ptr<egm::message_capture> silent(rank != 0 ? new egm::message_capture : nullptr);
    checked = read_and_check(r, towers, files, outputs);
    kept = silent ? silent->text() : "";
  }
  if (!every_rank_ready(checked, kept)) {
    return 1;
  }
  // Rank 0, which alone writes, claims every output, journal included.
  egm::output_claims claims;
  int claimed = rank == 0 ? claims.claim(outputs) : 0;
#ifdef EGMSHIELD_MPI
  if (ranks > 1) {
    MPI_Bcast(&claimed, 1, MPI_INT, 0, MPI_COMM_WORLD);
  }
#endif
  if (claimed != 0) {
    return 1;
  }
  const bool journaled = keeps_journal(r);
  egm::output_file journal_file;
  if (journaled) {
    journal_file = outputs.back();
    outputs.pop_back();
  }
  if (rank == 0) {
    for (const egm::output_file &o : outputs) {
      egm::remove_leftovers(o);
    }
    if (journaled) {
      egm::remove_leftovers(journal_file);
    }
  }
  route_tasks tasks = tasks_of(towers, files);
  if (r.resume) {
    // Every rank reads the journal, to leave what it holds; rank 0 tells.
    std::unique_ptr<egm::message_capture> silent(rank != 0 ? new egm::message_capture : nullptr);
    reuse_journal(journal_file.target, tasks, r.quiet);
#ifdef EGMSHIELD_MPI
    // All have read it before rank 0 replaces it.
    if (ranks > 1) {
      MPI_Barrier(MPI_COMM_WORLD);
    }
#endif
  }
  std::FILE *journal = rank == 0 && journaled ? start_journal(journal_file, tasks) : nullptr;
  compute_rank(tasks, towers, r, journal);
  if (rank != 0) {
    return 0;
  }
  if (journal != nullptr) {
    std::fclose(journal);
  }
  if (interrupted != 0 || !all_done(tasks)) {
    report_interrupted(tasks, journal_file.path, journaled);
    return 130;
  }
  return write_and_summarise(outputs, r, towers, figures_of_towers(r, towers, tasks));
}

// Several processes named by the environment (egm::tasks_named) while this
// one has no other rank: each would compute the whole route, and the
// outputs' claims (egm::output_claims) let only one of them go on.
void warn_lone_task() {
  const egm::named_tasks named = egm::tasks_named();
  if (ranks > 1 || named.count <= 1) {
    return;
  }
#ifdef EGMSHIELD_MPI
  const char *why = "MPI gives this process no other rank";
#else
  const char *why = "this egmshield-line is built without MPI";
#endif
  egm::report_warning("the environment names %ld tasks (%s), but %s: each such process "
                      "would compute the whole route alone, so only the first to claim the "
                      "outputs goes on and the others are refused; start it through MPI (srun "
                      "--mpi=pmix, mpirun) or as one task",
                      named.count, named.said.c_str(), why);
}

// The program on this rank: the command line, then the route. Returns the
// exit status.
int line_main(int argc, char **argv) {
  CLI::App app{"egmshield-line: the shielding failures of a whole route, tower by tower. Each "
               "row of the route names a study file and its overrides; the results table holds "
               "one row per tower, the summary the figures of the line.",
               "egmshield-line"};
  line_request r;
  app.add_option("ROUTE", r.route,
                 "route file (CSV): tower, study, and optional slope_degrees, "
                 "ground_flash_density, span_m, cfo_kV, height_offset_m, shield_sag_m, "
                 "phase_sag_m, footing_ohm, soil_resistivity_ohm_m, ground_profile, longitude and latitude (WGS84 degrees)")
      ->required();
  app.add_option("--out", r.out,
                 "results file (CSV), written whole or not at all (-: to standard output, "
                 "instead of the summary, and no journal)")
      ->required()
      ->check(egm::output_name());
  app.add_option("--json", r.json, "the summary and every tower's figures as JSON")
      ->check(egm::output_name());
  app.add_option("--plot", r.plot,
                 "SFFOR and SFR along the route; with BFRs, below them SFFOR and BFR stacked, "
                 "their top the TFR (.png or .svg)")
      ->check(egm::output_name());
  app.add_option("--geojson", r.geojson,
                 "the route and every tower's figures as GeoJSON (RFC 7946), for QGIS and web "
                 "maps; needs the route's longitude and latitude columns")
      ->check(egm::output_name());
  CLI::Option *map = app.add_option("--map", r.map,
                                     "the towers over their longitude and latitude, coloured by "
                                     "SFFOR (or --map-figure) against its target (.png or .svg)")
                         ->check(egm::output_name());
  app.add_option("--map-figure", r.map_figure,
                 "what the map colours the towers by: sffor (against --target, the default) or "
                 "tfr (against --tfr-target)")
      ->check(CLI::IsMember({"sffor", "tfr"}))
      ->needs(map);
  app.add_option("--width", r.width,
                 "picture width, pixels (default: the plot 1200, the map 1000)")
      ->check(egm::whole_number(16, 20000, "a whole number of pixels from 16 to 20000"));
  app.add_option("--height", r.height,
                 "picture height, pixels (default: the plot 600, the map 800)")
      ->check(egm::whole_number(16, 20000, "a whole number of pixels from 16 to 20000"));
  app.add_flag("--resume", r.resume,
               "reuse the towers of the journal (RESULTS.csv.journal) whose inputs are unchanged");
  app.add_option("--threads", r.threads, "threads (default 0: all, or OMP_NUM_THREADS)")
      ->check(egm::whole_number(0, INT_MAX, "a whole number of threads, 0 or more"));
  app.add_flag("--quiet", r.quiet, "no progress on standard error");
  app.add_option("--target", r.target,
                 "design target of the SFFOR, per 100 km and year (default 0.05)")
      ->check(egm::finite_number(0.0, 1e6, true, "a number from 0 to 1e6 per 100 km and year"));
  app.add_option("--tfr-target", r.tfr_target,
                 "design target of the TFR (SFFOR + BFR), per 100 km and year (default 1)")
      ->check(egm::finite_number(0.0, 1e6, true, "a number from 0 to 1e6 per 100 km and year"));
  // The files do not depend on standard output being read: a closed pipe
  // fails the summary's (or the help's) write, which is reported, instead
  // of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  {
    // A refused command line and the help are told once, by rank 0 (each
    // rank parses the same command line).
    std::unique_ptr<egm::message_capture> silent(rank != 0 ? new egm::message_capture : nullptr);
    std::streambuf *const out = std::cout.rdbuf();
    if (rank != 0) {
      std::cout.rdbuf(nullptr);
    }
    const int status = egm::parse_command_line(app, argc, argv);
    std::cout.rdbuf(out);
    std::cout.clear();
    if (status >= 0) {
      return status;
    }
  }
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
  if (rank == 0) {
    egm::warn_thread_request(r.threads);
    warn_lone_task();
  }
  return run(r);
}

}  // namespace

int main(int argc, char **argv) {
  egm::set_program_name("egmshield-line");
#ifdef EGMSHIELD_MPI
  // MPI only when a launcher started the process: its start-up alone takes
  // longer than most routes. Only the main thread calls it (funneled), while
  // other threads compute.
  with_mpi = egm::started_by_launcher();
  if (with_mpi) {
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  }
#endif
  bool ended = false;  // line_main returned rather than threw
  const int status = egm::run_main([&] {
    const int s = line_main(argc, argv);
    ended = true;
    return s;
  });
#ifndef EGMSHIELD_MPI
  static_cast<void>(ended);
#else
  if (!ended && ranks > 1) {
    // The other ranks may wait for this one's figures: end them all.
    MPI_Abort(MPI_COMM_WORLD, status);
  }
  if (with_mpi) {
    MPI_Finalize();
  }
#endif
  return status;
}
