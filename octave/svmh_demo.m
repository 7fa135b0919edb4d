function fit = svmh_demo(prices_file, out_dir)
% SVMH_DEMO  From daily index prices to volatility plots and a forecast.
%
%   fit = svmh_demo(prices_file, out_dir)
%
%   Reads the DAX column of the bundled prices (time, DAX, SMI, CAC, FTSE),
%   fits the model to its percent log returns with four chains, prints the
%   summary with R-hat and bulk and tail effective sample sizes, forecasts
%   the next 20 days, and writes the volatility plot with the forecast, the
%   QQ plot of the residuals and the annualised volatility table.

svmh_skip_unwritable_history();                       % a quiet end in batch use
data = dlmread(prices_file, ',', 1, 0);
years = data(:, 1);
printf('svmh on %d daily DAX closes, %.2f to %.2f: four chains\n', numel(years), years(1), years(end));
fit = svmh_fit(data(:, 2), 'input', 'prices', 'dates', years, 'name', 'DAX', ...
               'chains', 4, 'workers', 4, 'iter', 42000, 'burn', 2000, 'thin', 40, ...
               'phi_init', 0.9);                      % 1000 stored draws a chain
svmh_summary(fit);                                    % first, middle and last day
forecast = svmh_predict(fit, 20);                     % the next 20 days
printf('volatility forecast (percent a day), median and 5-95%%: day 1 %.3f [%.3f, %.3f], day 20 %.3f [%.3f, %.3f]\n', ...
       forecast.vol_q50(1), forecast.vol_q05(1), forecast.vol_q95(1), ...
       forecast.vol_q50(end), forecast.vol_q05(end), forecast.vol_q95(end));
file = fullfile(out_dir, 'dax_volatility.png');
svmh_plot(fit, 'file', file, 'forecast', forecast);
printf('volatility plot written to %s\n', file);
qq = fullfile(out_dir, 'dax_residuals_qq.png');
svmh_residuals(fit, 'file', qq);
printf('QQ plot of the residuals written to %s\n', qq);
table = fullfile(out_dir, 'dax_volatility.csv');
svmh_vol_table(fit, 'annualize', 252, 'file', table);
printf('annualised volatility table written to %s\n', table);
if nargout == 0
  clear fit;
end
end
