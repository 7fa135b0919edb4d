// A program of someone else's that uses Armadillo's linear algebra beside
// svmh: it solves a small linear system with arma::solve and prints the
// solution, then runs the sampler on the series in argv[1] (one number a
// line) with the records' default priors, mu_init -0.5 and seed 3, writes the
// parameter draws to argv[2] as the tool writes them, and prints the
// analysis layer's summary of the draws.

#include <cstdio>
#include <fstream>
#include <vector>

#include <armadillo>

#include <svmh/draws_summary.h>
#include <svmh/input_check.h>
#include <svmh/number_text.h>
#include <svmh/run_error.h>
#include <svmh/sampler.h>

namespace {

// 4 x + y = 1 and 2 x + 3 y = 2: x = 0.1, y = 0.6.
int print_solution() {
  const arma::mat a = {{4.0, 1.0}, {2.0, 3.0}};
  const arma::vec b = {1.0, 2.0};
  arma::vec x;
  if (!arma::solve(x, a, b)) {
    std::fprintf(stderr, "consumer: arma::solve found no solution\n");
    return 1;
  }
  std::printf("arma::solve: %.6g %.6g\n", x(0), x(1));
  return 0;
}

int write_draws(const char* path, const arma::mat& draws) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  std::fprintf(out, "phi,mu,sigma\n");
  for (arma::uword i = 0; i < draws.n_rows; ++i) {
    std::fprintf(out, "%s,%s,%s\n", svmh::number_text(draws(i, 0)).c_str(),
                 svmh::number_text(draws(i, 1)).c_str(), svmh::number_text(draws(i, 2)).c_str());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: consumer SERIES PARAMS_CSV\n");
    return 2;
  }
  if (print_solution() != 0) {
    return 1;
  }
  std::ifstream in(argv[1]);
  std::vector<double> values;
  for (double v; in >> v;) {
    values.push_back(v);
  }
  const arma::vec y(values);
  svmh::sampler_settings settings;  // the defaults for daily returns in percent
  settings.mu_init = -0.5;
  svmh::run_controls controls;
  controls.n_iter = 300;
  controls.n_burn = 100;
  controls.n_thin = 2;
  controls.seed = 3;
  if (const auto problem = svmh::check_run_inputs(y, settings, controls)) {
    std::fprintf(stderr, "%s\n", problem->message.c_str());
    return 2;
  }
  try {
    const svmh::sampler_result r = svmh::run_sampler(y, settings, controls, {});
    std::fputs(svmh::summary_table(svmh::summarize_draws(r.param_draws, &r.path_draws)).c_str(),
               stdout);
    return write_draws(argv[2], r.param_draws);
  } catch (const svmh::run_error& e) {
    std::fprintf(stderr, "%s: %s\n", e.id().c_str(), e.what());
    return 1;
  }
}
