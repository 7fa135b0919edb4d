// The svmh tool on a model of the returns themselves: what it samples is the
// library's run on the design the options make, its outputs and forecasts
// are that run's, and what it cannot take is refused before it runs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <svmh/draws_output.h>
#include <svmh/forecast.h>
#include <svmh/forecast_laws.h>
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

std::string regressor_table(const arma::mat& X, arma::uword rows, arma::uword off_date = T) {
  std::string text = "date,wave,\"week day\"\n";
  for (arma::uword t = 0; t < rows; ++t) {
    // The off date keeps the dates in order: a time of day on the day itself.
    text += (t == off_date ? date_of(t) + " 12:00" : date_of(t)) + "," + number(X(t, 0)) + "," +
            number(X(t, 1)) + "\n";
  }
  return text;
}

// The regressors' values on the days from `first` (0-based), dated.
std::string days_ahead_table(const arma::mat& X, arma::uword first) {
  std::string text = "date,wave,\"week day\"\n";
  for (arma::uword j = 0; j < X.n_rows; ++j) {
    text += date_of(first + j) + "," + number(X(j, 0)) + "," + number(X(j, 1)) + "\n";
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

  model_spec choice;
  choice.on_returns = true;
  choice.tails = return_errors::student_t;
  choice.mean = return_mean::ar1;
  choice.regressors = fixture_regressors();
  choice.regressor_names = {"wave", "week day"};
  const returns_design design = make_returns_design(r, choice);
  for (int chain = 1; chain <= 2; ++chain) {
    const sampler_result want = library_run(design, {120, 20, 2, 2 + chain});
    const arma::mat p = loaded(d + "/p.csv");
    const arma::mat rows = p.rows(arma::find(p.col(0) == chain));
    EXPECT_TRUE(same_bits(arma::mat(rows.cols(1, rows.n_cols - 1)), want.param_draws)) << chain;
    EXPECT_TRUE(same_bits(loaded(d + "/h.chain" + std::to_string(chain) + ".csv"), want.path_draws))
        << chain;
  }
  // The volatility table has a row for every day, the missing ones too, by date.
  const std::string vol = contents_of(d + "/v.csv");
  EXPECT_EQ(vol.substr(0, vol.find('\n')), "date,vol_q05,vol_q50,vol_q95");
  EXPECT_NE(vol.find("\n" + date_of(6) + ","), std::string::npos);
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
  EXPECT_EQ(params.substr(0, params.find('\n')), "phi,mu,sigma,nu,rho");
  model_spec choice;
  choice.on_returns = true;
  choice.tails = return_errors::student_t;
  choice.leverage = true;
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
  model_spec choice;
  choice.on_returns = true;
  choice.tails = return_errors::student_t;
  choice.mean = return_mean::ar1;
  const returns_design design = make_returns_design(r, choice);
  const returns_forecast_model model = forecast_model_of(design, choice);
  EXPECT_EQ(model.constant_beta, 0);
  EXPECT_EQ(model.previous_return_beta, 1);
  EXPECT_EQ(model.last_return, r(T - 1));
  const arma::mat p = loaded(d + "/p.csv");
  const arma::mat h = loaded(d + "/h.csv");
  const forecast_draws f =
      draw_returns_forecasts(p, h.col(h.n_cols - 1), 4, model, default_forecast_seed(5));
  // The value at risk and shortfall of each day from the draws' mixture of t laws.
  forecast_table want = forecast_quantiles(f, 252);
  for (arma::uword j = 0; j < 4; ++j) {
    want.risk.push_back(
        tail_risks_of(forecast_day_law(f, p, j, predictive_family::student_t, 0), {0.01, 0.05}));
  }
  EXPECT_EQ(contents_of(d + "/f.csv"), forecast_table_csv(want));
}

// Given the regressors' values on the days ahead, each draw's forecast mean
// of day j is beta_0 + beta_1 x_j1 + beta_2 x_j2 exactly, beside an AR(2)
// mean's lags; the table says the forecast is conditional on them.
TEST(SvmhToolReturnsModel, ForecastWithKnownRegressorsTakesTheirMeanTerm) {
  scratch_dir dir;
  const std::string d = dir.path;
  const arma::vec r = fixture_returns();
  const std::string series = dir.file("r.csv", returns_table(r));
  const arma::mat X = fixture_regressors();
  const std::string x = dir.file("x.csv", regressor_table(X, T));
  const arma::mat future = {{0.5, 3}, {-1.25, 4}, {2, 0}, {9, 9}};  // the 4th row unused
  const std::string ahead = dir.file("ahead.csv", days_ahead_table(future, T));
  const outcome o = run_svmh(dir, "--quiet --returns --mean constant --regressors " + x +
                                      " --seed 5 --iter 90 --burn 10 --thin 2 --params-out " + d +
                                      "/p.csv --paths-out " + d + "/h.csv --predict 3 " +
                                      "--predict-regressors " + ahead + " --risk-levels none --predict-out " +
                                      d + "/f.csv " + series);
  ASSERT_EQ(o.status, 0) << o.err;
  model_spec choice;
  choice.on_returns = true;
  choice.mean = return_mean::constant;
  choice.regressors = X;
  const returns_design design = make_returns_design(r, choice);
  const returns_forecast_model model = forecast_model_of(design, choice, future.rows(0, 2));
  const arma::mat p = loaded(d + "/p.csv");
  const arma::mat h = loaded(d + "/h.csv");
  const forecast_draws f =
      draw_returns_forecasts(p, h.col(h.n_cols - 1), 3, model, default_forecast_seed(5));
  ASSERT_EQ(f.mean.n_rows, p.n_rows);
  for (arma::uword i = 0; i < p.n_rows; ++i) {
    for (arma::uword j = 0; j < 3; ++j) {
      EXPECT_EQ(f.mean(i, j), p(i, 3) + p(i, 4) * future(j, 0) + p(i, 5) * future(j, 1));
    }
  }
  const std::string table = contents_of(d + "/f.csv");
  EXPECT_EQ(table, conditional_forecast_csv(forecast_table_csv(f, 1)));
  EXPECT_EQ(table.substr(0, table.find('\n')),
            "step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95,conditional_on");
  // An AR(2) mean beside them: the lags from the last two returns, then the
  // forecast's own.
  choice.mean = return_mean::ar2;
  const returns_forecast_model ar =
      forecast_model_of(make_returns_design(r, choice), choice, future.rows(0, 2));
  EXPECT_EQ(ar.first_regressor_beta, 3);
  EXPECT_EQ(ar.last_return, r(T - 1));
  EXPECT_EQ(ar.earlier_returns(0), r(T - 2));
  const outcome shown = run_svmh(
      dir, "--quiet --returns --mean ar2 --regressors " + x + " --iter 60 --burn 10 --params-out " +
               d + "/p2.csv --predict 2 --summary --predict-regressors " + ahead + " " + series);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("forecast of the volatility, conditional on the given regressors:\n"),
            std::string::npos)
      << shown.out;
}

