#include "tridiagonal.h"

namespace svmh {

// Solves L D L' x = g in place of g.
void solve_factored(int32_t n, const double* d, const double* r, double* g) {
  for (int32_t i = 1; i < n; ++i) {
    g[i] = g[i] - r[i] * g[i - 1];
  }
  g[n - 1] = g[n - 1] / d[n - 1];
  for (int32_t i = n - 2; i >= 0; --i) {
    g[i] = g[i] / d[i] - r[i + 1] * g[i + 1];
  }
}

// (x - m)' P (x - m) for the tridiagonal precision P (diagonal `diag`,
// off-diagonal `off`).
double precision_form(int32_t n, const double* diag, double off, const double* x, const double* m) {
  double sum = 0, cross = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = x[i] - m[i];
    sum += diag[i] * v * v;
    if (i + 1 < n) {
      cross += v * (x[i + 1] - m[i + 1]);
    }
  }
  return sum + (cross * off) * 2;
}

// The factors L D L' of the tridiagonal matrix with diagonal `diag` and
// off-diagonal off[i] in row i and column i-1 (off[0] unused).
void factor_tridiagonal(int32_t n, const double* diag, const double* off, double* d, double* r) {
  d[0] = diag[0];
  for (int32_t i = 1; i < n; ++i) {
    r[i] = off[i] / d[i - 1];
    d[i] = diag[i] - r[i] * off[i];
  }
}

double precision_form(int32_t n, const double* diag, const double* off, const double* x,
                      const double* m) {
  double sum = 0, cross = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = x[i] - m[i];
    sum += diag[i] * v * v;
    if (i + 1 < n) {
      cross += off[i + 1] * v * (x[i + 1] - m[i + 1]);
    }
  }
  return sum + cross * 2;
}

}  // namespace svmh
