function [own_args, setting_args] = svmh_split_options(caller, defaults, args)
% SVMH_SPLIT_OPTIONS  A function's own name-value options apart from the settings'.
%
%   [own, settings] = svmh_split_options('svmh_fit', defaults, varargin)
%
%   The pairs whose name (in any case) is a field of defaults are the
%   function's own; the rest are settings by name, for SVMH_SETTINGS. An odd
%   count of arguments is refused (svmh:badArgument) in caller's name.
if mod(numel(args), 2) ~= 0
  error('svmh:badArgument', '%s: options come as name-value pairs', caller);
end
names = fieldnames(defaults);
own = false(1, numel(args));
for i = 1:2:numel(args)
  own(i:i + 1) = ischar(args{i}) && any(strcmpi(args{i}, names));
end
own_args = args(own);
setting_args = args(~own);
end
