#ifndef SVMH_SAMPLER_SMALL_NORMAL_H
#define SVMH_SAMPLER_SMALL_NORMAL_H

// The few dense operations that a normal proposal in a handful of coordinates
// needs: the Cholesky factor of its precision, a solve with it, a draw, and
// its log-density. N is the number of coordinates.

#include <cmath>

namespace svmh {

template <int N>
using small_point = double[N];
template <int N>
using small_matrix = double[N][N];

// The lower Cholesky factor L of the symmetric P (lower triangle read), P = L L';
// false where P is not positive definite.
template <int N>
bool cholesky(const small_matrix<N>& P, small_matrix<N>& L) {
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j <= i; ++j) {
      double v = P[i][j];
      for (int k = 0; k < j; ++k) {
        v -= L[i][k] * L[j][k];
      }
      if (i == j) {
        if (!(v > 0)) {
          return false;
        }
        L[i][i] = std::sqrt(v);
      } else {
        L[i][j] = v / L[j][j];
      }
    }
    for (int j = i + 1; j < N; ++j) {
      L[i][j] = 0;
    }
  }
  return true;
}

// x = P^{-1} b for P = L L'.
template <int N>
void cholesky_solve(const small_matrix<N>& L, const small_point<N>& b, small_point<N>& x) {
  small_point<N> z;
  for (int i = 0; i < N; ++i) {
    double v = b[i];
    for (int k = 0; k < i; ++k) {
      v -= L[i][k] * z[k];
    }
    z[i] = v / L[i][i];
  }
  for (int i = N - 1; i >= 0; --i) {
    double v = z[i];
    for (int k = i + 1; k < N; ++k) {
      v -= L[k][i] * x[k];
    }
    x[i] = v / L[i][i];
  }
}

// x = m + L'^{-1} z: a draw from the normal law at m with precision L L' for
// standard normal z.
template <int N>
void offset_by_factor(const small_matrix<N>& L, const small_point<N>& m, const small_point<N>& z,
                      small_point<N>& x) {
  for (int i = N - 1; i >= 0; --i) {
    double v = z[i];
    for (int k = i + 1; k < N; ++k) {
      v -= L[k][i] * (x[k] - m[k]);
    }
    x[i] = m[i] + v / L[i][i];
  }
}

// The end of one Newton step from x, x + P^{-1} g for the gradient g and the
// precision P = L L', the step halved (at most 60 times) until `inside` holds
// at its end. False where no halving lands inside.
template <int N, typename Inside>
bool newton_step_inside(const small_matrix<N>& L, const small_point<N>& g, const small_point<N>& x,
                        Inside&& inside, small_point<N>& centre) {
  small_point<N> d;
  cholesky_solve(L, g, d);
  for (int halving = 0;; ++halving) {
    for (int i = 0; i < N; ++i) {
      centre[i] = x[i] + d[i];
    }
    if (inside(centre) || halving == 60) {
      return inside(centre);
    }
    for (double& v : d) {
      v = v * 0.5;
    }
  }
}

// log det(L) - |L'(x - m)|^2 / 2: the log-density of the normal law at m with
// precision L L', up to a constant.
template <int N>
double normal_log_density(const small_matrix<N>& L, const small_point<N>& m,
                          const small_point<N>& x) {
  double log_det = 0, form = 0;
  for (int j = 0; j < N; ++j) {
    log_det += std::log(L[j][j]);
    double v = 0;
    for (int i = j; i < N; ++i) {
      v += L[i][j] * (x[i] - m[i]);
    }
    form += v * v;
  }
  return log_det - form * 0.5;
}

// Which coordinates a step holds where they are.
template <int N>
using held_coordinates = bool[N];

// The gradient and precision of a Newton proposal that leaves the held
// coordinates where they are: their gradient 0, their rows and columns of P
// those of the identity. P's factor then keeps those rows and columns, so
// the step, a draw with hold_normals and the log-density move and weigh the
// free coordinates alone (the held ones add log 1 and 0).
template <int N>
void hold_coordinates(const held_coordinates<N>& held, small_point<N>& g, small_matrix<N>& P) {
  for (int i = 0; i < N; ++i) {
    if (!held[i]) {
      continue;
    }
    g[i] = 0;
    for (int j = 0; j < N; ++j) {
      P[i][j] = 0;
      P[j][i] = 0;
    }
    P[i][i] = 1;
  }
}

// The standard normals of a draw with the held coordinates' set to 0.
template <int N>
void hold_normals(const held_coordinates<N>& held, small_point<N>& z) {
  for (int i = 0; i < N; ++i) {
    if (held[i]) {
      z[i] = 0;
    }
  }
}

}  // namespace svmh

#endif
