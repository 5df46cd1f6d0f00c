// egmshield-line: the shielding of a whole route, tower by tower, on one
// machine or, built with MPI, spread over the ranks of a cluster.
//
//   egmshield-line ROUTE.csv --out RESULTS.csv [--json FILE] [--plot FILE]
//                  [--resume] [--threads N] [--quiet] [--target SFFOR]
#include <CLI/CLI.hpp>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef EGMSHIELD_MPI
#include <mpi.h>
#endif

#include "fourteen_conductor/run_checks.h"
#include "apps/line/route_files.h"
#include "apps/report/command_line.h"
#include "diagnostics/display_name.h"
#include "diagnostics/messages.h"
#include "diagnostics/run_main.h"
#include "io/same_file.h"
#include "io/write_file.h"
#include "line/line_study.h"

namespace {

// The type a signal handler may portably write; volatile makes each test read it afresh. Nothing
// sets it back to 0, so one signal ends the whole run.
volatile std::sig_atomic_t interrupted = 0;

// Only sets the flag, since files and messages must not be touched from a handler. Towers being
// computed run to their end and those not yet begun are skipped.
void on_interrupt(int) { interrupted = 1; }

// An empty json or plot means that output was not asked for; run skips it.
struct line_request {
  std::string route, out, json, plot;
  bool resume = false, quiet = false;
  int threads = 0;
  double target = 0.05;
};

// The distinct computations of a route: towers with the same study file
// (same bytes) and the same overrides are one task.
struct route_tasks {
  // key, first, result and done run in parallel, indexed by task number; of_tower is indexed by
  // tower and leads to that number.
  std::vector<std::uint64_t> key;          // per task
  std::vector<std::size_t> first;          // a tower of each task
  std::vector<int> of_tower;               // per tower, -1 for a row error
  std::vector<egm::tower_figures> result;  // per task
  // Packed bits: neighbouring tasks share a byte, so threads may write here only inside the
  // critical section of compute.
  std::vector<bool> done;
};

// Numbers the tasks in the order of their first tower. Three towers A, B, A, where both A have
// equal keys, give of_tower 0, 1, 0 and first 0, 1. With MPI each rank builds this list for
// itself, and the numbers must agree between ranks because gather sends them.
route_tasks tasks_of(const std::vector<egm::route_tower> &towers) {
  route_tasks t;
  std::map<std::uint64_t, int> seen;
  std::map<std::string, std::string> study_bytes;  // each study file read once
  for (std::size_t i = 0; i < towers.size(); ++i) {
    if (!towers[i].error.empty()) {
      t.of_tower.push_back(-1);
      continue;
    }
    const std::string &path = towers[i].study_path;
    if (study_bytes.count(path) == 0) {
      study_bytes[path] = egm::file_bytes(path);
    }
    const std::uint64_t key = egm::tower_key(towers[i], study_bytes[path]);
    const auto found = seen.find(key);
    if (found != seen.end()) {
      t.of_tower.push_back(found->second);
      continue;
    }
    // The size before the push_back below is the new task's number, so both uses must come before
    // key grows.
    seen[key] = static_cast<int>(t.key.size());
    t.of_tower.push_back(static_cast<int>(t.key.size()));
    t.key.push_back(key);
    t.first.push_back(i);
  }
  // Sized only now, when the number of tasks is known; compute and gather then store by index and
  // never resize.
  t.result.resize(t.key.size());
  t.done.assign(t.key.size(), false);
  return t;
}

// Take the journal's towers whose inputs are unchanged.
void reuse_journal(const std::string &path, route_tasks &t, bool quiet) {
  std::ifstream in(path);
  std::string line;
  // A missing or empty journal is no error: with --resume on a first run everything is simply
  // computed.
  if (!in || !std::getline(in, line)) {
    return;
  }
  if (line != egm::journal_header) {
    egm::report_warning("%s is no journal of egmshield-line; not reused",
                        egm::display_name(path).c_str());
    return;
  }
  // Finds a task by its key, so the order of the journal's lines does not matter and changed
  // inputs, having another key, find nothing.
  std::map<std::uint64_t, std::size_t> index;
  for (std::size_t k = 0; k < t.key.size(); ++k) {
    index[t.key[k]] = k;
  }
  int reused = 0, stale = 0;
  while (std::getline(in, line)) {
    std::uint64_t key = 0;
    egm::tower_figures f;
    if (!egm::parse_journal_line(line, key, f)) {
      continue;  // a line cut short by a kill
    }
    const auto found = index.find(key);
    if (found == index.end()) {
      ++stale;
      continue;
    }
    // The first line of a key wins; a repeated one is neither stored nor counted.
    if (!t.done[found->second]) {
      t.result[found->second] = f;
      t.done[found->second] = true;
      ++reused;
    }
  }
  // The warning about other inputs needs at least one readable line that matched no task; a
  // journal holding only its header gets the "resuming: 0 of" message instead.
  if (reused == 0 && stale > 0) {
    egm::report_warning("journal %s was written for other inputs; not reused",
                        egm::display_name(path).c_str());
  } else if (!quiet) {
    egm::report_warning("resuming: %d of %zu computations from journal %s", reused, t.key.size(),
                        egm::display_name(path).c_str());
  }
}

// "towers 12 of 500, 3.2 s, about 40 s left", over itself.
void show_progress(std::size_t done, std::size_t total,
                   std::chrono::steady_clock::time_point start) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Assumes the remaining towers take as long as the finished ones: 10 of 50 after 4 s gives 4 *
  // 40 / 10 = 16 s. The test keeps done = 0 from dividing by zero.
  const double left = done > 0 ? elapsed * static_cast<double>(total - done) / static_cast<double>(done) : 0.0;
  // The carriage return goes back without erasing, so the trailing blanks cover the end of a
  // longer previous text.
  std::fprintf(stderr, "\rtowers %zu of %zu, %.1f s, about %.0f s left   ", done, total, elapsed,
               left);
}

