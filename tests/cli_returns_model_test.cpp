// The svmh tool on a model of the returns themselves: what it samples is the
// library's run on the design the options make, its outputs and forecasts
// are that run's, and what it cannot take is refused before it runs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <svmh/draws_output.h>
#include <svmh/forecast.h>
#include <svmh/result_tables.h>
#include <svmh/returns.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/shared_constants.h>
#include <svmh/starting_values.h>
#include "test_support.h"
#include "tool_support.h"

using namespace svmh;

namespace {

constexpr arma::uword T = 40;

// Returns of a drifting volatility, a table of them with dates and two
// missing days (empty cells), and a table of two regressors with the same dates.
arma::vec fixture_returns() {
  arma::vec r = lcg_series(T, 11) * 0.4;
  // Days 7 and 8 counted from one. Both lie well before the end, so the last return is a number,
  // which the AR(1) forecast starts from.
  r(6) = std::nan("");
  r(7) = std::nan("");
  return r;
}

// Each month is given 28 days, so the dates are valid and rise: t = 27 is 2024-01-28, t = 28 is
// 2024-02-01 and the last, t = 39, is 2024-02-12. Only the "-dd" end of the formatted text is
// used.
std::string date_of(arma::uword t) {
  char text[16];
  std::snprintf(text, sizeof text, "2024-01-%02u", static_cast<unsigned>(t % 28 + 1));
  return std::string(t < 28 ? "2024-01" : "2024-02") + std::string(text).substr(7);
}

// 17 significant digits bring any double back exactly. The tool thus reads the very values the
// library run is given, without which the comparisons by bits could not hold.
std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string returns_table(const arma::vec& r) {
  std::string text = "date,r\n";
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    text += date_of(t) + "," + (std::isnan(r(t)) ? "" : number(r(t))) + "\n";
  }
  return text;
}

arma::mat fixture_regressors() {
  arma::mat X(T, 2);
  for (arma::uword t = 0; t < T; ++t) {
    X(t, 0) = std::sin(0.3 * static_cast<double>(t));
    X(t, 1) = static_cast<double>(t % 5);
  }
  return X;
}

// Fewer rows than T make a table that is too short, and off_date names one row to be misdated. Its
// default T is past the last row, so no date is changed. The quoted header name holds a space and
// is to be read without its quotes.
std::string regressor_table(const arma::mat& X, arma::uword rows, arma::uword off_date = T) {
  std::string text = "date,wave,\"week day\"\n";
  for (arma::uword t = 0; t < rows; ++t) {
    text += (t == off_date ? std::string("1999-12-31") : date_of(t)) + "," + number(X(t, 0)) + "," +
            number(X(t, 1)) + "\n";
  }
  return text;
}

// The library's run on the design, as the tool makes it: mu_init from the
// log squares of the observed days, chain 1 seeded with the seed.
sampler_result library_run(const returns_design& d, const run_controls& controls) {
  sampler_settings s = typical_settings();
  // The missing days are left out only for the starting value, because log_squared_returns refuses
  // what isn't finite. The sampler below gets the full series with its NaNs.
  const arma::vec observed = d.returns.elem(arma::find_finite(d.returns));
  s.mu_init = mu_init_from_series(log_squared_returns(observed), s.k);
  text_log log;
  return run_returns_sampler(d.returns, d.model, s, controls, text_sink_to(log));
}

// A file that can't be read marks the test as failed but doesn't end it; the comparison that
// follows then fails as well.
arma::mat loaded(const std::string& file) {
  arma::mat m;
  EXPECT_TRUE(m.load(arma::csv_name(file, arma::csv_opts::with_header))) << file;
  return m;
}

