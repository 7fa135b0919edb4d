function svmh_whole_paths(caller, fit)
% SVMH_WHOLE_PATHS  Refuses a record of svmh_fit that kept h_T alone.
%
%   svmh_whole_paths('svmh_vol_table', fit) raises svmh:badArgument in the
%   caller's name when fit was made with 'paths', 'last': the volatility of
%   every day needs every day of the paths. Thinned paths are whole paths.
if isstruct(fit) && isfield(fit, 'paths') && strcmp(fit.paths, 'last')
  error('svmh:badArgument', ['%s: the volatility needs every day of the paths, but the fit ' ...
        'kept h_T alone (''paths'', ''last'')'], caller);
end
end