// Without MPI these stay 0 and 1: the one process takes every task and also does the work of rank
// 0.
int rank = 0;
int ranks = 1;

// Compute the tasks of this rank that the journal did not hold, journaling
// each as it finishes (rank 0 alone journals; the others send theirs).
void compute(route_tasks &t, const std::vector<egm::route_tower> &towers, const line_request &r,
             std::FILE *journal) {
  std::vector<std::size_t> mine;
  for (std::size_t k = 0; k < t.key.size(); ++k) {
    // Deals the tasks out in turn: of 3 ranks, rank 1 takes tasks 1, 4, 7 and so on. gather picks
    // what to send by the same rule, so change both together.
    if (!t.done[k] && static_cast<int>(k % static_cast<std::size_t>(ranks)) == rank) {
      mine.push_back(k);
    }
  }
  // The team serves one of two levels, never both: with a team of 8, eight or more tasks run side
  // by side on one thread each, while three tasks run one after another on 8 threads each.
  const int team = egm::team_size(r.threads, static_cast<long long>(mine.size()) * 179);
  // Many tasks: one thread each; few: every thread on each.
  const bool across = mine.size() >= static_cast<std::size_t>(team);
  const auto start = std::chrono::steady_clock::now();
  // Only on a terminal, because a line rewritten over itself would clutter a log file, and only on
  // rank 0, whose count covers its own tasks.
  const bool progress = !r.quiet && rank == 0 && isatty(2) != 0;
  std::size_t finished = 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(across ? team : 1)
  for (std::size_t m = 0; m < mine.size(); ++m) {
    // An OpenMP loop cannot be left with break, so after a signal the remaining rounds are passed
    // through empty.
    if (interrupted != 0) {
      continue;
    }
    const std::size_t k = mine[m];
    // Outside the critical section, so that threads wait for one another only while storing and
    // journaling.
    egm::tower_figures f = egm::compute_tower(towers[t.first[k]], across ? 1 : team);
#pragma omp critical
    {
      t.result[k] = f;
      // A task that ends after the signal counts as not done: it is not journaled, and a resumed
      // run computes it again.
      t.done[k] = interrupted == 0;
      // Only good results are journaled, so a failed tower is tried again on resume.
      if (journal != nullptr && t.done[k] && f.status == "ok") {
        std::fputs(egm::journal_line(t.key[k], f).c_str(), journal);
        // Flushed line by line, so that a later kill of the process does not lose towers already
        // finished.
        std::fflush(journal);
      }
      ++finished;
      if (progress) {
        show_progress(finished, mine.size(), start);
      }
    }
  }
  if (progress) {
    std::fprintf(stderr, "\n");
  }
}

