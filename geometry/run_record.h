// The record a sweep keeps of each conductor's run of captured lines: where
// it starts and ends on the ground line and whether it is open or closed.
// For a tower of n conductors, bounds holds n starts then n ends (m),
// flags n opened then n closed flags (0 or 1); conductor c is 1-based.
//
// For line g (ground position, m) taken by conductor c (0: by none):
//   c == 0   : nothing changes
//   opening  : c never opened -> start := g, opened := 1, end := g unless
//              mode == 1.0; last_opened := c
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

template <typename Number>
void record_line(double *bounds, double *flags, int n, double g, Number c, double mode,
                 Number &last_opened, Number &last_extended);

// The same for a run of lines all taken by conductor c (1-based, not 0), at
// ground positions first, second, ..., last (m; second unused for a run of
// one line, and equal to last for two). After the second line of a run
// every state but c's end stays as it is (c is open and stays so, or was
// closed), and each later line only moves c's end: the first, second and
// last lines leave what all of them would.
void record_run(double *bounds, double *flags, int n, double first, double second, double last,
                long long lines, int c, double mode, int &last_opened, int &last_extended);

// The ground test: conductor c counts when its capture height h (m) reaches
// the ground striking distance (m); NaN never does. Returns c, or 0 when the
// line goes to the ground or misses every circle.
template <typename Number>
Number counted_capture(Number c, double h, double ground) {
  return h >= ground && c != Number{0} ? c : Number{0};
}

}  // namespace egm
