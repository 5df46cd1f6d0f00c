/*
 * Factors the by-value copy of a into L, then solves L y = b and L^T x = y within b, so the
 * caller's matrix survives.
 */
#include "numeric/cholesky_solve.h"

#include <cmath>

namespace egm {

int cholesky_solve(std::vector<double> a, std::size_t n, std::vector<double> &b, double min_pivot) {
  // L overwrites the lower triangle of a, row by row.
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t j = 0; j <= k; ++j) {
      double v = a[k * n + j];
      for (std::size_t m = 0; m < j; ++m) {
        v -= a[k * n + m] * a[j * n + m];
      }
      // The diagonal still holds the original a_kk here, which the relative bound needs; the
      // negated test also rejects a NaN.
      if (j < k) {
        a[k * n + j] = v / a[j * n + j];
      } else if (!(v > min_pivot * a[k * n + k])) {
        return static_cast<int>(k);
      } else {
        a[k * n + k] = std::sqrt(v);
      }
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    double v = b[k];
    for (std::size_t m = 0; m < k; ++m) {
      v -= a[k * n + m] * b[m];
    }
    b[k] = v / a[k * n + k];
  }
  // Testing before decrementing lets the unsigned k run from n - 1 down to 0.
  for (std::size_t k = n; k-- > 0;) {
    double v = b[k];
    for (std::size_t m = k + 1; m < n; ++m) {
      v -= a[m * n + k] * b[m];
    }
    b[k] = v / a[k * n + k];
  }
  return -1;
}

}  // namespace egm
