% SVMH_ROLL_ORIGIN  One origin of SVMH_ROLL on a worker: its rows, or its error as data.
%
%   o = svmh_roll_origin(series, fit, request, t)
%
%   svmh_library('roll_origin', ...) for origin t, the bits it gives inside
%   a roll on threads, with ok, identifier and message: an origin that fails
%   carries its error as data instead of ending the others.
function o = svmh_roll_origin(series, fit, request, t)
o = struct('ok', true, 'identifier', '', 'message', '');
try
  o = svmh_library('roll_origin', series, fit, request, t);
  o.ok = true;
  o.identifier = '';
  o.message = '';
catch err
  o.ok = false;
  o.identifier = err.identifier;
  o.message = err.message;
end
end
