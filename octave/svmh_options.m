function opts = svmh_options(caller, defaults, args)
% SVMH_OPTIONS  Name-value options of the svmh functions.
%
%   opts = svmh_options('svmh_plot', struct('file', 'svmh.png'), varargin)
%
%   Starts from the struct of defaults and sets each named field given in
%   args; names are matched without regard to case. An odd number of
%   arguments or an unknown name raises svmh:badArgument naming the caller.
opts = defaults;
if mod(numel(args), 2) ~= 0
  error('svmh:badArgument', '%s: options come as name-value pairs', caller);
end
names = fieldnames(defaults);
for i = 1:2:numel(args)
  field = [];
  if ischar(args{i})
    field = names(strcmpi(args{i}, names));
  end
  if isempty(field)
    error('svmh:badArgument', '%s: unknown option ''%s''', caller, num2str(args{i}));
  end
  opts.(field{1}) = args{i + 1};
end
end