TEST(SvmhToolReturnsModel, DrawsAreTheLibrarysRunOnTheDesign) {
  scratch_dir dir;
  const std::string d = dir.path;
  const arma::vec r = fixture_returns();
  const std::string series = dir.file("r.csv", returns_table(r));
  const std::string regressors = dir.file("x.csv", regressor_table(fixture_regressors(), T));
  // Two chains with a mean of four terms: the constant, the previous return and the two
  // regressors, in that order as beta_0 to beta_3.
  const outcome o = run_svmh(
      dir, "--quiet --returns --tails t --mean ar1 --regressors " + regressors +
               " --chains 2 --seed 3 --iter 120 --burn 20 "
               "--thin 2 --summary --params-out " +
               d + "/p.csv --paths-out " + d + "/h.csv --vol-out " + d + "/v.csv " + series);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string params = contents_of(d + "/p.csv");
  EXPECT_EQ(params.substr(0, params.find('\n')),
            "chain,phi,mu,sigma,nu,beta_0,beta_1,beta_2,beta_3");
  EXPECT_NE(o.out.find("the mean x_t' beta: beta_0 constant, beta_1 previous return, beta_2 wave, "
                       "beta_3 week day\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("\nbeta_3 "), std::string::npos) << o.out;

  // The same choices as the options above, set by hand. The regressor matrix is passed directly,
  // so the run also checks that the tool reads its table without loss.
  returns_choice choice;
  choice.asked = true;
  choice.tails = return_errors::student_t;
  choice.mean = return_mean::ar1;
  choice.regressors = fixture_regressors();
  choice.regressor_names = {"wave", "week day"};
  const returns_design design = make_returns_design(r, choice);
  for (int chain = 1; chain <= 2; ++chain) {
    // Chain 1 runs with seed 3 and chain 2 with seed 4. Each stores (120 - 20) / 2 = 50 draws.
    const sampler_result want = library_run(design, {120, 20, 2, 2 + chain});
    const arma::mat p = loaded(d + "/p.csv");
    // Both chains share one parameter file, so the rows are picked by the chain column, which is
    // then dropped as the library's draws don't have it.
    const arma::mat rows = p.rows(arma::find(p.col(0) == chain));
    EXPECT_TRUE(same_bits(arma::mat(rows.cols(1, rows.n_cols - 1)), want.param_draws)) << chain;
    // With several chains each has its own paths file, with the chain's number put before the
    // extension: h.csv becomes h.chain1.csv and h.chain2.csv.
    EXPECT_TRUE(same_bits(loaded(d + "/h.chain" + std::to_string(chain) + ".csv"), want.path_draws))
        << chain;
  }
  // The volatility table has a row for every day, the missing ones too, by date.
  const std::string vol = contents_of(d + "/v.csv");
  EXPECT_EQ(vol.substr(0, vol.find('\n')), "date,vol_q05,vol_q50,vol_q95");
  // Day 7 has no return, yet its volatility is sampled and so has a row.
  EXPECT_NE(vol.find("\n" + date_of(6) + ","), std::string::npos);
  // 40 days and the header line.
  EXPECT_EQ(std::count(vol.begin(), vol.end(), '\n'), static_cast<long>(T) + 1);
}

// Leverage with t errors: rho's column after nu, the library's draws.
TEST(SvmhToolReturnsModel, LeverageDrawsAreTheLibrarys) {
  scratch_dir dir;
  const std::string d = dir.path;
  const arma::vec r = fixture_returns();
  const std::string series = dir.file("r.csv", returns_table(r));
  const outcome o = run_svmh(dir,
                             "--quiet --returns --tails t --leverage --seed 8 --iter 70 "
                             "--burn 10 --thin 2 --params-out " +
                                 d + "/p.csv --paths-out " + d + "/h.csv " + series);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string params = contents_of(d + "/p.csv");
  // A single chain has no chain column, so the file can be compared with the draws as it stands,
  // and the paths go to h.csv under the name given.
  EXPECT_EQ(params.substr(0, params.find('\n')), "phi,mu,sigma,nu,rho");
  returns_choice choice;
  choice.asked = true;
  choice.tails = return_errors::student_t;
  choice.leverage = true;
  // The seed is used unchanged for a single chain, and (70 - 10) / 2 = 30 draws are stored.
  const sampler_result want = library_run(make_returns_design(r, choice), {70, 10, 2, 8});
  EXPECT_TRUE(same_bits(loaded(d + "/p.csv"), want.param_draws));
  EXPECT_TRUE(same_bits(loaded(d + "/h.csv"), want.path_draws));
}

// A forecast of t errors and an AR(1) mean is the library's from the run's
// own draws: each draw's parameters, its h_T and the last return.
TEST(SvmhToolReturnsModel, ForecastIsTheLibrarysFromTheRunsDraws) {
  scratch_dir dir;
  const std::string d = dir.path;
  const arma::vec r = fixture_returns();
  const std::string series = dir.file("r.csv", returns_table(r));
  const outcome o = run_svmh(dir,
                             "--quiet --returns --tails t --mean ar1 --seed 5 --iter 90 "
                             "--burn 10 --thin 2 --params-out " +
                                 d + "/p.csv --paths-out " + d +
                                 "/h.csv --predict 4 "
                                 "--predict-out " +
                                 d + "/f.csv --annualize 252 " + series);
  ASSERT_EQ(o.status, 0) << o.err;
  returns_choice choice;
  choice.asked = true;
  choice.tails = return_errors::student_t;
  choice.mean = return_mean::ar1;
  const returns_design design = make_returns_design(r, choice);
  const returns_forecast_model model = forecast_model_of(design, choice);
  // These are positions among the betas, counted from zero: the constant comes first, the previous
  // return second.
  EXPECT_EQ(model.constant_beta, 0);
  EXPECT_EQ(model.previous_return_beta, 1);
  EXPECT_EQ(model.last_return, r(T - 1));
  const arma::mat p = loaded(d + "/p.csv");
  const arma::mat h = loaded(d + "/h.csv");
  // The forecast is made from the tool's own files. Their numbers read back exactly, and the last
  // column of the paths is h_T, so with the seed derived from the run's seed 5 the whole table
  // must agree to the character.
  const forecast_draws f =
      draw_returns_forecasts(p, h.col(h.n_cols - 1), 4, model, default_forecast_seed(5));
  EXPECT_EQ(contents_of(d + "/f.csv"), forecast_table_csv(f, 252));
}

TEST(SvmhToolReturnsModel, RefusesWhatTheModelCannotTakeBeforeItRuns) {
  scratch_dir dir;
  const arma::vec r = fixture_returns();
  const std::string series = dir.file("r.csv", returns_table(r));
  const arma::mat X = fixture_regressors();
  const std::string short_x = dir.file("short.csv", regressor_table(X, T - 1));
  // Index 4 is the fifth row, and the message counts from one.
  const std::string dated_x = dir.file("dated.csv", regressor_table(X, T, 4));
  arma::mat with_constant = X;
  // A column of twos is as much a constant as a column of ones: it is a multiple of the mean's
  // constant, so the data can't separate their coefficients.
  with_constant.col(1).fill(2);
  const std::string constant_x = dir.file("constant.csv", regressor_table(with_constant, T));
  const std::string text_x = dir.file("text.csv", "date,a\n" + date_of(0) + ",up\n");
  const std::string ys = dir.file("y.txt", "0.5\n0.25\n-1\n");
  struct row {
    std::string args;
    std::string message;
  };
  // Messages are compared whole. The last row uses the constant column again but without --mean
  // constant, so what is refused there is --predict together with regressors.
  const row rows[] = {
      {"--y --tails t " + ys,
       "svmh: --tails, --leverage, --mean and --regressors model the returns themselves: they "
       "need --returns or --prices, not --y\n"},
      {"--tails t " + ys,
       "svmh: --tails, --leverage, --mean and --regressors model the returns themselves: they "
       "need --returns or --prices\n"},
      {"--returns --mean ar1 --kernel single " + series,
       "svmh: --tails, --leverage, --mean and --regressors are sampled by the block kernel only: "
       "drop --kernel single\n"},
      {"--returns --tails cauchy " + series,
       "svmh: --tails is 'cauchy', but must be normal or t\n"},
      {"--returns --mean ar2 " + series,
       "svmh: --mean is 'ar2', but must be none, constant or ar1\n"},
      {"--returns --regressors " + short_x + " " + series,
       "svmh: --regressors: " + short_x +
           " has 39 rows of regressors, but there are 40 "
           "returns: it needs one row a return\n"},
      {"--returns --regressors " + dated_x + " " + series,
       "svmh: --regressors: row 5 of " + dated_x + " is dated 1999-12-31, but return 5 is dated " +
           date_of(4) + "\n"},
      {"--returns --mean constant --regressors " + constant_x + " " + series,
       "svmh: regressor 'week day' is constant, beside the mean's constant: a constant column "
       "twice cannot be told apart\n"},
      {"--returns --regressors " + text_x + " " + series,
       "svmh: " + text_x + " line 2 column a 'up' is not a number\n"},
      {"--returns --regressors " + constant_x + " --predict 3 " + series,
       "svmh: --predict with --regressors: a forecast needs the regressors' future values, "
       "which are not known; forecast with --mean none, constant or ar1 alone\n"},
  };
  for (const row& c : rows) {
    const outcome o = run_svmh(dir, "--quiet " + c.args);
    // A refusal has status 2, one message on the error stream and nothing on the output.
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.err, c.message) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
  }
}

}  // namespace
