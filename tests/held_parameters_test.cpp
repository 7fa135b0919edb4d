// Held parameters through whole runs: each stays at its value bit for bit
// in its column under every kernel and model, while the others move.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>

using namespace svmh;

namespace {

// Daily-return-like values with calm and busy stretches, and their log squares.
arma::vec returns_of_length(arma::uword T) {
  arma::vec r(T);
  for (arma::uword t = 0; t < T; ++t) {
    // Thirty calm steps alternate with thirty busy ones: t = 29 has scale 0.6, t = 30 has 1.8 and
    // t = 60 is calm again. No random numbers are used, so each case sees the same returns.
    const double scale = t % 60 < 30 ? 0.6 : 1.8;
    r(t) = scale * std::sin(1.7 * static_cast<double>(t) + 0.3) * (1 + 0.5 * std::cos(0.9 * t));
  }
  return r;
}

arma::vec log_squares(const arma::vec& r) {
  // The 0.01 keeps the log finite when a return equals the mean: such a day gives log(0.01), about
  // -4.6, not minus infinity.
  return arma::log(arma::square(r - arma::mean(r)) + 0.01);
}

struct held_case {
  const char* name;
  chain_kernel kernel;
  bool on_returns;
  held_parameters held;
  sigma2_prior law;
};

// The columns (phi, mu, sigma, nu, rho on the returns with t and leverage)
// and the values the case holds them at.
std::vector<std::optional<double>> held_columns(const held_case& c) {
  // An empty entry marks a free column. Phi comes before mu here, while the cases below fill held
  // with mu first: {0.0, 0.97} becomes the columns 0.97, 0.0.
  std::vector<std::optional<double>> v = {c.held.phi, c.held.mu, c.held.sigma};
  if (c.on_returns) {
    v.push_back(c.held.nu);
    v.push_back(c.held.rho);
  }
  return v;
}

sampler_result run_case(const held_case& c) {
  sampler_settings s;
  s.held = c.held;
  s.sigma2_law = c.law;
  s.sigma2_B = 0.1;
  const run_controls controls{400, 100, 3, 7, 1};
  auto quiet = [](const char*) {};
  const arma::vec r = returns_of_length(240);
  if (!c.on_returns) {
    return run_sampler(log_squares(r), s, controls, text_sink_to(quiet), {}, c.kernel);
  }
  returns_model m;
  m.errors = return_errors::student_t;
  m.leverage = true;
  // A held nu or rho is also the model's start, so 7.5 replaces nu_init; a free one keeps the
  // default start.
  m.nu_init = c.held.nu.value_or(m.nu_init);
  m.rho_init = c.held.rho.value_or(m.rho_init);
  return run_returns_sampler(r, m, s, controls, text_sink_to(quiet));
}

TEST(HeldParameters, StayAtTheirValuesBitForBitWhileTheOthersMove) {
  const held_case cases[] = {
      {"single kernel, mu and phi", chain_kernel::single, false, {0.0, 0.97, {}, {}, {}},
       sigma2_prior::inverse_gamma},
      {"single kernel, sigma, gamma law", chain_kernel::single, false, {{}, {}, 0.21, {}, {}},
       sigma2_prior::gamma},
      {"block kernel, mu", chain_kernel::block, false, {-0.3, {}, {}, {}, {}},
       sigma2_prior::inverse_gamma},
      {"block kernel, phi and sigma", chain_kernel::block, false, {{}, 0.9, 0.2, {}, {}},
       sigma2_prior::gamma},
      {"leverage, nu and rho", chain_kernel::block, true, {{}, {}, {}, 7.5, -0.35},
       sigma2_prior::inverse_gamma},
      {"leverage, phi and mu", chain_kernel::block, true, {0.1, 0.95, {}, {}, {}},
       sigma2_prior::gamma},
      {"leverage, sigma", chain_kernel::block, true, {{}, {}, 0.17, {}, {}},
       sigma2_prior::inverse_gamma},
  };
  for (const held_case& c : cases) {
    SCOPED_TRACE(c.name);
    const sampler_result result = run_case(c);
    const std::vector<std::optional<double>> held = held_columns(c);
    // The loop indexes both by j, so a wrong column count has to stop the test here: 3 on the log
    // squares, 5 on the returns.
    ASSERT_EQ(result.param_draws.n_cols, held.size());
    for (arma::uword j = 0; j < held.size(); ++j) {
      const arma::vec column = result.param_draws.col(j);
      if (held[j]) {
        EXPECT_TRUE(arma::all(column == *held[j])) << "column " << j;
      } else {
        // A single differing draw gives a spread above zero, so this fails only when a free
        // parameter never moved.
        EXPECT_GT(arma::stddev(column), 0.0) << "column " << j;
      }
    }
    // The path has to move as well, or the held columns could pass in a chain that is frozen as a
    // whole.
    EXPECT_GT(arma::stddev(result.path_draws.col(0)), 0.0);
  }
}

}  // namespace
