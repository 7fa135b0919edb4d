function svmh_demo(prices_file, out_dir)
% SVMH_DEMO  From daily index prices to a volatility plot, in a few lines.
%
%   svmh_demo(prices_file, out_dir)
%
%   Reads the DAX column of the bundled prices (time, DAX, SMI, CAC, FTSE),
%   turns percent log returns into the observation series, runs the sampler
%   with named settings, prints the summary table and writes the plot.

data = dlmread(prices_file, ',', 1, 0);
years = data(2:end, 1);
r = 100 * diff(log(data(:, 2)));                  % daily percent log returns
y = svmh_log_squared(r);                          % log(d^2 + c), d demeaned
s = svmh_settings(y, 'phi_init', 0.9);            % priors for daily returns, mu_init from y
printf('svmh on %d daily DAX returns, %s to %s\n', numel(r), year_text(years(1)), year_text(years(end)));
[p, h] = svmh(y, s, 42000, 2000, 40, 1);          % 1000 stored draws
svmh_summary(p, h);                               % first, middle and last day
file = fullfile(out_dir, 'dax_volatility.png');
svmh_plot(p, h, 'file', file, 'dates', years);
printf('volatility plot written to %s\n', file);
end

function text = year_text(t)
text = sprintf('%.2f', t);
end
