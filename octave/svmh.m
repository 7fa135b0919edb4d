% SVMH  Posterior draws of the stochastic-volatility model by MCMC.
%
%   [param_draws, path_draws] = svmh(y, settings, n_iter, n_burn, n_thin, seed)
%
%   Model: h_t = mu + phi*(h_{t-1} - mu) + sigma*eta_t with standard normal
%   eta_t, h_0 from the stationary law N(mu, sigma^2/(1 - phi^2)), and
%   exp(y_t - h_t) chi-square with k degrees of freedom. For returns r_t,
%   y_t is typically log(r_t^2 + c) with a small offset c.
%
%   Inputs
%     y         column vector of T >= 2 finite observations (double). A matrix
%               contributes its first column; a row vector is refused.
%     settings  double vector of ten values in this order (more are ignored):
%                 1  k             chi-square degrees of freedom of
%                                  exp(y_t - h_t)
%                 2  phi_a         first Beta shape of the prior on (phi+1)/2
%                 3  phi_b         second Beta shape of that prior
%                 4  mu_mean       prior mean of mu
%                 5  mu_var        prior variance of mu
%                 6  sigma2_shape  inverse-gamma shape of the prior on sigma2
%                 7  sigma2_rate   inverse-gamma rate of that prior
%                 8  phi01_init    starting value of (phi+1)/2, not of phi:
%                                  0.95 starts phi at 0.9
%                 9  mu_init       starting mu
%                                  svmh_settings(y) sets it from the level of y
%                10  sigma2_init   starting sigma2
%     n_iter    number of iterations
%     n_burn    burn-in (>= 0): iterations 1..n_burn are never stored
%     n_thin    after the burn-in, every n_thin-th iteration is stored
%     seed      seed of the chain (a 32-bit integer); the same inputs and seed
%               give the same draws, bit for bit
%   The four counts are truncated toward zero (2.9 is used as 2).
%
%   Outputs, with n_keep = fix((n_iter - n_burn) / n_thin) rows
%     param_draws  n_keep x 3: phi, mu and sigma (the standard deviation)
%     path_draws   n_keep x T: the latent log-volatility path h of each
%                  stored draw; row r belongs to iteration n_burn + r*n_thin
%
%   Progress is shown as a ruler and one mark per fiftieth of the run. Ctrl-C
%   interrupts a run. Bad inputs raise errors with identifiers of the form
%   svmh:*, for example svmh:badThin or svmh:rowVector.
%
%   Example
%     r = 100 * diff(log(prices));            % percent log returns
%     y = svmh_log_squared(r);                % log(d.^2 + c), d = r - mean(r)
%     settings = svmh_settings(y);            % defaults, mu_init from y
%     [p, h] = svmh(y, settings, 22000, 2000, 20, 1);   % svmh_fit's run lengths
%     mean(p)                                 % posterior means of phi, mu, sigma
%     plot(median(exp(h / 2)))                % volatility over time
%
%   svmh_fit(returns) runs it with defaults and keeps everything about the run.
%
%   See also SVMH_FIT, SVMH_SETTINGS, SVMH_SUMMARY, SVMH_PREDICT, BUILD_SVMH.
