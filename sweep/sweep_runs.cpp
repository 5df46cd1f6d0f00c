#include "sweep/sweep_runs.h"

#include "sweep/run_bounds.h"

namespace egm {

namespace {

// Runs this short are decided line by line: a failed proof costs more.
constexpr long long shortest_proved_run = 4;

class run_decider {
 public:
  run_decider(const sweep_setup &s, double start, double step, std::vector<line_run> &out)
      : s_(s), bounds_(s, start, step), out_(out) {}

  // Whether the bounds can handle the sweep at all.
  bool provable() const {
    if (s_.literal_only) {
      return false;
    }
    for (int p = 0; p < s_.count; ++p) {
      if (s_.deep[static_cast<std::size_t>(p)]) {
        return false;
      }
    }
    return true;
  }

  const run_bounds &bounds() const { return bounds_; }

  int decide_line(long long i) { return sweep_capture(s_, bounds_.line(i), hint_); }

  void emit(long long a, long long b, int c) { append_run(out_, a, b, c); }

  // Lines a..b, whose conductor is likely c; known tells whether c is line
  // a's own decision. A proof holds whatever c came from; after a failed
  // one the halves start from their first lines' decisions.
  void decide(long long a, long long b, int c, bool known) {
    if (b - a + 1 < shortest_proved_run) {
      emit(a, a, known ? c : decide_line(a));
      for (long long i = a + 1; i <= b; ++i) {
        emit(i, i, decide_line(i));
      }
      return;
    }
    if (bounds_.proved(a, b, c)) {
      emit(a, b, c);
      return;
    }
    if (b - a + 1 >= 2 * shortest_proved_run) {
      // Mostly an end line next to a change of winner spoils the proof:
      // those two are decided on their own and the rest tried again.
      emit(a, a, known ? c : decide_line(a));
      const int cb = decide_line(b);
      if (bounds_.proved(a + 1, b - 1, c)) {
        emit(a + 1, b - 1, c);
        emit(b, b, cb);
        return;
      }
      const long long m = a + (b - a) / 2;
      decide(a + 1, m, decide_line(a + 1), true);
      decide(m + 1, b - 1, decide_line(m + 1), true);
      emit(b, b, cb);
      return;
    }
    const long long m = a + (b - a) / 2;
    decide(a, m, known ? c : decide_line(a), true);
    decide(m + 1, b, decide_line(m + 1), true);
  }

 private:
  const sweep_setup &s_;
  run_bounds bounds_;
  std::vector<line_run> &out_;
  int hint_ = -1;
};

}  // namespace

void sweep_runs(const sweep_setup &setup, double start, double step, long long first,
                long long last, const std::vector<expected_piece> &expected,
                std::vector<line_run> &out) {
  if (first > last) {
    return;
  }
  run_decider runs(setup, start, step, out);
  if (!runs.provable()) {
    for (long long i = first; i <= last; ++i) {
      runs.emit(i, i, runs.decide_line(i));
    }
    return;
  }
  // Each expected piece's lines, and the lines between pieces expected to
  // go to the ground.
  long long a = first;
  for (const expected_piece &piece : expected) {
    const long long lo = runs.bounds().first_from(a, last, piece.from);
    const long long hi = runs.bounds().last_to(a, last, piece.to);
    if (lo > hi) {
      continue;  // no line of the sweep falls in it
    }
    if (lo > a) {
      runs.decide(a, lo - 1, 0, false);
    }
    runs.decide(lo, hi, piece.conductor, false);
    a = hi + 1;
  }
  if (a <= last) {
    runs.decide(a, last, 0, false);
  }
}

}  // namespace egm
