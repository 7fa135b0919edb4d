function svmh_plot(param_draws, path_draws, varargin)
% SVMH_PLOT  Traces, densities and the volatility path of svmh's draws.
%
%   svmh_plot(fit)                                 a record of svmh_fit
%   svmh_plot(fit, 'file', 'dax.pdf', 'forecast', svmh_predict(fit, 20))
%   svmh_plot(param_draws, path_draws, 'file', 'vol.png', 'dates', d, 'name', 'DAX')
%
%   Draws a trace (one colour a chain) and a density panel for each of phi,
%   mu and sigma, and the posterior median of the volatility exp(h_t/2) over
%   time with its 5-95% band; with 'forecast' (from SVMH_PREDICT) the
%   forecast's median and band continue after the last day. Options:
%     'file'      where to write it; the format follows the ending: .png, .pdf
%                 or .svg; written whole or not at all, as the tool writes
%                 its files. Without a file the figure appears on screen
%                 when a display exists, and otherwise goes to svmh.png in
%                 the current folder (the path is printed).
%     'annualize' the volatility times sqrt(annualize) (252 for daily
%                 returns), a number from 1 to 1e6
%     'dates'     the time axis: datenum values (shown as dates), decimal
%                 years (shown as years), or anything else; 1:T by default
%     'name'      the series' name, for the titles
%     'units'     the unit of the volatility, for its axis ('percent', say);
%                 both are shown as written, markup and all (SVMH_PLOT_TEXT)
%     'chain'     the chain of each row of the draws, for the traces
%   A fit brings its dates, name, chains and (from prices in percent) units.

opts = struct('file', '', 'dates', [], 'name', '', 'units', '', 'annualize', 1, 'forecast', [], 'chain', []);
if isstruct(param_draws)
  fit = param_draws;
  if nargin >= 2
    varargin = [{path_draws}, varargin];
  end
  param_draws = fit.param_draws;
  path_draws = fit.path_draws;
  opts.dates = fit.dates;
  opts.name = fit.name;
  opts.chain = fit.chain;
  if strcmp(fit.input, 'prices')
    opts.units = 'percent';
  end
end
opts = svmh_options('svmh_plot', opts, varargin);
if ~isnumeric(param_draws) || ~isnumeric(path_draws) || size(param_draws, 2) ~= 3 || ...
   isempty(path_draws) || size(path_draws, 1) ~= size(param_draws, 1) || size(param_draws, 1) < 2
  error('svmh:badArgument', 'svmh_plot: give the n_keep x 3 and n_keep x T draws of one run, n_keep >= 2');
end
if ~all(isfinite(param_draws(:))) || ~all(isfinite(path_draws(:)))
  error('svmh:nonFiniteDraws', 'svmh_plot: the draws hold NaN or Inf values, which cannot be drawn');
end
T = size(path_draws, 2);
x = opts.dates;
if isempty(x)
  x = 1:T;
