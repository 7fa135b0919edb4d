#include <svmh/result_tables.h>

#include <algorithm>
#include <cmath>

#include <svmh/draws_summary.h>
#include <svmh/number_text.h>

namespace svmh {

namespace {

void append_row(std::string& out, const std::string& first, const std::vector<double>& values) {
  out += first;
  for (double v : values) {
    out += ',';
    append_number(out, v);
  }
  out += '\n';
}

std::vector<double> sorted_volatility(std::vector<double> h, double scale) {
  for (double& v : h) {
    v = std::exp(v / 2) * scale;
  }
  std::sort(h.begin(), h.end());
  return h;
}

}  // namespace

std::string volatility_table_csv(const std::vector<const arma::mat*>& path_draws,
                                 const std::vector<std::string>& dates, double annualize) {
  const double scale = std::sqrt(annualize);
  std::string out = dates.empty() ? "t" : "date";
  out += ",vol_q05,vol_q50,vol_q95\n";
  const arma::uword T = path_draws.empty() ? 0 : path_draws[0]->n_cols;
  std::vector<double> column;
  for (arma::uword t = 0; t < T; ++t) {
    column.clear();
    for (const arma::mat* m : path_draws) {
      column.insert(column.end(), m->colptr(t), m->colptr(t) + m->n_rows);
    }
    if (column.empty()) {
      continue;
    }
    const std::vector<double> vol = sorted_volatility(column, scale);
    append_row(out, dates.empty() ? std::to_string(t + 1) : dates[t],
               {quantile_of_sorted(vol, 0.05), quantile_of_sorted(vol, 0.5),
                quantile_of_sorted(vol, 0.95)});
  }
  return out;
}

std::string forecast_table_csv(const forecast_draws& forecast, double annualize) {
  const double scale = std::sqrt(annualize);
  std::string out = "step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95\n";
  if (forecast.h.n_rows == 0) {
    return out;
  }
  for (arma::uword j = 0; j < forecast.h.n_cols; ++j) {
    const std::vector<double> vol =
        sorted_volatility(arma::conv_to<std::vector<double>>::from(forecast.h.col(j)), scale);
    std::vector<double> r = arma::conv_to<std::vector<double>>::from(forecast.returns.col(j));
    std::sort(r.begin(), r.end());
    double mean = 0;
    for (double v : vol) {
      mean += v;
    }
    mean /= static_cast<double>(vol.size());
    append_row(
        out, std::to_string(j + 1),
        {mean, quantile_of_sorted(vol, 0.05), quantile_of_sorted(vol, 0.5),
         quantile_of_sorted(vol, 0.95), quantile_of_sorted(r, 0.05), quantile_of_sorted(r, 0.95)});
  }
  return out;
}

std::string forecast_header(arma::uword horizon) {
  std::string out;
  for (arma::uword j = 1; j <= horizon; ++j) {
    out += (j > 1 ? ",h_T+" : "h_T+") + std::to_string(j);
  }
  return out;
}

}  // namespace svmh
