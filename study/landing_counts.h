// The lines of a sweep over a ground profile counted per conductor and
// landing piece (geometry/profile_landing.h), and each conductor's lines
// weighted by the pieces' factors: the width of ground they land on, in
// widths of lines.
//
// The weight of conductor k is the sum, over the pieces in rising order,
// of count * factor (m lines, no unit), a piece of no lines of k left out
// unless its factor is not finite. The counts are whole numbers, so the
// weights come out the same whatever runs the lines are added in. A
// conductor's runs must come in rising order: then it touches the pieces
// from a first to a last one, and only those are summed (the others have
// no lines) unless a factor is not finite, when every piece is.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/circle_set.h"
#include "geometry/profile_landing.h"

namespace egm {

class landing_counts {
 public:
  // Ready for the lines of one window over the pieces (which must outlive
  // the counting), n conductors (at most max_conductors), no lines counted.
  void start(const std::vector<landing_piece> &pieces, int n);

  // Lines first..last (positions i * step + start, m) taken by conductor k
  // (0-based), after every run of k added before.
  void add(long long first, long long last, std::size_t k, double start, double step);

  // Conductor k's lines weighted by the factors of the pieces they land on.
  double weighted(std::size_t k) const;

 private:
  const std::vector<landing_piece> *pieces_ = nullptr;
  std::vector<long long> count_;  // conductor-major, m_ per conductor; 0 outside low_..high_
  std::array<std::size_t, max_conductors> low_{}, high_{};  // touched: low_ <= j < high_
  std::size_t m_ = 0;
  std::size_t n_ = 0;
  bool finite_ = true;  // every factor finite
};

}  // namespace egm
