function svmh_plot(param_draws, path_draws, varargin)
% SVMH_PLOT  Traces, densities and the volatility path of svmh's draws.
%
%   svmh_plot(fit)                                 a record of svmh_fit
%   svmh_plot(fit, 'file', 'dax.pdf', 'forecast', svmh_predict(fit, 20))
%   svmh_plot(param_draws, path_draws, 'file', 'vol.png', 'dates', d, 'name', 'DAX')
%
%   Draws a trace (one colour a chain, a key of the chains in the first one
%   for 2 to 12 chains) and a density panel for each of phi, mu and sigma,
%   and the posterior median of the volatility exp(h_t/2) over time on its
%   shaded 5-95% band, with a key; with 'forecast' (from SVMH_PREDICT) the
%   forecast's median and band continue after the last day. The axes of phi
%   and rho end at -1 and 1. Options:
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
%     'names'     the parameters' names, a column each of param_draws
%                 (phi, mu, sigma by default)
%   A fit brings its dates, name, chains, parameters and (from prices in
%   percent) units: a fit of a model on the returns adds a trace and a
%   density for each of its parameters after sigma (nu, rho, beta_0, ...,
%   each beta titled with what it multiplies), the figure growing a row
%   each.

opts = struct('file', '', 'dates', [], 'name', '', 'units', '', 'annualize', 1, 'forecast', [], ...
              'chain', [], 'names', {{'phi', 'mu', 'sigma'}});
titles = {};
thinned = false;  % a fit's thinned paths: fewer rows than the parameters
if isstruct(param_draws)
  thinned = isfield(param_draws, 'thin_paths') && param_draws.thin_paths > 1;
  fit = param_draws;
  if nargin >= 2
    varargin = [{path_draws}, varargin];
  end
  svmh_whole_paths('svmh_plot', fit);
  param_draws = fit.param_draws;
  path_draws = fit.path_draws;
  opts.dates = fit.dates;
  opts.name = fit.name;
  opts.chain = fit.chain;
  if isfield(fit, 'parameter_names')
    opts.names = fit.parameter_names;
  end
  if isfield(fit, 'beta_terms') && ~isempty(fit.beta_terms)
    % beta_j (what it multiplies), for the titles
    titles = opts.names;
    first = numel(titles) - numel(fit.beta_terms);
    for j = 1:numel(fit.beta_terms)
      titles{first + j} = sprintf('%s (%s)', titles{first + j}, fit.beta_terms{j});
    end
  end
  if strcmp(fit.input, 'prices')
    opts.units = 'percent';
  end
end
opts = svmh_options('svmh_plot', opts, varargin);
names = opts.names;
if ~(iscellstr(names) && numel(names) >= 3)
  error('svmh:badArgument', 'svmh_plot: ''names'' must be a cell of texts, phi, mu, sigma and any further columns');
end
if isempty(titles) || numel(titles) ~= numel(names)
  titles = names;
end
P = numel(names);
if ~isnumeric(param_draws) || ~isnumeric(path_draws) || size(param_draws, 2) ~= P || ...
   isempty(path_draws) || size(param_draws, 1) < 2 || ...
   (size(path_draws, 1) ~= size(param_draws, 1) && ~thinned)
  error('svmh:badArgument', 'svmh_plot: give the n_keep x %d and n_keep x T draws of one run, n_keep >= 2', P);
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
[f, file, on_screen] = svmh_figure('svmh_plot', opts.file, [0 0 1000 figure_height(P)]);
if ~on_screen
  close_figure = onCleanup(@() close(f));  % also when drawing or printing fails
end
draw_parameters(param_draws, chain, opts.name, names, titles);
if isempty(forecast)
  axes('position', panel_position(P + 1, 'full', P));
  svmh_volatility_panel(x, path_draws, forecast, annualize, opts, '', 8);
else
  % The whole path, and its last stretch with the forecast, large enough to see.
  axes('position', panel_position(P + 1, 'wide', P));
  svmh_volatility_panel(x, path_draws, forecast, annualize, opts, '', 6);
  axes('position', panel_position(P + 1, 'narrow', P));
  recent = max(1, numel(x) - 5 * numel(forecast.step) + 1):numel(x);
  svmh_volatility_panel(x(recent), path_draws(:, recent), forecast, annualize, opts, ...
                  sprintf('last %d days, %d ahead', numel(recent), numel(forecast.step)), 3);
