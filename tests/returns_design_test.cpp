// A model on the returns as the front ends ask for it: the design's columns
// and missing days, what its forecast needs, and what it refuses; the
// readers' missing days and regressor tables.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <svmh/returns.h>
#include <svmh/returns_design.h>
#include <svmh/table_input.h>

using namespace svmh;

namespace {

const double missing = std::nan("");

// Equal as the sampler reads them: NaN where NaN.
void expect_same(const arma::vec& got, const arma::vec& want, const char* what) {
  ASSERT_EQ(got.n_elem, want.n_elem) << what;
  for (arma::uword t = 0; t < want.n_elem; ++t) {
    if (std::isnan(want(t))) {
      EXPECT_TRUE(std::isnan(got(t))) << what << " t " << t;
    } else {
      EXPECT_EQ(got(t), want(t)) << what << " t " << t;
    }
  }
}

TEST(ReturnsDesign, Ar1MeanTakesThePreviousReturnAndDropsTheDaysWithoutOne) {
  const arma::vec r = {1, missing, 2, 3, 5, missing, 4, 6};
  model_spec c;
  c.mean = return_mean::ar1;
  c.regressors = arma::mat(arma::vec{9, 8, 7, 6, 5, 4, 3, 2.5});
  c.regressor_names = {"volume"};
  const returns_design d = make_returns_design(r, c);
  // The first day and each day after a missing one have no previous return.
  expect_same(d.returns, {missing, missing, missing, 3, 5, missing, missing, 6}, "returns");
  ASSERT_EQ(d.model.regressors.n_cols, 3u);
  expect_same(d.model.regressors.col(0), arma::vec(8, arma::fill::ones), "constant");
  expect_same(d.model.regressors.col(1), {0, 1, 0, 2, 3, 5, 0, 4}, "previous return");
  expect_same(d.model.regressors.col(2), c.regressors.col(0), "volume");
  EXPECT_EQ(d.beta_terms, (std::vector<std::string>{"constant", "previous return", "volume"}));
  EXPECT_EQ(described_parameter_names(d).back(), "beta_2 (volume)");
  EXPECT_EQ(d.last_return, 6);
  c.tails = return_errors::student_t;
  EXPECT_EQ(returns_parameter_names(make_returns_design(r, c).model)[3], "nu");
}

// Under ar3 a day needs its three previous returns: the first three days and
// the three after the missing one lose their mean.
TEST(ReturnsDesign, Ar3MeanTakesThreeLagsAndDropsTheDaysWithoutThem) {
  const arma::vec r = {1, -2, 3, 0.5, missing, 5, -1, 2, 4, -3, 6, 1.5};
  model_spec c;
  c.mean = return_mean::ar3;
  const returns_design d = make_returns_design(r, c);
  expect_same(d.returns,
              {missing, missing, missing, 0.5, missing, missing, missing, missing, 4, -3, 6, 1.5},
              "returns");
  ASSERT_EQ(d.model.regressors.n_cols, 4u);
  expect_same(d.model.regressors.col(1), {0, 1, -2, 3, 0.5, 0, 5, -1, 2, 4, -3, 6}, "1 back");
  expect_same(d.model.regressors.col(2), {0, 0, 1, -2, 3, 0.5, 0, 5, -1, 2, 4, -3}, "2 back");
  expect_same(d.model.regressors.col(3), {0, 0, 0, 1, -2, 3, 0.5, 0, 5, -1, 2, 4}, "3 back");
  EXPECT_EQ(d.beta_terms, (std::vector<std::string>{"constant", "previous return",
                                                    "return 2 days back", "return 3 days back"}));
  c.on_returns = true;
  EXPECT_EQ(parameter_names(c).size(), 3u + 4u);
  const returns_forecast_model m = forecast_model_of(d, c);
  EXPECT_EQ(m.last_return, 1.5);
  expect_same(m.earlier_returns, {6, -3}, "r_T-1, r_T-2");
  // A missing return among the last three leaves no forecast; two back is
  // still one of them, three back is not.
  for (const auto& [days, can] : std::vector<std::pair<arma::vec, bool>>{
           {{1, -2, 3, 0.5, 5, -1, 2, 4, -3, missing, 6, 1.5}, false},
           {{1, -2, 3, 0.5, 5, -1, 2, 4, missing, 3, 6, 1.5}, true},
           {{1, -2, 3, 0.5, 5, -1, 2, 4, -3, 2, missing, 1.5}, false}}) {
    EXPECT_EQ(can_forecast(make_returns_design(days, c), c), can);
  }
  try {
    (void)forecast_model_of(
        make_returns_design({1, -2, 3, 0.5, 5, -1, 2, 4, -3, missing, 6, 1.5}, c), c);
    ADD_FAILURE() << "forecast from a missing lag";
  } catch (const refusal& e) {
    EXPECT_STREQ(e.what(),
                 "one of the last 3 returns is missing, so an AR(3) mean has no "
                 "previous returns to forecast from");
  }
}

TEST(ReturnsDesign, ForecastTakesTheMeansOwnTermsAndTheLastDay) {
  const arma::vec r = {0.5, -1, 2, missing, 1.5};
  model_spec c;
  c.mean = return_mean::constant;
  const returns_design constant = make_returns_design(r, c);
  const returns_forecast_model m = forecast_model_of(constant, c);
  EXPECT_EQ(m.constant_beta, 0);
  EXPECT_EQ(m.previous_return_beta, -1);
  EXPECT_EQ(m.last_return, 1.5);
  EXPECT_TRUE(m.last_day_observed);
  // Under an AR(1) mean the last day follows a missing one: the model did not
  // see it, but the forecast's first mean needs it.
  c.mean = return_mean::ar1;
  const returns_forecast_model ar = forecast_model_of(make_returns_design(r, c), c);
  EXPECT_EQ(ar.previous_return_beta, 1);
  EXPECT_EQ(ar.last_return, 1.5);
  EXPECT_FALSE(ar.last_day_observed);
  const arma::vec ends_missing = {0.5, -1, 2, 1, missing};
  EXPECT_THROW((void)forecast_model_of(make_returns_design(ends_missing, c), c), refusal);
  c.regressors = arma::mat(5, 1, arma::fill::randu);
  EXPECT_THROW((void)forecast_model_of(make_returns_design(r, c), c), refusal);
}

TEST(ReturnsDesign, RefusesRegressorsItCannotUse) {
  const arma::vec r = {0.5, -1, 2, 1, 1.5};
  struct refusal_case {
    const char* what;
    return_mean mean;
    arma::mat regressors;
    const char* id;
  };
  const refusal_case cases[] = {
      {"too few rows", return_mean::none, arma::mat(4, 1, arma::fill::ones), "svmh:badRegressors"},
      {"a NaN", return_mean::none, arma::mat(arma::vec{1, 2, missing, 4, 5}), "svmh:badRegressors"},
      {"an infinity", return_mean::none, arma::mat(arma::vec{1, 2, HUGE_VAL, 4, 5}),
       "svmh:badRegressors"},
      {"a constant beside the mean's", return_mean::constant, arma::mat(5, 1, arma::fill::value(3)),
       "svmh:badRegressors"},
      {"two constant columns", return_mean::none, arma::mat(5, 2, arma::fill::ones),
       "svmh:badRegressors"},
  };
  for (const refusal_case& k : cases) {
    model_spec c;
    c.mean = k.mean;
    c.regressors = k.regressors;
    try {
      (void)make_returns_design(r, c);
      ADD_FAILURE() << k.what;
    } catch (const refusal& e) {
      EXPECT_STREQ(e.id, k.id) << k.what;
    }
  }
  // One constant column with no mean of its own is the constant.
  model_spec c;
  c.regressors = arma::mat(5, 1, arma::fill::value(3));
  EXPECT_EQ(make_returns_design(r, c).model.regressors.n_cols, 1u);
  // An AR(1) mean on days each after a missing one keeps too few.
  c = model_spec{};
  c.mean = return_mean::ar1;
  try {
    (void)make_returns_design({1, missing, 2, missing, 3}, c);
    ADD_FAILURE() << "kept too few days";
  } catch (const refusal& e) {
    EXPECT_STREQ(e.id, "svmh:shortSeries");
  }
  EXPECT_THROW((void)tails_named("cauchy", "tails"), refusal);
  for (const char* word : {"ar0", "ar11", "arx", "ar01", "ar", "AR2"}) {
    EXPECT_THROW((void)mean_named(word, "mean"), refusal) << word;
  }
  EXPECT_EQ(mean_named("ar10", "mean"), return_mean::ar10);
  EXPECT_EQ(mean_lags(mean_named("ar3", "mean")), 3);
  EXPECT_STREQ(mean_name(return_mean::ar7), "ar7");
}

TEST(ReturnsDesign, MissingDaysReadAsNaNInTablesAndPrices) {
  const series_input in = parse_series_text("date,r\n2024-01-02,0.5\n2024-01-03,\n2024-01-04,-1\n",
                                            "t.csv", {"", "", true});
  expect_same(in.values, {0.5, missing, -1}, "table");
  EXPECT_THROW((void)parse_series_text("date,r\n2024-01-02,0.5\n2024-01-03,\n", "t.csv", {}),
               std::invalid_argument);
  // A missing price leaves the returns on both sides of it missing.
  const arma::vec r = returns_from_prices({100, 101, missing, 102, 103}, 100, true);
  EXPECT_TRUE(std::isnan(r(1)) && std::isnan(r(2)));
  EXPECT_DOUBLE_EQ(r(3), 100 * (std::log(103.0) - std::log(102.0)));
  EXPECT_THROW((void)returns_from_prices({100, missing, 102}, 100), refusal);
}

TEST(RegressorTable, ReadsEveryColumnButTheDates) {
  const regressor_table t = parse_regressor_text(
      "\xEF\xBB\xBF"
      "Date,a,\"b, c\"\n2024-01-02,1,2\n2024-01-03,3,4e-1\n",
      "x.csv");
  EXPECT_EQ(t.names, (std::vector<std::string>{"a", "b, c"}));
  EXPECT_EQ(t.dates, (std::vector<std::string>{"2024-01-02", "2024-01-03"}));
  ASSERT_EQ(t.values.n_rows, 2u);
  EXPECT_EQ(t.values(1, 1), 0.4);
  const std::pair<const char*, const char*> refused[] = {
      {"1,2\n3,4\n", "a header line"}, {"date\n2024-01-02\n", "no regressor"},
      {"a,b\n1,\n", "is empty"},       {"a,b\n1,2,3\n", "3 fields"},
      {"a\n1e999\n", "finite"},        {"a,b\n", "no day"},
  };
  for (const auto& [text, word] : refused) {
    try {
      (void)parse_regressor_text(text, "x.csv");
      ADD_FAILURE() << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(word), std::string::npos) << e.what();
    }
  }
}

}  // namespace
