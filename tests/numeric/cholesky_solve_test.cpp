#include "numeric/cholesky_solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/bits.h"

namespace {

// A = L L^T with L = [[2, 0, 0], [1, 2, 0], [1, 1, 2]] by hand, and b = A (1,
// 2, 3): every step (the square roots of 4, the divisions by 2) is exact in
// doubles, so x is (1, 2, 3) to the bit. The upper triangle is never read.
TEST(CholeskySolve, ExactFactor) {
  std::vector<double> b = {14.0, 21.0, 26.0};
  const std::vector<double> a = {4.0, 99.0, -7.0, 2.0, 5.0, 1e300, 2.0, 3.0, 6.0};
  EXPECT_EQ(egm::cholesky_solve(a, 3, b, 1e-6), -1);
  EXPECT_SAME_BITS(b[0], 1.0);
  EXPECT_SAME_BITS(b[1], 2.0);
  EXPECT_SAME_BITS(b[2], 3.0);
}

// Matrices with no solution, or too nearly singular for min_pivot, name the
// first pivot at fault. [[1, c], [c, 1]] has the pivots 1 and 1 - c^2.
TEST(CholeskySolve, NoSolutionNamesThePivot) {
  struct no_case {
    const char *name;
    std::vector<double> a;
    double min_pivot;
    int pivot;
  };
  const double c = 1.0 - 1e-8;  // 1 - c^2 = 2e-8
  const no_case cases[] = {
      {"singular", {1.0, 1.0, 1.0, 1.0}, 0.0, 1},
      {"indefinite", {1.0, 2.0, 2.0, 1.0}, 0.0, 1},
      {"negative first pivot", {-1.0, 0.0, 0.0, 1.0}, 0.0, 0},
      {"NaN", {std::nan(""), 0.0, 0.0, 1.0}, 0.0, 0},
      {"NaN off the diagonal", {1.0, 0.0, std::nan(""), 1.0}, 0.0, 1},
      {"nearly singular", {1.0, c, c, 1.0}, 1e-6, 1},
  };
  for (const no_case &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<double> b = {1.0, 1.0};
    EXPECT_EQ(egm::cholesky_solve(k.a, 2, b, k.min_pivot), k.pivot);
  }
  // The same nearly singular matrix is solved with a smaller bound: x = (1,
  // 1) / (1 + c) by symmetry.
  std::vector<double> b = {1.0, 1.0};
  ASSERT_EQ(egm::cholesky_solve({1.0, c, c, 1.0}, 2, b, 1e-9), -1);
  EXPECT_NEAR(b[0], 1.0 / (1.0 + c), 1e-7);
  EXPECT_NEAR(b[1], 1.0 / (1.0 + c), 1e-7);
}

}  // namespace
