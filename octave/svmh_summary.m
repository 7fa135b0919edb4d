function rows = svmh_summary(param_draws, path_draws, varargin)
% SVMH_SUMMARY  Posterior summary of svmh's draws, with effective sample sizes.
%
%   svmh_summary(param_draws, path_draws)
%   rows = svmh_summary(param_draws, path_draws, 'times', [1 100 T], 'quiet', true)
%   svmh_summary(fit)                          a record of svmh_fit, all its chains
%   svmh_summary({p1, p2, p3, p4}, {h1, h2, h3, h4})   several chains
%   svmh_summary(param_draws, path_draws, 'chain', c)  c(i): the chain of row i
%   svmh_summary(param_draws, path_draws, 'names', {'phi', 'mu', 'sigma', 'nu'})
%
%   Prints and returns, for phi, mu, sigma and the volatility exp(h_t/2) at the
%   chosen times t (1-based; by default the first, middle and last), the mean,
%   standard deviation, 5%, 50% and 95% quantiles of all draws, the effective
%   sample size of the mean (SVMH_ESS: the halves of every chain, with the
%   variance between the chains) and the Monte Carlo standard error of the mean,
%   sd/sqrt(ess): for one chain as for several. Quantiles interpolate linearly
%   between the sorted draws (position 1 + (n-1)*p). The rows and the table are
%   the library's, the same numbers as svmh --summary and the Python package's
%   to the bit. Warns (svmh:lowESS) when an effective sample size is below 100
%   or cannot be judged, and (svmh:frozenPoints, once for all chains, in the
%   tool's words) when a point of the path has the same value in every stored
%   draw of a chain: its proposals overshoot, from a start far from the data
%   (give svmh_settings the series) or an observation far from its neighbours'
%   level, which the block kernel moves. A fit's dates name the points
%   (SVMH_DATE_TEXT). path_draws may be [] to summarise the parameters alone.
%   A fit of a model on the returns (svmh_fit's 'tails', 'mean', ...) adds
%   its parameters' rows after sigma (nu, rho, beta_0, ...) and, as svmh
%   --summary does, a line naming what each beta_j multiplies; draws given
%   alone name their columns with 'names' (phi, mu, sigma by default).
%
%   With several chains (of one length each) three columns are added: the
%   rank-normalised split R-hat and the bulk and tail effective sample sizes
%   (SVMH_DIAGNOSTICS); an R-hat above 1.01, or one that cannot be judged,
%   warns (svmh:highRhat): the chains have not found the same law yet.
%
%   rows is a struct array with fields name, mean, sd, q05, q50, q95, ess,
%   mcse, rhat, ess_bulk and ess_tail (the last three NaN for one chain).

have_second = nargin >= 2;
if ~have_second
  path_draws = [];
end
dates = [];
beta_terms = {};
choices = {};
if isstruct(param_draws) && isfield(param_draws, 'choices')
  choices = param_draws.choices;
end
if isstruct(param_draws)
  [param_draws, path_draws, chain, dates, names, beta_terms, varargin, path_chain] = ...
      from_fit(param_draws, have_second, path_draws, varargin);
  opts = svmh_options('svmh_summary', struct('times', [], 'quiet', false), varargin);
else
  [param_draws, path_draws, chain] = from_cells(param_draws, path_draws);
  opts = svmh_options('svmh_summary', struct('times', [], 'quiet', false, 'chain', chain, ...
                                             'names', {{'phi', 'mu', 'sigma'}}), varargin);
  chain = opts.chain;
  names = opts.names;
  if ~(iscellstr(names) && numel(names) >= 3)
    error('svmh:badArgument', 'svmh_summary: ''names'' must be a cell of texts, phi, mu, sigma and any further columns');
  end
end
times = opts.times;
quiet = svmh_check_option('svmh_summary', 'quiet', opts.quiet, 'flag');
if ~isnumeric(param_draws) || ~isreal(param_draws) || ndims(param_draws) ~= 2 || ...
   size(param_draws, 2) ~= numel(names)
  error('svmh:badArgument', 'svmh_summary: param_draws must be the n_keep x %d draws of %s', ...
        numel(names), strjoin(names(:)', ', '));
end
if ~isempty(path_draws) && (~isnumeric(path_draws) || ~isreal(path_draws) || ...
                            size(path_draws, 1) ~= size(param_draws, 1)) && ~exist('path_chain', 'var')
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
if ~exist('path_chain', 'var')
  path_chain = chain;  % a path for each parameter draw
end
path_chain = path_chain(:);
ids = unique(chain);
counts = arrayfun(@(c) sum(chain == c), ids);
if any(counts ~= counts(1))
  error('svmh:badArgument', 'svmh_summary: the chains must have one number of draws each');
end
if isempty(path_draws)
  times = [];
else
  T = size(path_draws, 2);
  if isempty(times)
    times = svmh_library('summary_times', T)';
  end
  times = svmh_check_option('svmh_summary', 'times', times, 'times', T);
end
params = cell(1, numel(ids));
columns = cell(1, numel(ids));
for c = 1:numel(ids)
  params{c} = full(double(param_draws(chain == ids(c), :)));
  if ~isempty(times)
    columns{c} = full(double(path_draws(path_chain == ids(c), times(:)')));
  end
end
% A held parameter's draws are its value: no warning of theirs.
[rows, text, low_ess, high_rhat] = svmh_library('summary', params, columns, double(times(:)'), ...
                                                names(:)', choices);
if ~isempty(beta_terms)
  terms = cellfun(@(j) sprintf('beta_%d %s', j - 1, svmh_library('printable_text', beta_terms{j})), ...
                  num2cell(1:numel(beta_terms)), 'UniformOutput', false);
  text = [text, 'the mean x_t'' beta: ', strjoin(terms, ', '), "\n"];
end
if ~quiet
  printf('%s', text);
end
backtrace = warning('query', 'backtrace');
warning('off', 'backtrace');
cleanup = onCleanup(@() warning(backtrace.state, 'backtrace'));
if ~isempty(low_ess)
  warning('svmh:lowESS', '%s', ['svmh_summary: ' low_ess]);
end
if ~isempty(high_rhat)
  warning('svmh:highRhat', '%s', ['svmh_summary: ' high_rhat]);
end
if counts(1) >= 2 && ~isempty(path_draws)
  % A point frozen in any chain is named, once for all chains.
  frozen = [];
  for c = ids(:)'
    frozen = union(frozen, svmh_library('frozen_points', double(full(path_draws(path_chain == c, :)))));
  end
  warn_frozen(frozen, size(path_draws, 2), dates);
end
if nargout == 0
  clear rows;
end
end

% A record of svmh_fit: its draws, chains, dates, parameters' names and betas'
% terms (a record made before the models on the returns has phi, mu, sigma),
% and the options after it.
% Thinned paths are summarised over the kept paths, each with its chain
% (path_chain); h_T alone has no volatility rows.
function [p, h, chain, dates, names, beta_terms, args, path_chain] = from_fit(fit, have_second, second, args)
if ~all(isfield(fit, {'param_draws', 'path_draws', 'chain'}))
  error('svmh:badArgument', 'svmh_summary: a struct must be a record of svmh_fit');
end
if have_second
  args = [{second}, args];
end
p = fit.param_draws;
h = fit.path_draws;
chain = fit.chain;
path_chain = chain;
if isfield(fit, 'path_chain')
  path_chain = fit.path_chain;
end
if isfield(fit, 'paths') && strcmp(fit.paths, 'last')
  h = [];
  path_chain = [];
end
names = {'phi', 'mu', 'sigma'};
beta_terms = {};
if isfield(fit, 'parameter_names')
  names = fit.parameter_names;
end
if isfield(fit, 'beta_terms')
  beta_terms = fit.beta_terms;
end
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