TEST(SvmhToolReturnsModel, RefusesWhatTheModelCannotTakeBeforeItRuns) {
  scratch_dir dir;
  const arma::vec r = fixture_returns();
  const std::string series = dir.file("r.csv", returns_table(r));
  const arma::mat X = fixture_regressors();
  const std::string short_x = dir.file("short.csv", regressor_table(X, T - 1));
  const std::string dated_x = dir.file("dated.csv", regressor_table(X, T, 4));
  arma::mat with_constant = X;
  with_constant.col(1).fill(2);
  const std::string constant_x = dir.file("constant.csv", regressor_table(with_constant, T));
  const std::string text_x = dir.file("text.csv", "date,a\n" + date_of(0) + ",up\n");
  const std::string ys = dir.file("y.txt", "0.5\n0.25\n-1\n");
  const std::string full_x = dir.file("full.csv", regressor_table(X, T));
  const std::string ahead = dir.file("ahead.csv", days_ahead_table(X.rows(0, 2), T));
  std::string renamed_text = days_ahead_table(X.rows(0, 2), T);
  renamed_text.replace(renamed_text.find("\"week day\""), 10, "weekday");
  const std::string renamed = dir.file("renamed.csv", renamed_text);
  const std::string one_column =
      dir.file("one.csv", "date,wave\n" + date_of(T) + ",0.5\n" + date_of(T + 1) + ",0.25\n");
  const std::string too_early = dir.file("early.csv", days_ahead_table(X.rows(0, 2), T - 1));
  const std::string numbered = dir.file("numbered.csv", "date,wave,\"week day\"\n41,1,2\n42,1,3\n");
  struct row {
    std::string args;
    std::string message;
  };
  const row rows[] = {
      {"--y --tails t " + ys,
       "svmh: --tails, --leverage, --mean and --regressors model the returns themselves: they "
       "need --returns or --prices, not --y\n"},
      {"--tails t " + ys,  // a file of numbers alone holds y
       "svmh: --tails, --leverage, --mean and --regressors model the returns themselves: they "
       "need --returns or --prices, not --y\n"},
      {"--returns --mean ar1 --kernel single " + series,
       "svmh: --tails, --leverage, --mean and --regressors are sampled by the block kernel only: "
       "drop --kernel single\n"},
      {"--returns --tails cauchy " + series,
       "svmh: --tails is 'cauchy', but must be normal or t\n"},
      {"--returns --mean ar11 " + series,
       "svmh: --mean is 'ar11', but must be none, constant or ar1 .. ar10 (an AR(p) mean of the p "
       "previous returns)\n"},
      {"--returns --regressors " + short_x + " " + series,
       "svmh: the regressors have 39 rows, but there are 40 returns: they need one row a "
       "return\n"},
      {"--returns --regressors " + dated_x + " " + series,
       "svmh: --regressors: row 5 is dated " + date_of(4) + " 12:00, but return 5 is dated " +
           date_of(4) + "\n"},
      {"--returns --mean constant --regressors " + constant_x + " " + series,
       "svmh: regressor 'week day' is constant, beside the mean's constant: a constant column "
       "twice cannot be told apart\n"},
      {"--returns --regressors " + text_x + " " + series,
       "svmh: " + text_x + " line 2 column a 'up' is not a number\n"},
      {"--returns --regressors " + constant_x + " --predict 3 " + series,
       "svmh: --predict with --regressors: a forecast needs the regressors' values on the days "
       "ahead; give them with --predict-regressors, or forecast without --regressors\n"},
      {"--returns --regressors " + full_x + " --predict-regressors " + ahead + " " + series,
       "svmh: --predict-regressors gives the regressors' values on the days ahead of a "
       "forecast: it needs --predict\n"},
      {"--returns --mean ar2 --predict 2 --predict-regressors " + ahead + " " + series,
       "svmh: --predict-regressors gives the regressors' values on the days ahead, but the mean "
       "has no --regressors\n"},
      {"--returns --regressors " + full_x + " --predict 4 --predict-regressors " + ahead + " " +
           series,
       "svmh: --predict-regressors: it has 3 rows, but the forecast of 4 days needs one a day "
       "ahead\n"},
      {"--returns --regressors " + full_x + " --predict 2 --predict-regressors " + renamed + " " +
           series,
       "svmh: --predict-regressors: column 2 is weekday, but the regressors' column 2 is week "
       "day: give the same columns, in the same order\n"},
      {"--returns --regressors " + full_x + " --predict 2 --predict-regressors " + one_column +
           " " + series,
       "svmh: --predict-regressors: it has 1 columns, but the mean has 2 regressors\n"},
      {"--returns --regressors " + full_x + " --predict 2 --predict-regressors " + too_early + " " +
           series,
       "svmh: --predict-regressors: its first date " + date_of(T - 1) +
           " must come after the series' last date " + date_of(T - 1) + ", and be of its form\n"},
      {"--returns --regressors " + full_x + " --predict 2 --predict-regressors " + numbered + " " +
           series,
       "svmh: --predict-regressors: its first date 41 must come after the series' last date " +
           date_of(T - 1) + ", and be of its form\n"},
      {"--returns --regressors " + full_x + " --roll-from 30 --predict-regressors " + ahead + " " +
           series,
       "svmh: --predict-regressors with --roll-from: each origin's days ahead take their "
       "regressors from the --regressors table\n"},
  };
  for (const row& c : rows) {
    const outcome o = run_svmh(dir, "--quiet " + c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.err, c.message) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
  }
}

