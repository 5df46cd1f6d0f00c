#include "geometry/run_record.h"

#include <cstddef>

namespace egm {

template <typename Number>
void record_line(double *bounds, double *flags, int n, double g, Number c, double mode,
                 Number &last_opened, Number &last_extended) {
  if (c == Number{0}) {
    return;
  }
  // c is a whole number 1..n here.
  const auto start = static_cast<std::size_t>(c) - 1;
  const std::size_t end = start + static_cast<std::size_t>(n);
  if (flags[start] == 0.0) {
    bounds[start] = g;
    flags[start] = 1.0;
    if (mode != 1.0) {
      bounds[end] = g;
    }
    last_opened = c;
  } else if (flags[start] == 1.0 && flags[end] == 0.0) {
    bounds[end] = g;
    last_extended = c;
  }
  if (last_opened != last_extended && last_extended != Number{0}) {
    flags[static_cast<std::size_t>(last_extended) - 1 + static_cast<std::size_t>(n)] = 1.0;
  }
}

template void record_line<int>(double *, double *, int, double, int, double, int &, int &);
template void record_line<double>(double *, double *, int, double, double, double, double &,
                                  double &);

void record_run(double *bounds, double *flags, int n, double first, double second, double last,
                long long lines, int c, double mode, int &last_opened, int &last_extended) {
  record_line(bounds, flags, n, first, c, mode, last_opened, last_extended);
  if (lines > 1) {
    record_line(bounds, flags, n, second, c, mode, last_opened, last_extended);
  }
  if (lines > 2) {
    record_line(bounds, flags, n, last, c, mode, last_opened, last_extended);
  }
}

}  // namespace egm
