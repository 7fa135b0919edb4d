% SVMH_BLOCK  Posterior draws of the stochastic-volatility model by the block kernel.
%
%   [param_draws, path_draws] = svmh_block(y, settings, n_iter, n_burn, n_thin, seed)
%
%   The same model, priors, inputs, outputs, input checks, error identifiers,
%   progress text and Ctrl-C behaviour as svmh (see help svmh), with another
%   Markov chain for the same posterior. Each iteration:
%     - cuts the path into blocks of about 2/(1-phi) points (10 to 60), whose
%       boundaries move every iteration, and proposes each block jointly from
%       the normal approximation of its exact conditional law given its two
%       neighbours, near that law's mode (found by Newton's method); the
%       proposal is accepted or not on the exact densities, so the chain is
%       exact for every k. Every other block is drawn first, then the rest,
%       each from a stream of its own, so that svmh_fit and svmh_many
%       ('threads') can share a long series' blocks out among threads with the
%       same draws;
%     - draws mu, sigma and phi given the path as svmh does, then again given
%       the path's standardised innovations (h_0 - mu)sqrt(1-phi^2)/sigma and
%       (h_t - mu - phi(h_{t-1} - mu))/sigma and y, by a Metropolis-Hastings
%       step, and rebuilds the path from them (interweaving of the centred and
%       non-centred forms).
%   An iteration costs 1.7 to 1.9 times one of svmh, but its draws are far
%   less dependent (on the simulated series data/sim_t1000_y.txt, about 6
%   times the effective draws per second of phi, 8 times those of sigma and
%   15 to 20 times those of the path), and an isolated extreme observation
%   moves as freely as the others. For given inputs and seed the draws are
%   fixed, bit for bit, but they are not those of svmh.
%
%   Example
%     settings = svmh_settings(y);
%     [p, h] = svmh_block(y, settings, 6000, 1000, 5, 1);
%
%   See also SVMH, SVMH_MANY (its 'kernel' option).
