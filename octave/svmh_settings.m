function s = svmh_settings(varargin)
% SVMH_SETTINGS  The ten-slot settings vector of svmh from named values.
%
%   s = svmh_settings()                       the defaults below
%   s = svmh_settings('phi_a', 20, 'mu_var', 100, 'phi_init', 0.9, ...)
%
%   Name           slot  default  meaning
%   k                1    1       exp(y_t - h_t) is chi-square with k degrees of freedom
%   phi_a            2    20      first Beta shape of the prior on (phi+1)/2
%   phi_b            3    1.5     second Beta shape of that prior
%   mu_mean          4    0       prior mean of mu
%   mu_var           5    100     prior variance of mu
%   sigma2_shape     6    2.5     inverse-gamma shape of the prior on sigma^2
%   sigma2_rate      7    0.025   inverse-gamma rate of that prior
%   phi_init         8    0.9     starting phi, stored as (phi_init+1)/2 in slot 8
%   phi01_init       8    0.95    the same start given as (phi+1)/2 directly
%   mu_init          9    0       starting mu
%   sigma2_init     10    0.05    starting sigma^2
%
%   The defaults suit daily returns in percent: (phi+1)/2 ~ Beta(20, 1.5) puts
%   phi near 0.86 with most mass above 0.7 (persistent volatility), mu ~ N(0, 100)
%   is vague for log variances of percent returns, and sigma^2 ~ IG(2.5, 0.025)
%   has its mode near 0.007 (sigma ~ 0.1) with a long right tail.
%   Unknown names raise svmh:unknownSetting; values out of range raise
%   svmh:badSetting (k, phi_a, phi_b, mu_var, sigma2_shape, sigma2_init > 0,
%   sigma2_rate >= 0, -1 < phi_init < 1, 0 < phi01_init < 1, all finite).
%
%   See also SVMH.

names = {'k', 'phi_a', 'phi_b', 'mu_mean', 'mu_var', 'sigma2_shape', 'sigma2_rate', ...
         'phi01_init', 'mu_init', 'sigma2_init'};
s = [1 20 1.5 0 100 2.5 0.025 0.95 0 0.05];
if mod(numel(varargin), 2) ~= 0
  error('svmh:badArgument', 'svmh_settings: settings come as name-value pairs');
end
for i = 1:2:numel(varargin)
  name = varargin{i};
  v = varargin{i + 1};
  if ~ischar(name)
    error('svmh:badArgument', 'svmh_settings: argument %d must be a setting name', i);
  end
  if ~isnumeric(v) || ~isreal(v) || ~isscalar(v) || ~isfinite(v)
    error('svmh:badSetting', 'svmh_settings: %s must be a finite real number', name);
  end
  v = double(v);
  if strcmp(name, 'phi_init')
    if v <= -1 || v >= 1
      error('svmh:badSetting', 'svmh_settings: phi_init is %g, but must lie in (-1, 1)', v);
    end
    s(8) = (v + 1) / 2;
    continue;
  end
  slot = find(strcmp(name, names));
  if isempty(slot)
    error('svmh:unknownSetting', 'svmh_settings: unknown setting ''%s'' (see help svmh_settings)', name);
  end
  positive = any(slot == [1 2 3 5 6 10]);
  if (positive && v <= 0) || (slot == 7 && v < 0) || (slot == 8 && (v <= 0 || v >= 1))
    error('svmh:badSetting', 'svmh_settings: %s is %g, which is out of range (see help svmh_settings)', name, v);
  end
  s(slot) = v;
end
end
