#ifndef SVMH_SAMPLER_TRIDIAGONAL_H
#define SVMH_SAMPLER_TRIDIAGONAL_H

// The tridiagonal algebra of the block kernels: a symmetric tridiagonal
// matrix as its factors L D L' (L of unit diagonal, its subdiagonal r with
// r[0] unused), solves with them, and the quadratic form of the matrix.

#include <cstdint>

namespace svmh {

// Solves L D L' x = g in place of g.
void solve_factored(int32_t n, const double* d, const double* r, double* g);

// (x - m)' P (x - m) for the tridiagonal precision P (diagonal `diag`,
// off-diagonal `off`).
double precision_form(int32_t n, const double* diag, double off, const double* x, const double* m);

// The factors L D L' of the tridiagonal matrix with diagonal `diag` and
// off-diagonal off[i] in row i and column i-1 (off[0] unused).
void factor_tridiagonal(int32_t n, const double* diag, const double* off, double* d, double* r);

// (x - m)' P (x - m) for the tridiagonal P with off-diagonal off[i] in row i.
double precision_form(int32_t n, const double* diag, const double* off, const double* x,
                      const double* m);

}  // namespace svmh

#endif
