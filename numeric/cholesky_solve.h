// Solves a small dense system A x = b for a symmetric positive definite
// matrix A by Cholesky factorisation, A = L L^T, then forward and back
// substitution. Written out rather than taken from a linear algebra library:
// the engine's systems have a handful of unknowns (the shield wires of one
// tower), and the fixed order of the sums keeps every result reproducible
// to the bit.
#pragma once

#include <cstddef>
#include <vector>

namespace egm {

// a: the n x n matrix by rows (only its lower triangle is read); b: the
// right-hand side, replaced by x. Each pivot a_kk - sum_j L_kj^2 must exceed
// min_pivot * a_kk (min_pivot in [0, 1): a relative bound on how nearly
// singular A may be). Returns -1 when it does; otherwise the index k of the
// first pivot that does not (A singular, nearly so or not positive
// definite; a NaN anywhere fails here too), b then holding no answer.
int cholesky_solve(std::vector<double> a, std::size_t n, std::vector<double> &b, double min_pivot);

}  // namespace egm
