function rows = svmh_summary(param_draws, path_draws, varargin)
% SVMH_SUMMARY  Posterior summary of svmh's draws, with effective sample sizes.
%
%   svmh_summary(param_draws, path_draws)
%   rows = svmh_summary(param_draws, path_draws, 'times', [1 100 T], 'quiet', true)
%
%   Prints and returns, for phi, mu, sigma and the volatility exp(h_t/2) at the
%   chosen times t (1-based; by default the first, middle and last), the mean,
%   standard deviation, 5%, 50% and 95% quantiles, effective sample size
%   (SVMH_ESS, Geyer's initial monotone sequence estimator) and Monte Carlo
%   standard error sd/sqrt(ess). Quantiles interpolate linearly between the
%   sorted draws (position 1 + (n-1)*p). Warns (svmh:lowESS) when an
%   effective sample size is below 100, and (svmh:frozenPoints) when a point
%   of the path has the same value in every stored draw: its proposals
%   overshoot, from a start far from the data (give svmh_settings the series)
%   or an observation far from its neighbours' level. path_draws may be [] to
%   summarise the parameters alone.
%
%   rows is a struct array with fields name, mean, sd, q05, q50, q95, ess, mcse.

opts = svmh_options('svmh_summary', struct('times', [], 'quiet', false), varargin);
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
rows = struct('name', names, 'mean', 0, 'sd', 0, 'q05', 0, 'q50', 0, 'q95', 0, 'ess', 0, 'mcse', 0);
for i = 1:numel(names)
  x = columns{i};
  rows(i).mean = mean(x);
  rows(i).sd = std(x);
  q = sorted_quantiles(x, [0.05 0.5 0.95]);
  rows(i).q05 = q(1);
  rows(i).q50 = q(2);
  rows(i).q95 = q(3);
  rows(i).ess = svmh_ess(x);
  rows(i).mcse = rows(i).sd / sqrt(rows(i).ess);
end
if ~quiet
  printf('%-10s %10s %10s %10s %10s %10s %8s %10s\n', 'quantity', 'mean', 'sd', '5%', '50%', '95%', 'ess', 'mcse');
  for r = rows
    printf('%-10s %10.4g %10.4g %10.4g %10.4g %10.4g %8.0f %10.2g\n', r.name, r.mean, r.sd, r.q05, r.q50, r.q95, r.ess, r.mcse);
  end
end
backtrace = warning('query', 'backtrace');
warning('off', 'backtrace');
cleanup = onCleanup(@() warning(backtrace.state, 'backtrace'));
low = {rows([rows.ess] < 100).name};
if ~isempty(low)
  warning('svmh:lowESS', 'svmh_summary: effective sample size below 100 for %s: run longer or thin less', strjoin(low, ', '));
end
if size(path_draws, 1) >= 2
  first = path_draws(1, :);
  same = path_draws == first | (isnan(path_draws) & isnan(first));
  warn_frozen(find(all(same, 1)), size(path_draws, 2));
end
if nargout == 0
  clear rows;
end
end

function warn_frozen(times, T)
if isempty(times)
  return;
end
listed = sprintf('%d, ', times(1:min(end, 10)));
listed = listed(1:end - 2);
if numel(times) > 10
  listed = [listed ', ...'];
end
warning('svmh:frozenPoints', ['svmh_summary: %d of %d points of the path never moved in the stored draws ' ...
        '(t = %s): their proposals overshoot. A start far from the data does this: give svmh_settings ' ...
        'the series (svmh_settings(y, ...)), or start nearer the data; an observation far from its ' ...
        'neighbours'' level (a crash day) stays frozen whatever the start: check it, or treat it before the run'], ...
        numel(times), T, listed);
end

function q = sorted_quantiles(x, p)
x = sort(x(:));
n = numel(x);
at = 1 + (n - 1) * p;
lo = floor(at);
hi = min(lo + 1, n);
q = x(lo)' + (at - lo) .* (x(hi)' - x(lo)');
end
