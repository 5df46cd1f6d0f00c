// The record a sweep keeps of each conductor's run of captured lines: where
// it starts and ends on the ground line and whether it is open or closed,
// one conductor_run per conductor (conductor c, 1-based, at runs[c - 1]).
//
// For line g (ground position, m) taken by conductor c (0: by none):
//   c == 0   : nothing changes
//   opening  : c never opened -> start := g, opened, end := g unless the
//              opening is start_only; last_opened := c
//   extension: c open         -> end := g; last_extended := c
//   closed c changes nothing
//   closing  : then, if last_opened != last_extended and last_extended != 0,
//              last_extended is closed
// The carried conductor numbers are read from and written to last_opened
// and last_extended (0 for none).
//
// Conductor numbers are whole numbers: the engine carries them as int, the
// fourteen-conductor program's records as double (Number is one of the
// two). A whole number of either type takes the same branches and indices.
#pragma once

namespace egm {

// One conductor's run: the ground positions (m) of its first and last
// line (0 before it opens), opened once it took a line, closed once
// another conductor's run followed it.
struct conductor_run {
  double start = 0.0;
  double end = 0.0;
  bool opened = false;
  bool closed = false;
};

// What an opening line sets: the start and the end, or the start only
// (the end then moves with the first extension).
enum class run_opening { start_and_end, start_only };

template <typename Number>
void record_line(conductor_run *runs, double g, Number c, run_opening opening, Number &last_opened,
                 Number &last_extended);

// The same for a run of lines all taken by conductor c (1-based, not 0), at
// ground positions first, second, ..., last (m; second unused for a run of
// one line, and equal to last for two). After the second line of a run
// every state but c's end stays as it is (c is open and stays so, or was
// closed), and each later line only moves c's end: the first, second and
// last lines leave what all of them would.
void record_run(conductor_run *runs, double first, double second, double last, long long lines,
                int c, run_opening opening, int &last_opened, int &last_extended);

// The ground test: conductor c counts when its capture height h (m) reaches
// the ground striking distance (m); NaN never does. Returns c, or 0 when the
// line goes to the ground or misses every circle.
template <typename Number>
Number counted_capture(Number c, double h, double ground) {
  return h >= ground && c != Number{0} ? c : Number{0};
}

}  // namespace egm