// A table of regressors of the given columns, each a named column, dated as
// the fixture's returns.
std::string columns_table(const std::vector<std::pair<std::string, arma::vec>>& columns,
                          const std::string& date_header = "date") {
  std::string text = date_header;
  for (const auto& c : columns) {
    text += "," + c.first;
  }
  text += "\n";
  for (arma::uword t = 0; t < T; ++t) {
    text += date_of(t);
    for (const auto& c : columns) {
      text += "," + number(c.second(t));
    }
    text += "\n";
  }
  return text;
}

// What a hostile user tries on the models on the returns: an output onto a
// file the run reads, by any name; dates out of order or missing; a mean's
// columns that beta or the errors could not take; an empty option value, a
// flag given one, a misspelt option; a forecast that cannot be made. Each is
// refused by name (status 2) before anything is sampled or written, and
// every input is left as it was.
TEST(SvmhToolReturnsModel, HostileInputsAreRefusedByNameAndNoInputIsReplaced) {
  scratch_dir dir;
  const std::string d = dir.path;
  arma::vec r = fixture_returns();
  const std::string series = dir.file("r.csv", returns_table(r));
  const arma::mat X = fixture_regressors();
  const std::string x_text = regressor_table(X, T);
  const std::string x = dir.file("x.csv", x_text);
  std::system(("ln -s x.csv " + shell_quoted(d + "/link.csv")).c_str());
  arma::vec own = r;
  own.replace(arma::datum::nan, 0.0);  // the returns, 0 where none (those days have no term)
  const std::string own_x = dir.file("own.csv", columns_table({{"own", own * 3}}));
  const std::string huge_x = dir.file("huge.csv", columns_table({{"huge", X.col(0) * 1e200}}));
  const std::string twice_x = dir.file(
      "twice.csv", columns_table({{"a", X.col(0)}, {"b", X.col(1)}, {"c", X.col(0) * -2}}));
  const std::string two_dates_x =
      dir.file("dates2.csv", "date,Date,a\n" + date_of(0) + "," + date_of(0) + ",1\n");
  std::string reversed = "date,r\n", repeated = "date,r\n", undated = "date,r\n";
  for (arma::uword t = 0; t < T; ++t) {
    const std::string value = std::isnan(r(t)) ? "" : number(r(t));
    reversed += date_of(T - 1 - t) + "," + value + "\n";
    repeated += date_of(t == 9 ? 8 : t) + "," + value + "\n";
    undated += (t == 12 ? std::string() : date_of(t)) + "," + value + "\n";
  }
  arma::vec gap = r.head(20);
  gap(19) = arma::datum::nan;
  const std::string gap_last = dir.file("gap.csv", returns_table(gap));
  struct row {
    std::string what, args, words;
  };
  const row rows[] = {
      {"params onto the regressors", "--regressors " + x + " --params-out " + x + " " + series,
       "--params-out would replace the regressors' table (--regressors) " + x},
      {"by another name", "--regressors " + x + " --params-out " + d + "/./x.csv " + series,
       "--params-out would replace the regressors' table"},
      {"through a link", "--regressors " + x + " --params-out " + d + "/link.csv " + series,
       "--params-out would replace the regressors' table"},
      {"the volatility onto them", "--regressors " + x + " --vol-out " + x + " " + series,
       "--vol-out would replace"},
      {"the paths onto them", "--regressors " + x + " --paths-out " + x + " " + series,
       "--paths-out would replace"},
      {"a roll onto the series", "--roll-from 30 --roll-out " + series + " " + series,
       "--roll-out would replace the input series " + series},
      {"the returns as a regressor", "--regressors " + own_x + " " + series,
       "give every return exactly"},
      {"a regressor whose squares overflow", "--regressors " + huge_x + " " + series,
       "beta_0's column (huge) has values so large that their squares overflow"},
      {"a multiple of another column", "--regressors " + twice_x + " " + series,
       "beta_2's column (c) is a combination of the columns before it"},
      {"dates that run backwards", "--tails normal " + dir.file("back.csv", reversed),
       "date 2 (" + date_of(T - 2) + ") does not come after date 1 (" + date_of(T - 1) + ")"},
      {"a date twice", "--tails normal " + dir.file("twice_dated.csv", repeated),
       "date 10 (" + date_of(8) + ")"},
      {"a missing date", "--tails normal " + dir.file("undated.csv", undated),
       "date 13 is missing"},
      {"two date columns in the regressors", "--regressors " + two_dates_x + " " + series,
       "keep one of them"},
      {"--roll-from=", "--roll-from= " + series, "--roll-from is given an empty value"},
      {"--roll-from ''", "--roll-from '' " + series, "--roll-from is given an empty value"},
      {"--regressors=", "--regressors= " + series, "--regressors is given an empty value"},
      {"a flag with a value", "--leverage=true " + series,
       "--leverage takes no value, but was given 'true'"},
      {"a misspelt option", "--itr 5 " + series, "unknown option --itr (did you mean --iter?"},
      {"a forecast from a missing last day", "--mean ar1 --predict 3 " + gap_last,
       "--predict: the last return is missing"},
  };
  for (const row& c : rows) {
    const outcome o = run_svmh(dir, "--quiet --iter 60 --burn 10 --thin 5 --returns " + c.args);
    EXPECT_EQ(o.status, 2) << c.what << ": " << o.err;
    EXPECT_NE(o.err.find(c.words), std::string::npos) << c.what << ": " << o.err;
    EXPECT_EQ(o.out, "") << c.what;
    EXPECT_EQ(contents_of(x), x_text) << c.what;
    EXPECT_EQ(contents_of(series), returns_table(r)) << c.what;
  }
}

