% SVMH_ONE_CHAIN  One chain of SVMH_MANY: svmh's draws, or its error as data.
%
%   r = svmh_one_chain(y, settings, n_iter, n_burn, n_thin, seed, outputs, kernel)
%
%   kernel 'single' calls svmh, 'block' calls svmh_block.
function r = svmh_one_chain(y, settings, n_iter, n_burn, n_thin, seed, outputs, kernel)
r = struct('param_draws', [], 'path_draws', [], 'ok', true, 'identifier', '', 'message', '');
if nargin < 8 || strcmp(kernel, 'single')
  sampler = @svmh;
else
  sampler = @svmh_block;
end
try
  if outputs == 2
    [r.param_draws, r.path_draws] = sampler(y, settings, n_iter, n_burn, n_thin, seed);
  else
    r.param_draws = sampler(y, settings, n_iter, n_burn, n_thin, seed);
  end
catch err
  r.ok = false;
  r.identifier = err.identifier;
  r.message = err.message;
end
end