end
if ~on_screen
  svmh_print_figure(f, file, 'svmh_plot');
end
end

% The figure's height in pixels for P parameters: 1250 for phi, mu, sigma,
% and a row of 287.5 more for each further one.
function h = figure_height(P)
h = 387.5 + 287.5 * P;
end

% The panels' places: rows 1-P 'left' and 'right', row P + 1 'full' or 'wide'
% and 'narrow', with room between the rows for the tick labels, an axis label
% and a title of two lines: the same pixels a row whatever P.
function position = panel_position(row, part, P)
if P == 3
  bottoms = [0.785 0.555 0.325 0.065];
  heights = [0.15 0.15 0.15 0.185];
else
  h = figure_height(P);
  bottoms = [(406.25 + (P - (1:P)) * 287.5) / h, 81.25 / h];
  heights = [repmat(187.5 / h, 1, P), 231.25 / h];
end
spans = struct('left', [0.08 0.46], 'right', [0.57 0.95], 'full', [0.08 0.95], ...
               'wide', [0.08 0.62], 'narrow', [0.71 0.95]);
span = spans.(part);
position = [span(1), bottoms(row), span(2) - span(1), heights(row)];
end

function draw_parameters(param_draws, chain, name, names, titles)
P = numel(names);
ids = unique(chain(:))';
for i = 1:P
  % phi and rho lie in (-1, 1): their axes end there, however close the draws
  bounds = [-Inf Inf];
  if any(strcmp(names{i}, {'phi', 'rho'}))
    bounds = [-1 1];
  end
  axes('position', panel_position(i, 'left', P));
  hold on;
  traces = arrayfun(@(c) plot(param_draws(chain == c, i)), ids);
  hold off;
  xlim([1, max(2, max(arrayfun(@(c) sum(chain == c), ids)))]);
  ylim(clipped(svmh_padded_limits(param_draws(:, i)), bounds));
  if i == 1 && numel(ids) >= 2 && numel(ids) <= 12  % more would hide the traces
    svmh_plot_key(gca, traces, arrayfun(@(c) sprintf('chain %g', c), ids, 'UniformOutput', false), ...
                  bounds);
  end
  panel_title(name, ['trace of ' titles{i}]);
  if i == P  % the rows above would run into the titles below them
    svmh_plot_text(gca, 'xlabel', 'stored draw');
  end
  svmh_plot_text(gca, 'ylabel', names{i});
  axes('position', panel_position(i, 'right', P));
  values = param_draws(:, i);
  if ~isempty(values) && all(values == values(1))
    % A parameter held at a value has no density: its one value instead.
    v = values(1);
    plot([v v], [0 1], 'color', [0.5 0.5 0.5]);
    xlim(v + max(abs(v), 1) * [-0.05 0.05]);
    set(gca, 'ytick', []);
    panel_title(name, sprintf('%s: every draw %.6g', titles{i}, v));
  else
    [counts, centres] = hist(values, 40);
    density = counts / (sum(counts) * (centres(2) - centres(1) + eps));
    bar(centres, density, 1);
    ylim([0, svmh_padded_limits(density)(2)]);
    xlim(clipped(get(gca, 'xlim'), bounds));
    panel_title(name, ['posterior density of ' titles{i}]);
    svmh_plot_text(gca, 'ylabel', 'density');
  end
  if i == P
    svmh_plot_text(gca, 'xlabel', 'value');
  end
end
end

% A title on one line: one too long for the panel in a smaller font, down to
% 0.7 of its size; only a name longer still gets a line of its own.
function panel_title(name, what)
[heading, scale] = svmh_title_lines(name, what, 46, 64);
svmh_plot_text(gca, 'title', heading);
shown = get(gca, 'title');
set(shown, 'fontsize', scale * get(shown, 'fontsize'));
end

function limits = clipped(limits, bounds)
limits = [max(limits(1), bounds(1)), min(limits(2), bounds(2))];
end
