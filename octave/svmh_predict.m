function f = svmh_predict(param_draws, path_draws, H, varargin)
% SVMH_PREDICT  Forecasts of the volatility from svmh's draws.
%
%   f = svmh_predict(param_draws, path_draws, H)
%   f = svmh_predict(fit, H)                     a record of svmh_fit
%   f = svmh_predict(..., 'seed', 7, 'annualize', 252)
%
%   For every stored draw, h_{T+1}, ..., h_{T+H} follow the AR(1) with that
%   draw's phi, mu and sigma from its last h_T, and the demeaned return is
%   d_{T+j} = s * exp(h_{T+j}/2) * sqrt(X), X ~ chi-square(k) (k from the
%   fit's settings, or the option 'k' > 0, 1 by default), s = -1 or +1: the
%   predictive law of the model, with the uncertainty of the parameters.
%
%   The draws come from the host's generators seeded by rng(seed) (a whole
%   number from 0 to 2^32 - 1, 1 by default); their state is put back
%   afterwards, so a forecast
%   changes nothing else: not the chain (which has its own stream in the
%   module), nor the user's own random numbers. svmh --predict makes the same
%   forecast from its own stream: the same law, other draws.
%
%   f is a struct: h and returns (n_keep x H draws), step (1:H), and, one
%   value a step, vol_mean, vol_q05, vol_q50, vol_q95 (the volatility
%   exp(h/2) times sqrt(annualize)) and return_q05, return_q95.
%
%   See also SVMH_FIT, SVMH_PLOT.

k = 1;
if isstruct(param_draws)
  fit = param_draws;
  if nargin >= 3
    varargin = [{H}, varargin];
  end
  H = path_draws;
  param_draws = fit.param_draws;
  path_draws = fit.path_draws;
  k = fit.settings(1);
end
opts = svmh_options('svmh_predict', struct('seed', 1, 'annualize', 1, 'k', k), varargin);
H = svmh_check_option('svmh_predict', 'H', H, 'count');
if ~isnumeric(param_draws) || size(param_draws, 2) ~= 3 || ~isnumeric(path_draws) || ...
   isempty(path_draws) || size(path_draws, 1) ~= size(param_draws, 1)
  error('svmh:badArgument', 'svmh_predict: give the n_keep x 3 and n_keep x T draws of one run');
end
seed = svmh_check_option('svmh_predict', 'seed', opts.seed, 'rng_seed');
annualize = svmh_check_option('svmh_predict', 'annualize', opts.annualize, 'annualize');
k = svmh_check_option('svmh_predict', 'k', opts.k, 'positive');
state = rng();
restore = onCleanup(@() rng(state));
rng(seed);
n = size(param_draws, 1);
phi = param_draws(:, 1);
mu = param_draws(:, 2);
sigma = param_draws(:, 3);
f.h = zeros(n, H);
f.returns = zeros(n, H);
h = path_draws(:, end);
for j = 1:H
  h = mu + phi .* (h - mu) + sigma .* randn(n, 1);
  if k == 1
    x = randn(n, 1) .^ 2;
  else
    x = 2 * randg(k / 2, n, 1);
  end
  s = 2 * (rand(n, 1) >= 0.5) - 1;
  f.h(:, j) = h;
  f.returns(:, j) = s .* exp(h / 2) .* sqrt(x);
end
vol = exp(f.h / 2) * sqrt(annualize);
f.step = 1:H;
f.vol_mean = mean(vol, 1);
q = svmh_quantiles(vol, [0.05 0.5 0.95]);
f.vol_q05 = q(1, :);
f.vol_q50 = q(2, :);
f.vol_q95 = q(3, :);
q = svmh_quantiles(f.returns, [0.05 0.95]);
f.return_q05 = q(1, :);
f.return_q95 = q(2, :);
f.seed = seed;
f.annualize = annualize;
end
