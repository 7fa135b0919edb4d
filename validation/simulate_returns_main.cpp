// svmh_simulate_returns: a series of returns drawn from the model on the
// returns with known parameters, for checking that the posterior covers them.
//
//   svmh_simulate_returns --T N --seed N [--phi X] [--mu X] [--sigma X]
//     [--nu X (0: normal errors)] [--rho X] [--constant X] [--ar X]
//     [--regressor X (the coefficient of a standard normal regressor)]
//     [--missing N] --out FILE [--regressors-out FILE]
//
// h_0 from the stationary law; on each day z_t standard normal, the scale
// l_t inverse-gamma(nu/2, (nu-2)/2) (1 for normal errors), the return
// r_t = m_t + exp(h_t/2) sqrt(l_t) z_t with m_t = constant + ar r_{t-1}
// (r_{-1} = 0) + regressor x_t, and h_{t+1} = mu + phi (h_t - mu) +
// sigma (rho z_t + sqrt(1 - rho^2) u_t). Then N days chosen at random lose
// their return (an empty field). The files are CSV tables with a column time
// (the day, 1..T), which the readers take as the dates.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "streams.h"

using namespace svmh;

namespace {

struct truth {
  int T = 2000;
  uint32_t seed = 1;
  double phi = 0.97, mu = -0.3, sigma = 0.15, nu = 0, rho = 0;
  double constant = 0, ar = 0, regressor = 0;
  int missing = 0;
  std::string out, regressors_out;
};

void usage() {
  std::fputs(
      "usage: svmh_simulate_returns --T N --seed N [--phi X] [--mu X] [--sigma X] [--nu X]\n"
      "         [--rho X] [--constant X] [--ar X] [--regressor X] [--missing N] --out FILE\n"
      "         [--regressors-out FILE]\n",
      stderr);
  std::exit(2);
}

truth parse(int argc, char** argv) {
  truth p;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--T") {
      p.T = std::atoi(v);
    } else if (a == "--seed") {
      p.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
    } else if (a == "--phi") {
      p.phi = std::atof(v);
    } else if (a == "--mu") {
      p.mu = std::atof(v);
    } else if (a == "--sigma") {
      p.sigma = std::atof(v);
    } else if (a == "--nu") {
      p.nu = std::atof(v);
    } else if (a == "--rho") {
      p.rho = std::atof(v);
    } else if (a == "--constant") {
      p.constant = std::atof(v);
    } else if (a == "--ar") {
      p.ar = std::atof(v);
    } else if (a == "--regressor") {
      p.regressor = std::atof(v);
    } else if (a == "--missing") {
      p.missing = std::atoi(v);
    } else if (a == "--out") {
      p.out = v;
    } else if (a == "--regressors-out") {
      p.regressors_out = v;
    } else {
      usage();
    }
  }
  if (argc % 2 == 0 || p.out.empty() || p.T < 2 || (p.nu != 0 && p.nu <= 2) ||
      std::fabs(p.rho) >= 1 || p.missing < 0 || p.missing >= p.T) {
    usage();
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const truth p = parse(argc, argv);
  stream rng(p.seed);
  const auto T = static_cast<std::size_t>(p.T);
  std::vector<double> r(T), x(T);
  double h = p.mu + p.sigma / std::sqrt(1 - p.phi * p.phi) * draw_normal(rng);
  double previous = 0;
  for (std::size_t t = 0; t < T; ++t) {
    x[t] = draw_normal(rng);
    const double z = draw_normal(rng);
    const double l = p.nu > 0 ? ((p.nu - 2) * 0.5) / draw_gamma(rng, p.nu * 0.5, 1.0) : 1.0;
    const double m = p.constant + p.ar * previous + p.regressor * x[t];
    r[t] = m + std::exp(h / 2) * std::sqrt(l) * z;
    previous = r[t];
    const double shock = p.rho * z + std::sqrt(1 - p.rho * p.rho) * draw_normal(rng);
    h = p.mu + p.phi * (h - p.mu) + p.sigma * shock;
  }
  std::vector<char> lost(T, 0);
  for (int k = 0; k < p.missing;) {
    const auto t = static_cast<std::size_t>(draw_uniform(rng) * static_cast<double>(T));
    if (!lost[t]) {
      lost[t] = 1;
      ++k;
    }
  }
  std::FILE* out = std::fopen(p.out.c_str(), "w");
  if (out == nullptr) {
    std::perror(p.out.c_str());
    return 1;
  }
  std::fputs("time,r\n", out);
  for (std::size_t t = 0; t < T; ++t) {
    if (lost[t]) {
      std::fprintf(out, "%zu,\n", t + 1);
    } else {
      std::fprintf(out, "%zu,%.17g\n", t + 1, r[t]);
    }
  }
  std::fclose(out);
  if (!p.regressors_out.empty()) {
    std::FILE* xs = std::fopen(p.regressors_out.c_str(), "w");
    if (xs == nullptr) {
      std::perror(p.regressors_out.c_str());
      return 1;
    }
    std::fputs("time,x\n", xs);
    for (std::size_t t = 0; t < T; ++t) {
      std::fprintf(xs, "%zu,%.17g\n", t + 1, x[t]);
    }
    std::fclose(xs);
  }
  return 0;
}
