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
%                 years (shown as years), or anything else; 1:T by default.
%                 Its ticks are few, by days, months or years as the span
%                 asks (SVMH_TIME_TICKS): '03 Mar', 'Mar 2015', '2015'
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
  axes('position', panel_position(4, 'full'));
  svmh_volatility_panel(x, path_draws, forecast, annualize, opts, '', 8);
else
  % The whole path, and its last stretch with the forecast, large enough to see.
  axes('position', panel_position(4, 'wide'));
  svmh_volatility_panel(x, path_draws, forecast, annualize, opts, '', 6);
  axes('position', panel_position(4, 'narrow'));
  recent = max(1, numel(x) - 5 * numel(forecast.step) + 1):numel(x);
  svmh_volatility_panel(x(recent), path_draws(:, recent), forecast, annualize, opts, ...
                  sprintf('last %d days, %d ahead', numel(recent), numel(forecast.step)), 3);
end
if ~on_screen
  svmh_print_figure(f, file, 'svmh_plot');
end
end

% The panels' places: rows 1-3 'left' and 'right', row 4 'full' or 'wide' and
% 'narrow', with room between the rows for the tick labels, an axis label and
% a title of two lines.
function position = panel_position(row, part)
bottoms = [0.785 0.555 0.325 0.065];
heights = [0.15 0.15 0.15 0.185];
spans = struct('left', [0.08 0.46], 'right', [0.57 0.95], 'full', [0.08 0.95], ...
               'wide', [0.08 0.62], 'narrow', [0.71 0.95]);
span = spans.(part);
position = [span(1), bottoms(row), span(2) - span(1), heights(row)];
end

function draw_parameters(param_draws, chain, name)
names = {'phi', 'mu', 'sigma'};
ids = unique(chain(:))';
for i = 1:3
  axes('position', panel_position(i, 'left'));
  hold on;
  for c = ids
    plot(param_draws(chain == c, i));
  end
  hold off;
  xlim([1, max(2, max(arrayfun(@(c) sum(chain == c), ids)))]);
  ylim(svmh_padded_limits(param_draws(:, i)));
  svmh_plot_text(gca, 'title', svmh_title_lines(name, ['trace of ' names{i}], 42));
  if i == 3  % the rows above would run into the titles below them
    svmh_plot_text(gca, 'xlabel', 'stored draw');
  end
  svmh_plot_text(gca, 'ylabel', names{i});
  axes('position', panel_position(i, 'right'));
  [counts, centres] = hist(param_draws(:, i), 40);
  density = counts / (sum(counts) * (centres(2) - centres(1) + eps));
  bar(centres, density, 1);
  ylim([0, svmh_padded_limits(density)(2)]);
  svmh_plot_text(gca, 'title', svmh_title_lines(name, ['posterior density of ' names{i}], 42));
  if i == 3
    svmh_plot_text(gca, 'xlabel', 'value');
  end
  svmh_plot_text(gca, 'ylabel', 'density');
end
end
