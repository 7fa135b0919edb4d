% SVMH_ONE_CHAIN  One chain of SVMH_MANY: svmh's draws, or its error as data.
%
%   r = svmh_one_chain(y, settings, n_iter, n_burn, n_thin, seed, outputs, kernel, quiet, model, threads, choices)
%
%   kernel 'single' calls svmh, 'block' calls svmh_block; quiet drops the
%   progress text. With a model on the returns (not []), y holds the returns
%   and svmh_library('returns_chain') runs the chain. threads (1 when left
%   out) are the block kernel's path step's: above 1, the chain on y runs
%   through svmh_library('block_chain'), which takes them (the modules take
%   six inputs), with the same draws; svmh's sweep takes none. choices (a
%   cell {name, value, ...} as svmh_fit takes them: 'fix', 'sigma2_prior',
%   ...; {} when left out), which the ten slots cannot hold, run the chain
%   through svmh_library too.
function r = svmh_one_chain(y, settings, n_iter, n_burn, n_thin, seed, outputs, kernel, quiet, model, threads, choices)
if nargin < 11
  threads = 1;
end
if nargin < 12
  choices = {};
end
% The threads the chain's path step is given, kept with its draws (they are
% the same on any number, so only this shows the count passed on).
r = struct('param_draws', [], 'path_draws', [], 'ok', true, 'identifier', '', 'message', '', ...
           'threads', threads);
if nargin >= 10 && ~isempty(model)
  sampler = @(y, s, n_iter, n_burn, n_thin, seed) ...
            svmh_library('returns_chain', y, model, s, n_iter, n_burn, n_thin, seed, threads, choices);
elseif ~isempty(choices)
  sampler = @(y, s, n_iter, n_burn, n_thin, seed) ...
            svmh_library([kernel '_chain'], y, s, n_iter, n_burn, n_thin, seed, threads, choices);
elseif nargin < 8 || strcmp(kernel, 'single')
  sampler = @svmh;
elseif threads > 1
  sampler = @(y, s, n_iter, n_burn, n_thin, seed) ...
            svmh_library('block_chain', y, s, n_iter, n_burn, n_thin, seed, threads);
else
  sampler = @svmh_block;
end
try
  if nargin >= 9 && quiet
    % The module's progress goes through the console, which evalc collects.
    evalc('[r.param_draws, r.path_draws] = run_sampler(sampler, outputs, y, settings, n_iter, n_burn, n_thin, seed);');
  else
    [r.param_draws, r.path_draws] = run_sampler(sampler, outputs, y, settings, n_iter, n_burn, n_thin, seed);
  end
catch err
  r.ok = false;
  r.identifier = err.identifier;
  r.message = err.message;
end
end

function [p, h] = run_sampler(sampler, outputs, y, settings, n_iter, n_burn, n_thin, seed)
h = [];
if outputs == 2
  [p, h] = sampler(y, settings, n_iter, n_burn, n_thin, seed);
else
  p = sampler(y, settings, n_iter, n_burn, n_thin, seed);
end
end