// Rolls compared and rolled where the days cannot line up: the tables of two
// series that start a day apart name other days by one origin number, and
// are refused; an origin whose last return is missing under an AR(1) mean
// is scored as missing while every other origin is scored; pandas' default
// index (0, 1, ...) numbers the rows and is no dates, so an origin is the
// day's number as on a file without that index.
TEST(SvmhToolReturnsModel, RollsOfOtherDaysAreNotComparedAndNoOriginIsLost) {
  scratch_dir dir;
  const std::string d = dir.path;
  const arma::vec r = fixture_returns();
  std::string later = "date,r\n";
  for (arma::uword t = 1; t < T; ++t) {
    later += date_of(t) + "," + (std::isnan(r(t)) ? "" : number(r(t))) + "\n";
  }
  const std::string series = dir.file("r.csv", returns_table(r));
  const std::string roll =
      "\"$SVMH\" --quiet --returns --tails normal --iter 200 --burn 50 --thin 5 ";
  const outcome compared = run_script(
      dir, roll + "--roll-from 30 --roll-out " + d + "/a.csv " + series + " && " + roll +
               "--roll-from 30 --roll-out " + d + "/b.csv " + dir.file("later.csv", later) +
               " && \"$SVMH\" --compare " + d + "/a.csv " + d + "/b.csv");
  EXPECT_EQ(compared.status, 2) << compared.err;
  EXPECT_NE(compared.err.find("scores origin 30 step 1 on " + date_of(31) + ", but model '" + d +
                              "/a.csv' on " + date_of(30)),
            std::string::npos)
      << compared.err;

  arma::vec gap = r;
  gap(32) = arma::datum::nan;
  const outcome gapped = run_svmh(dir,
                                  "--quiet --returns --mean ar1 --iter 200 --burn 50 "
                                  "--thin 5 --roll-from 30 --threads 2 " +
                                      dir.file("gap.csv", returns_table(gap)));
  ASSERT_EQ(gapped.status, 0) << gapped.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < gapped.out.size();) {
    const std::size_t end = gapped.out.find('\n', at);
    lines.push_back(gapped.out.substr(at, end - at));
    at = end == std::string::npos ? gapped.out.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 1u + (T - 1 - 30 + 1));  // the header and every origin
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const bool missing = lines[i].find(",nan,nan,nan,nan,") != std::string::npos;
    // Origin 32's day ahead is the missing day; origin 33 has no last return.
    EXPECT_EQ(missing, i == 3 || i == 4) << lines[i];
  }

  std::string indexed = ",r\n", plain = "r\n";
  for (arma::uword t = 0; t < T; ++t) {
    const std::string value = number(r(t));  // nan on a missing day
    indexed += std::to_string(t) + "," + value + "\n";
    plain += value + "\n";
  }
  const std::string args =
      "--quiet --returns --tails normal --iter 200 --burn 50 --thin 5 --roll-from 35 ";
  const outcome with_index = run_svmh(dir, args + dir.file("indexed.csv", indexed));
  const outcome without = run_svmh(dir, args + dir.file("plain.csv", plain));
  ASSERT_EQ(with_index.status, 0) << with_index.err;
  EXPECT_EQ(with_index.out, without.out);
  EXPECT_EQ(with_index.out.substr(0, with_index.out.find('\n')),
            "origin,step,log_score,crps,pit,covered,realised,var_0.01,es_0.01,tail_sd_0.01,"
            "hit_0.01,var_0.05,es_0.05,tail_sd_0.05,hit_0.05");
}

}  // namespace