end
x = svmh_check_option('svmh_plot', 'dates', double(x(:))', 'axis', T);
annualize = svmh_check_option('svmh_plot', 'annualize', opts.annualize, 'annualize');
opts.name = svmh_check_option('svmh_plot', 'name', opts.name, 'text');
opts.units = svmh_check_option('svmh_plot', 'units', opts.units, 'text');
chain = opts.chain;
if isempty(chain)
  chain = ones(size(param_draws, 1), 1);
end
chain = svmh_check_option('svmh_plot', 'chain', chain, 'labels', size(param_draws, 1));
forecast = opts.forecast;
if ~isempty(forecast) && ~(isstruct(forecast) && all(isfield(forecast, {'h', 'returns', 'step'})))
  error('svmh:badArgument', 'svmh_plot: ''forecast'' must be the result of svmh_predict');
end
[f, file, on_screen] = svmh_figure('svmh_plot', opts.file, [0 0 1000 1250]);
if ~on_screen
  close_figure = onCleanup(@() close(f));  % also when drawing or printing fails
end
draw_parameters(param_draws, chain, opts.name);
if isempty(forecast)
  subplot(4, 1, 4);
  draw_volatility(x, path_draws, forecast, annualize, opts, '');
else
  % The whole path, and its last stretch with the forecast, large enough to see.
  subplot(4, 3, [10 11]);
  draw_volatility(x, path_draws, forecast, annualize, opts, '');
  subplot(4, 3, 12);
  recent = max(1, numel(x) - 5 * numel(forecast.step) + 1):numel(x);
  draw_volatility(x(recent), path_draws(:, recent), forecast, annualize, opts, ...
                  sprintf('last %d days, %d ahead', numel(recent), numel(forecast.step)));
end
if ~on_screen
  svmh_print_figure(f, file, 'svmh_plot');
end
end

function draw_parameters(param_draws, chain, name)
names = {'phi', 'mu', 'sigma'};
ids = unique(chain(:))';
prefix = '';
if ~isempty(name)
  prefix = [name ': '];
end
for i = 1:3
  subplot(4, 2, 2 * i - 1);
  hold on;
  for c = ids
    plot(param_draws(chain == c, i));
  end
  hold off;
  axis tight;
  svmh_plot_text(gca, 'title', [prefix 'trace of ' names{i}]);
  if i == 3  % the rows above would run into the titles below them
    svmh_plot_text(gca, 'xlabel', 'stored draw');
  end
  svmh_plot_text(gca, 'ylabel', names{i});
  subplot(4, 2, 2 * i);
  [counts, centres] = hist(param_draws(:, i), 40);
  bar(centres, counts / (sum(counts) * (centres(2) - centres(1) + eps)), 1);
  svmh_plot_text(gca, 'title', [prefix 'posterior density of ' names{i}]);
  if i == 3
    svmh_plot_text(gca, 'xlabel', 'value');
  end
  svmh_plot_text(gca, 'ylabel', 'density');
end
end

function draw_volatility(x, path_draws, forecast, annualize, opts, heading)
% The band and the median are the volatility table's, and the forecast's those
% of its forecast table, at the plot's annualize.
tab = svmh_vol_table(path_draws, 'annualize', annualize);
band = [0.6 0.7 0.9];
plot(x, tab.q05', 'color', band, x, tab.q95', 'color', band, x, tab.median', 'b', 'linewidth', 1.5);
if ~isempty(forecast)
  step = median(diff(x));
  if ~(step > 0)
    step = 1;
  end
  xf = [x(end), x(end) + step * forecast.step(:)'];
  ahead = svmh_library('forecast_table', forecast.h, forecast.returns, annualize);
  hold on;
  orange = [0.95 0.6 0.2];
  plot(xf, [tab.q05(end), ahead.vol_q05(:)'], 'color', orange, ...
       xf, [tab.q95(end), ahead.vol_q95(:)'], 'color', orange, ...
       xf, [tab.median(end), ahead.vol_q50(:)'], 'color', [0.85 0.35 0], 'linewidth', 1.5);
  hold off;
end
axis tight;
what = 'volatility';
if annualize ~= 1
  what = 'annualised volatility';
end
label = 'volatility exp(h_t/2)';
if annualize ~= 1
  label = sprintf('volatility x sqrt(%g)', annualize);
end
if ~isempty(opts.units)
  label = [label ', ' opts.units];
end
whole_path = isempty(heading);
if whole_path  % the panel beside the whole path shares its axis' meaning
  svmh_plot_text(gca, 'ylabel', label);
  heading = [what ': posterior median and 5-95% band'];
end
if ~isempty(opts.name)
  heading = [opts.name ': ' heading];
end
svmh_plot_text(gca, 'title', heading);
label_time_axis(x, whole_path);
end

% datenum values as dates, decimal years as years, anything else as t; the
% narrow panel of the last days gets three ticks.
function label_time_axis(x, whole_path)
[~, kind] = svmh_date_text(x);
ticks = linspace(x(1), x(end), 3);
if whole_path
  ticks = linspace(x(1), x(end), 5);
end
switch kind
  case 'date'
    svmh_plot_text(gca, 'xticks', svmh_date_text(ticks), ticks);
  case 'year'
    if ~whole_path
      ticks = unique([ceil(ticks(1) * 100), round(ticks(2) * 100), floor(ticks(3) * 100)] / 100);
      svmh_plot_text(gca, 'xticks', svmh_date_text(ticks), ticks);
    end
  otherwise
    if ~whole_path
      set(gca, 'xtick', unique(round(ticks)));
    end
end
svmh_plot_text(gca, 'xlabel', kind);
end
