// Runs the sampler on the series in argv[1] (one number a line) with the
// tool's default priors, mu_init -0.5 and seed 3, and prints the parameter
// draws as the tool writes them.

#include <cstdio>
#include <fstream>
#include <vector>

#include <svmh/input_check.h>
#include <svmh/number_text.h>
#include <svmh/sampler.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer SERIES\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<double> values;
  for (double v; in >> v;) {
    values.push_back(v);
  }
  const arma::vec y(values);
  const svmh::sampler_settings settings = {1.0, 20.0,  1.5,  0.0,  100.0,
                                           2.5, 0.025, 0.95, -0.5, 0.05};
  const svmh::run_controls controls = {300, 100, 2, 3};
  if (const auto problem = svmh::check_run_inputs(y, settings, controls)) {
    std::fprintf(stderr, "%s\n", problem->message.c_str());
    return 2;
  }
  const svmh::sampler_result r = svmh::run_sampler(y, settings, controls, {});
  std::printf("phi,mu,sigma\n");
  for (arma::uword i = 0; i < r.param_draws.n_rows; ++i) {
    std::printf("%s,%s,%s\n", svmh::number_text(r.param_draws(i, 0)).c_str(),
                svmh::number_text(r.param_draws(i, 1)).c_str(),
                svmh::number_text(r.param_draws(i, 2)).c_str());
  }
  return 0;
}
