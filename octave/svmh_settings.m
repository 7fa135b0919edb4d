function s = svmh_settings(varargin)
% SVMH_SETTINGS  The ten-slot settings vector of svmh from named values.
%
%   s = svmh_settings()                       the defaults below
%   s = svmh_settings('phi_a', 20, 'mu_var', 100, 'phi_init', 0.9, ...)
%   s = svmh_settings(y, 'mu_var', 50, ...)   starting values from the series y
%
%   Name           slot  default  meaning
%   k                1    1       chi-square degrees of freedom of
%                                 exp(y_t - h_t)
%   phi_a            2    20      first Beta shape of the prior on (phi+1)/2
%   phi_b            3    1.5     second Beta shape of that prior
%   mu_mean          4    0       prior mean of mu
%   mu_var           5    100     prior variance of mu
%   sigma2_shape     6    2.5     inverse-gamma shape of the prior on sigma2
%   sigma2_rate      7    0.025   inverse-gamma rate of that prior
%   phi_init         8    0.9     starting phi, stored as (phi_init+1)/2 in
%                                 slot 8
%   phi01_init       8    0.95    starting value of (phi+1)/2, not of phi: 0.95
%                                 starts phi at 0.9
%   mu_init          9    0       starting mu; with a series y:
%                                 mean(y) - E[log chi-square(k)]
%   sigma2_init     10    0.05    starting sigma2
%
%   Given the series y first (the observations that svmh will run on), the
%   default mu_init is the level that the model gives y, mean(y) less
%   E[log chi-square(k)] = psi(k/2) + log(2) (mean(y) + 1.27 for k = 1), so
%   the chain starts at the data whatever their scale: a start far from them
%   makes the path's proposals overshoot until points never move. The other
%   defaults do not depend on y (phi and sigma do not depend on the scale of
%   the returns). A value given by name is always used as it is. svmh (the
%   tool) sets mu_init from its series in the same way, to the same bits.
%
%   The defaults suit daily returns in percent: (phi+1)/2 ~ Beta(20, 1.5) puts
%   phi near 0.86 with most mass above 0.7 (persistent volatility), mu ~ N(0, 100)
%   is vague for log variances of percent returns, and sigma^2 ~ IG(2.5, 0.025)
%   has its mode near 0.007 (sigma ~ 0.1) with a long right tail.
%   Unknown names raise svmh:unknownSetting; values that are not finite
%   svmh:nonFiniteSetting; values out of range svmh:badSetting (k, phi_a,
%   phi_b, mu_var, sigma2_init > 0, sigma2_rate >= 0, -1 < phi_init < 1,
%   0 < phi01_init < 1; sigma2_shape > -T/2, checked by the run, which knows T).
%
%   See also SVMH.

y = [];
if numel(varargin) > 0 && ~ischar(varargin{1})
  y = varargin{1};
  varargin(1) = [];
  if ~isnumeric(y) || ~isreal(y) || isempty(y) || ~isvector(y) || ~all(isfinite(y(:)))
    error('svmh:badSeries', 'svmh_settings: the series y must be a non-empty real vector of finite values');
  end
  y = double(y(:));
end
if mod(numel(varargin), 2) ~= 0
  error('svmh:badArgument', 'svmh_settings: settings come as name-value pairs');
end
% The names, the alias phi_init, the checks and mu_init from y are the
% library's, as svmh_fit's and the tool's.
try
  s = svmh_library('settings_by_name', varargin, y);
catch err
  error(err.identifier, 'svmh_settings: %s', svmh_library_message(err.message));
end
end
