#include "study/landing_counts.h"

#include <algorithm>
#include <cmath>

namespace egm {

namespace {

// The first of the lines a..b (positions i * step + start, m) at or after
// x, b + 1 for none: from the index, corrected against the lines' own
// positions.
long long first_line_from(long long a, long long b, double start, double step, double x) {
  const auto line = [&](long long i) { return static_cast<double>(i) * step + start; };
  const double at = std::ceil((x - start) / step);
  long long i = !(at > static_cast<double>(a)) ? a : at > static_cast<double>(b) ? b + 1 : static_cast<long long>(at);
  while (i > a && line(i - 1) >= x) {
    --i;
  }
  while (i <= b && line(i) < x) {
    ++i;
  }
  return i;
}

}  // namespace

void landing_counts::start(const std::vector<landing_piece> &pieces, int n) {
  // Only the counts the last window touched are not 0.
  for (std::size_t k = 0; k < n_; ++k) {
    std::fill(count_.begin() + static_cast<std::ptrdiff_t>(k * m_ + low_[k]),
              count_.begin() + static_cast<std::ptrdiff_t>(k * m_ + std::max(low_[k], high_[k])), 0LL);
  }
  pieces_ = &pieces;
  m_ = pieces.size();
  n_ = static_cast<std::size_t>(n);
  if (count_.size() < n_ * m_) {
    count_.resize(n_ * m_, 0);
  }
  low_.fill(m_);
  high_.fill(0);
  finite_ = std::all_of(pieces.begin(), pieces.end(), [](const landing_piece &p) { return std::isfinite(p.factor); });
}

void landing_counts::add(long long first, long long last, std::size_t k, double start, double step) {
  const std::vector<landing_piece> &p = *pieces_;
  std::size_t j = landing_at(p, static_cast<double>(first) * step + start);
  low_[k] = std::min(low_[k], j);
  long long from = first;
  while (from <= last && j < m_) {
    const long long next = j + 1 < m_ ? first_line_from(from, last, start, step, p[j].to) : last + 1;
    count_[k * m_ + j] += next - from;
    from = next;
    ++j;
  }
  high_[k] = std::max(high_[k], j);
}

double landing_counts::weighted(std::size_t k) const {
  const std::vector<landing_piece> &p = *pieces_;
  const std::size_t from = finite_ ? low_[k] : 0;
  const std::size_t to = finite_ ? high_[k] : m_;
  // A piece of no lines adds +-0, which changes no sum begun at +0,
  // unless its factor is not finite.
  double sum = 0.0;
  for (std::size_t j = from; j < to; ++j) {
    const double factor = p[j].factor;
    if (count_[k * m_ + j] != 0 || !std::isfinite(factor)) {
      sum += static_cast<double>(count_[k * m_ + j]) * factor;
    }
  }
  return sum;
}

}  // namespace egm
