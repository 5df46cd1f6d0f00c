/*
 * Folds captured lines, one at a time, into per-conductor runs, so lines must arrive in sweep
 * order. The two carried numbers link one call to the next, and record_run replays at most three
 * lines through record_line.
 */
#include "geometry/run_record.h"

#include <cstddef>

namespace egm {

template <typename Number>
void record_line(conductor_run *runs, double g, Number c, run_opening opening, Number &last_opened,
                 Number &last_extended) {
  if (c == Number{0}) {
    return;
  }
  // c is a whole number 1..n here.
  conductor_run &r = runs[static_cast<std::size_t>(c) - 1];
  if (!r.opened) {
    r.start = g;
    r.opened = true;
    if (opening != run_opening::start_only) {
      r.end = g;
    }
    last_opened = c;
  } else if (!r.closed) {
    r.end = g;
    last_extended = c;
  }
  // With 1 open and last extended, a line for 2 sets last_opened to 2, which differs from 1, so
  // runs[0] closes; a second line for 2 makes both numbers 2 and closes nothing.
  if (last_opened != last_extended && last_extended != Number{0}) {
    runs[static_cast<std::size_t>(last_extended) - 1].closed = true;
  }
}

template void record_line<int>(conductor_run *, double, int, run_opening, int &, int &);
template void record_line<double>(conductor_run *, double, double, run_opening, double &,
                                  double &);

void record_run(conductor_run *runs, double first, double second, double last, long long lines,
                int c, run_opening opening, int &last_opened, int &last_extended) {
  record_line(runs, first, c, opening, last_opened, last_extended);
  if (lines > 1) {
    record_line(runs, second, c, opening, last_opened, last_extended);
  }
  if (lines > 2) {
    record_line(runs, last, c, opening, last_opened, last_extended);
  }
}

}  // namespace egm
