function q = svmh_quantiles(x, p)
% SVMH_QUANTILES  Quantiles of each column of x, as every svmh summary takes them.
%
%   q = svmh_quantiles(x, [0.05 0.5 0.95])     numel(p) x columns(x)
%
%   Linear between the sorted values of a column, at position 1 + (n-1)*p
%   (NaN after every number); the library's rule, which the tool's summaries
%   and tables and the Python package use: the 5% of 1:10 is 1.45.
q = svmh_library('quantiles', full(double(x)), double(p));
end
