% SVMH_ONE_CHAIN  One chain of SVMH_MANY: svmh's draws, or its error as data.
%
%   r = svmh_one_chain(y, settings, n_iter, n_burn, n_thin, seed, outputs)
function r = svmh_one_chain(y, settings, n_iter, n_burn, n_thin, seed, outputs)
r = struct('param_draws', [], 'path_draws', [], 'ok', true, 'identifier', '', 'message', '');
try
  if outputs == 2
    [r.param_draws, r.path_draws] = svmh(y, settings, n_iter, n_burn, n_thin, seed);
  else
    r.param_draws = svmh(y, settings, n_iter, n_burn, n_thin, seed);
  end
catch err
  r.ok = false;
  r.identifier = err.identifier;
  r.message = err.message;
end
end