#ifdef EGMSHIELD_MPI
// The finished tasks of a rank as bytes: per task its number, whether it is
// ok, then its message, or its figures (doubles by their bits) and its
// groups, every text by its length. Names and messages travel whatever
// bytes they hold.
class task_bytes {
 public:
  // Widened to 64 bits, the width task_reader::size reads back.
  void put_size(std::size_t v) { put_raw(static_cast<std::uint64_t>(v)); }
  void put_text(const std::string &s) {
    put_size(s.size());
    bytes_.append(s);
  }
  // The bits as they are in memory: no digit is lost and NaN or infinity survives, provided the
  // ranks share one number format and byte order.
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
  // Keeps a reference, not a copy, so the string must outlive the reader.
  explicit task_reader(const std::string &bytes) : bytes_(bytes) {}
  bool more() const { return at_ < bytes_.size(); }
  std::size_t size() { return static_cast<std::size_t>(raw<std::uint64_t>()); }
  double number() { return raw<double>(); }
  std::string text() {
    const std::size_t n = size();
    // Checked before at_ moves, so a length that reaches past the end throws instead of returning
    // a shortened text.
    need(n);
    at_ += n;
    return bytes_.substr(at_ - n, n);
  }

 private:
  void need(std::size_t n) const {
    // Written as a subtraction because at_ + n could wrap round for a huge damaged length; at_
    // never passes the size, so the difference cannot.
    if (bytes_.size() - at_ < n) {
      throw std::length_error("the figures sent by a rank end early");
    }
  }
  template <typename T>
  T raw() {
    T v;
    need(sizeof v);
    // Copied rather than read through a cast pointer, because texts of any length leave the
    // numbers unaligned.
    std::memcpy(&v, bytes_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  const std::string &bytes_;
  std::size_t at_ = 0;
};

// Pointers into f, so f must outlive the list. Sender and receiver both walk it, which keeps their
// order the same; a figure added here travels without further change.
std::vector<double *> fixed_figures(egm::tower_figures &f) {
  return {&f.span_m, &f.slope_degrees, &f.ground_flash_density, &f.cfo_kV,
          &f.height_offset_m, &f.shield_sag_m, &f.phase_sag_m};
}

// Every rank's finished tasks to rank 0, byte for byte.
void gather(route_tasks &t) {
  // Each rank packs its tasks in turn, and rank 0 receives first the lengths and then the bytes.
  // Both MPI calls are collective: every rank must reach them, even one with nothing to send.
  task_bytes mine;
  for (std::size_t k = 0; k < t.key.size(); ++k) {
    // Rank 0 already holds its own results and sends none.
    if (static_cast<int>(k % static_cast<std::size_t>(ranks)) != rank || rank == 0 || !t.done[k]) {
      continue;
    }
    egm::tower_figures &f = t.result[k];
    mine.put_size(k);
    mine.put_size(f.status == "ok" ? 1 : 0);
    if (f.status != "ok") {
      mine.put_text(f.status);
      continue;
    }
    for (double *v : fixed_figures(f)) {
      mine.put_number(*v);
    }
    mine.put_size(f.groups.size());
    for (const std::string &g : f.groups) {
      mine.put_text(g);
    }
    // The reader takes groups + 1 numbers from each of these four vectors, in this order, so each
    // must hold exactly that many.
    for (const std::vector<double> *v : {&f.sfr, &f.sffor, &f.max_current, &f.rate}) {
      for (double x : *v) {
        mine.put_number(x);
      }
    }
  }
  // MPI counts are int, so a larger size could not be passed on.
  if (mine.bytes().size() > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("the figures of one rank exceed the 2 GB one message can carry");
  }
  int length = static_cast<int>(mine.bytes().size());
  std::vector<int> lengths(static_cast<std::size_t>(ranks));
  // Only rank 0 receives the lengths; elsewhere they stay zero and the sum below does too.
  MPI_Gather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  std::vector<int> offsets(static_cast<std::size_t>(ranks), 0);
  long long total = 0;
  for (int q = 0; q < ranks; ++q) {
    // Each block starts where the one before ends: lengths 0, 40, 24 give offsets 0, 0, 40 and a
    // total of 64.
    offsets[static_cast<std::size_t>(q)] = static_cast<int>(total);
    total += lengths[static_cast<std::size_t>(q)];
    if (total > INT_MAX) {
      throw std::length_error("the figures of all ranks exceed the 2 GB one message can carry");
    }
  }
  std::string all(static_cast<std::size_t>(rank == 0 ? total : 0), '\0');
  // The blocks arrive one behind the other in rank order. Since each task carries its number, the
  // reader needs no borders between ranks.
  MPI_Gatherv(mine.bytes().data(), length, MPI_CHAR, all.data(), lengths.data(), offsets.data(),
              MPI_CHAR, 0, MPI_COMM_WORLD);
  if (rank != 0) {
    return;
  }
  task_reader in(all);
  while (in.more()) {
    const std::size_t k = in.size();
    // Checked before k is used as an index into result and done.
    if (k >= t.key.size()) {
      throw std::length_error("a rank sent the figures of a task that does not exist");
    }
    egm::tower_figures f;
    if (in.size() == 0) {
      f.status = in.text();
    } else {
      for (double *v : fixed_figures(f)) {
        *v = in.number();
      }
      const std::size_t groups = in.size();
      for (std::size_t g = 0; g < groups; ++g) {
        f.groups.push_back(in.text());
      }
      for (std::vector<double> *v : {&f.sfr, &f.sffor, &f.max_current, &f.rate}) {
        // One number more than there are groups, hence the <=.
        for (std::size_t g = 0; g <= groups; ++g) {
          v->push_back(in.number());
        }
      }
    }
    t.result[k] = f;
    t.done[k] = true;
  }
}
#endif

int run(const line_request &r) {
  std::vector<egm::route_tower> towers;
  std::string error;
  if (!egm::read_route(r.route, towers, error)) {
    egm::report_error("route file %s: %s", egm::display_name(r.route).c_str(), error.c_str());
    return 1;
  }
  // No output may replace an input; each must be creatable.
  std::vector<egm::named_input> inputs{{"route file", r.route}};
  for (const egm::route_tower &t : towers) {
    inputs.push_back({"study file", t.study_path});
  }
  const std::string journal_path = r.out + ".journal";
  // All outputs are tested before the first tower is computed, so that a bad path does not show up
  // only after a long run. Empty paths are outputs not asked for.
  for (const auto &[what, path] : {std::pair<const char *, std::string>{"results file", r.out},
                                   {"JSON file", r.json}, {"picture", r.plot},
                                   {"journal", journal_path}}) {
    // The comparison with the inputs comes first, and || stops there, so check_can_create is never
    // called on a path refused as an input.
    if (!path.empty() &&
        (egm::refuse_output_over_input(what, path, inputs.data(), static_cast<int>(inputs.size())) != 0 ||
         egm::check_can_create(path, what) != 0)) {
      return 1;
    }
  }
  route_tasks tasks = tasks_of(towers);
  // Must come before the journal is opened with "w" below, which empties it; the reused results
  // are then written back.
  if (r.resume) {
    reuse_journal(journal_path, tasks, r.quiet);
  }
  std::FILE *journal = nullptr;
  if (rank == 0) {
    // The journal starts anew, holding what is reused, unless resumed.
    journal = std::fopen(journal_path.c_str(), "w");
    // A journal that cannot be opened does not end the run: compute and the closing code below
    // accept a null pointer.
    if (journal != nullptr) {
      std::fprintf(journal, "%s\n", egm::journal_header);
      for (std::size_t k = 0; k < tasks.key.size(); ++k) {
        if (tasks.done[k]) {
          std::fputs(egm::journal_line(tasks.key[k], tasks.result[k]).c_str(), journal);
        }
      }
      std::fflush(journal);
    }
  }
  compute(tasks, towers, r, journal);
#ifdef EGMSHIELD_MPI
  // Also called after an interrupt, since the other ranks take part in it and rank 0 counts their
  // finished tasks.
  gather(tasks);
#endif
  // Only rank 0 holds the whole route now, so it alone writes the outputs and gives the telling
  // exit status.
  if (rank != 0) {
    return 0;
  }
  if (interrupted != 0) {
    std::size_t done = 0;
    for (bool d : tasks.done) {
      done += d ? 1 : 0;
    }
    if (journal != nullptr) {
      std::fclose(journal);
    }
    egm::report_error("interrupted: %zu of %zu computations done and kept in journal %s; run "
                      "again with --resume to finish",
                      done, tasks.key.size(), egm::display_name(journal_path).c_str());
    // The shell's customary status for an interrupt, 128 plus signal number 2; SIGTERM ends with
    // it too.
    return 130;
  }
  if (journal != nullptr) {
    std::fclose(journal);
  }
  std::vector<egm::tower_figures> figures(towers.size());
  for (std::size_t i = 0; i < towers.size(); ++i) {
    // Towers of one task get copies of the same figures. A row with an error has no task, so
    // compute_tower is called for it here, on one thread, to supply its figures.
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
  const egm::line_summary summary = egm::summarise(towers, figures, r.target);
  int status = egm::write_file_atomically(r.out, "results file", [&](std::FILE *f) {
    egm::write_results_csv(f, towers, figures);
  });
  if (!r.json.empty()) {
    // The status is gathered with |=, so that one output that fails does not keep the others from
    // being written.
    status |= egm::write_file_atomically(r.json, "JSON file", [&](std::FILE *f) {
      egm::write_results_json(f, towers, figures, summary, r.target);
    });
  }
  if (!r.plot.empty()) {
    status |= egm::draw_route(r.plot, towers, figures, r.target);
    // Cairo's font caches hold fontconfig objects, so cairo must let go of them before FcFini
    // takes fontconfig down.
    cairo_debug_reset_static_data();
    FcFini();
  }
  egm::write_summary(stdout, towers, summary, r.target);
  std::fflush(stdout);
  // Status 1 for a failed output or a route without one computed tower, 2 when only some towers
  // failed, 0 when none did.
  if (status != 0 || summary.computed == 0) {
    return 1;
  }
  return summary.failed > 0 ? 2 : 0;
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
                 "phase_sag_m")
      ->required();
  app.add_option("--out", r.out, "results file (CSV), written whole or not at all")->required();
  app.add_option("--json", r.json, "the summary and every tower's figures as JSON");
  app.add_option("--plot", r.plot, "SFFOR and SFR along the route (.png or .svg)");
  app.add_flag("--resume", r.resume,
               "reuse the towers of the journal (RESULTS.csv.journal) whose inputs are unchanged");
  app.add_option("--threads", r.threads, "threads (default 0: all, or OMP_NUM_THREADS)")
      ->check(egm::whole_number(0, INT_MAX, "a whole number of threads, 0 or more"));
  app.add_flag("--quiet", r.quiet, "no progress on standard error");
  app.add_option("--target", r.target,
                 "design target of the SFFOR, per 100 km and year (default 0.05)")
      ->check(egm::finite_number(0.0, 1e6, true, "a number from 0 to 1e6 per 100 km and year"));
  {
    // A refused command line is told once, by rank 0.
    std::unique_ptr<egm::message_capture> silent(rank != 0 ? new egm::message_capture : nullptr);
    // A status of 0 or more ends the program here, as after a refused command line; a negative one
    // means go on.
    if (const int status = egm::parse_command_line(app, argc, argv); status >= 0) {
      return status;
    }
  }
  // From here a signal lets run close the journal and say how to resume, instead of ending the
  // process at once.
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
  if (rank == 0) {
    egm::warn_thread_request(r.threads);
  }
  return run(r);
}

}  // namespace

int main(int argc, char **argv) {
  egm::set_program_name("egmshield-line");
#ifdef EGMSHIELD_MPI
  // Before line_main, which needs rank to decide who speaks and ranks to share out the tasks.
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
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
  // A rank that threw will never reach gather, where the others would wait for ever. With a single
  // rank nobody waits, and the normal end below serves.
  if (!ended && ranks > 1) {
    // The other ranks may wait for this one's figures: end them all.
    MPI_Abort(MPI_COMM_WORLD, status);
  }
  MPI_Finalize();
#endif
  return status;
}
