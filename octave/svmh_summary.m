function rows = svmh_summary(param_draws, path_draws, varargin)
% SVMH_SUMMARY  Posterior summary of svmh's draws, with effective sample sizes.
%
%   svmh_summary(param_draws, path_draws)
%   rows = svmh_summary(param_draws, path_draws, 'times', [1 100 T], 'quiet', true)
%   svmh_summary(fit)                          a record of svmh_fit, all its chains
%   svmh_summary({p1, p2, p3, p4}, {h1, h2, h3, h4})   several chains
%   svmh_summary(param_draws, path_draws, 'chain', c)  c(i): the chain of row i
%
%   Prints and returns, for phi, mu, sigma and the volatility exp(h_t/2) at the
%   chosen times t (1-based; by default the first, middle and last), the mean,
%   standard deviation, 5%, 50% and 95% quantiles, effective sample size
%   (SVMH_ESS, Geyer's initial monotone sequence estimator) and Monte Carlo
%   standard error sd/sqrt(ess). Quantiles interpolate linearly between the
%   sorted draws (position 1 + (n-1)*p). Warns (svmh:lowESS) when an
%   effective sample size is below 100, and (svmh:frozenPoints, once for all
%   chains, in the tool's words) when a point of the path has the same value
%   in every stored draw of a chain: its proposals overshoot, from a start
%   far from the data (give svmh_settings the series) or an observation far
%   from its neighbours' level, which the block kernel moves. A fit's dates
%   name the points (SVMH_DATE_TEXT). path_draws may be [] to summarise the
%   parameters alone.
%
%   With several chains (of one length each) the statistics are those of all
%   draws together, ess is the sum of the chains' own and mcse sd/sqrt(ess),
%   and three columns are added: the rank-normalised split R-hat and the bulk
%   and tail effective sample sizes (SVMH_DIAGNOSTICS); an R-hat above 1.01
%   warns (svmh:highRhat): the chains have not found the same law yet.
%
%   rows is a struct array with fields name, mean, sd, q05, q50, q95, ess,
%   mcse, rhat, ess_bulk and ess_tail (the last three NaN for one chain).

have_second = nargin >= 2;
if ~have_second
  path_draws = [];
end
dates = [];
if isstruct(param_draws)
  [param_draws, path_draws, chain, dates, varargin] = from_fit(param_draws, have_second, path_draws, varargin);
  opts = svmh_options('svmh_summary', struct('times', [], 'quiet', false), varargin);
else
  [param_draws, path_draws, chain] = from_cells(param_draws, path_draws);
  opts = svmh_options('svmh_summary', struct('times', [], 'quiet', false, 'chain', chain), varargin);
  chain = opts.chain;
end
times = opts.times;
quiet = svmh_check_option('svmh_summary', 'quiet', opts.quiet, 'flag');
if ~isnumeric(param_draws) || ~isreal(param_draws) || ndims(param_draws) ~= 2 || size(param_draws, 2) ~= 3
  error('svmh:badArgument', 'svmh_summary: param_draws must be the n_keep x 3 draws of phi, mu, sigma');
end
if ~isempty(path_draws) && (~isnumeric(path_draws) || ~isreal(path_draws) || ...
                            size(path_draws, 1) ~= size(param_draws, 1))
  error('svmh:badArgument', 'svmh_summary: path_draws must have a row for each row of param_draws (%d)', ...
        size(param_draws, 1));
end
if size(param_draws, 1) == 0
  backtrace = warning('query', 'backtrace');
  warning('off', 'backtrace');
  warning('svmh:noDraws', 'svmh_summary: no draws were stored (n_keep = 0), so there is nothing to summarise');
  warning(backtrace.state, 'backtrace');
  rows = struct('name', {}, 'mean', {}, 'sd', {}, 'q05', {}, 'q50', {}, 'q95', {}, 'ess', {}, 'mcse', {});
  if nargout == 0
    clear rows;
  end
  return;
end
if isempty(chain)
  chain = ones(size(param_draws, 1), 1);
end
if ~isnumeric(chain) || numel(chain) ~= size(param_draws, 1)
  error('svmh:badArgument', 'svmh_summary: ''chain'' must give a chain for each row of param_draws (%d)', ...
        size(param_draws, 1));
end
chain = chain(:);
ids = unique(chain);
counts = arrayfun(@(c) sum(chain == c), ids);
if any(counts ~= counts(1))
  error('svmh:badArgument', 'svmh_summary: the chains must have one number of draws each');
end
names = {'phi', 'mu', 'sigma'};
columns = {param_draws(:, 1), param_draws(:, 2), param_draws(:, 3)};
if ~isempty(path_draws)
  T = size(path_draws, 2);
  if isempty(times)
    times = unique([1, floor((T + 1) / 2), T]);
  end
  times = svmh_check_option('svmh_summary', 'times', times, 'times', T);
  for t = times(:)'
    names{end + 1} = sprintf('vol(%d)', t);
    columns{end + 1} = exp(path_draws(:, t) / 2);
  end
end
rows = struct('name', names, 'mean', 0, 'sd', 0, 'q05', 0, 'q50', 0, 'q95', 0, 'ess', 0, 'mcse', 0, ...
              'rhat', NaN, 'ess_bulk', NaN, 'ess_tail', NaN);
several = numel(ids) > 1;
for i = 1:numel(names)
  x = columns{i};
  rows(i).mean = mean(x);
  rows(i).sd = std(x);
  q = svmh_quantiles(x(:), [0.05 0.5 0.95]);
  rows(i).q05 = q(1);
  rows(i).q50 = q(2);
  rows(i).q95 = q(3);
  if several
    by_chain = zeros(counts(1), numel(ids));
    for c = 1:numel(ids)
      by_chain(:, c) = x(chain == ids(c));
    end
    rows(i).ess = sum(arrayfun(@(c) svmh_ess(by_chain(:, c)), 1:numel(ids)));
    [rows(i).rhat, rows(i).ess_bulk, rows(i).ess_tail] = svmh_diagnostics(by_chain);
  else
    rows(i).ess = svmh_ess(x);
  end
  rows(i).mcse = rows(i).sd / sqrt(rows(i).ess);
end
if ~quiet
  printf('%-10s %10s %10s %10s %10s %10s %8s %10s', 'quantity', 'mean', 'sd', '5%', '50%', '95%', 'ess', 'mcse');
  if several
    printf(' %8s %8s %8s', 'rhat', 'ess_bulk', 'ess_tail');
  end
  printf('\n');
  for r = rows
    printf('%-10s %10.4g %10.4g %10.4g %10.4g %10.4g %8.0f %10.2g', r.name, r.mean, r.sd, r.q05, r.q50, r.q95, r.ess, r.mcse);
    if several
      printf(' %8.4f %8.0f %8.0f', r.rhat, r.ess_bulk, r.ess_tail);
    end
    printf('\n');
  end
end
backtrace = warning('query', 'backtrace');
warning('off', 'backtrace');
cleanup = onCleanup(@() warning(backtrace.state, 'backtrace'));
low = {rows([rows.ess] < 100).name};
if ~isempty(low)
  warning('svmh:lowESS', 'svmh_summary: effective sample size below 100 for %s: run longer or thin less', strjoin(low, ', '));
end
if several
  high = {rows(~([rows.rhat] <= 1.01)).name};
  if ~isempty(high)
    warning('svmh:highRhat', ['svmh_summary: R-hat above 1.01 for %s: the chains disagree; run longer, ' ...
            'or start them nearer the data'], strjoin(high, ', '));
  end
end
if counts(1) >= 2 && ~isempty(path_draws)
  % A point frozen in any chain is named, once for all chains.
  frozen = [];
  for c = ids(:)'
    frozen = union(frozen, svmh_library('frozen_points', double(full(path_draws(chain == c, :)))));
  end
  warn_frozen(frozen, size(path_draws, 2), dates);
end
if nargout == 0
  clear rows;
end
end

% A record of svmh_fit: its draws, chains and dates, and the options after it.
function [p, h, chain, dates, args] = from_fit(fit, have_second, second, args)
if ~all(isfield(fit, {'param_draws', 'path_draws', 'chain'}))
  error('svmh:badArgument', 'svmh_summary: a struct must be a record of svmh_fit');
end
if have_second
  args = [{second}, args];
end
p = fit.param_draws;
h = fit.path_draws;
chain = fit.chain;
dates = [];
if isfield(fit, 'dates') && ~isempty(fit.dates) && ~isempty(h)
  dates = svmh_check_option('svmh_summary', 'dates', double(fit.dates(:)), 'axis', size(h, 2));
end
end

% Chains given as cell arrays, stacked, with the chain of each row.
function [p, h, chain] = from_cells(p, h)
chain = [];
if ~iscell(p)
  return;
end
if ~(isempty(h) || (iscell(h) && numel(h) == numel(p)))
  error('svmh:badArgument', 'svmh_summary: give path_draws as a cell of one matrix per chain, or []');
end
chain = cell2mat(arrayfun(@(c) repmat(c, rows(p{c}), 1), (1:numel(p))', 'UniformOutput', false));
p = vertcat(p{:});
if ~isempty(h)
  h = vertcat(h{:});
end
end

% The library's text, as the tool gives it, with the fit's dates where it has them.
function warn_frozen(times, T, dates)
if isempty(times)
  return;
end
texts = {};
if ~isempty(dates)
  texts = svmh_date_text(dates);
end
warning('svmh:frozenPoints', '%s', ['svmh_summary: ' svmh_library('frozen_points_warning', times, T, texts)]);
end
