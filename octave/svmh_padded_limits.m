function limits = svmh_padded_limits(values, margin)
% SVMH_PADDED_LIMITS  Axis limits that hold every value drawn, with a margin.
%
%   limits = svmh_padded_limits(values)         a twentieth of the range each side
%   limits = svmh_padded_limits(values, 0.1)    a tenth
%
%   [lo hi] over the finite values (any shape; several arrays in a cell),
%   widened by margin times hi - lo on each side, so that no line, band or
%   point sits on the frame or leaves it. A single value gets a range of its
%   own size (or 1 around 0); no finite value gives [0 1].
if nargin < 2
  margin = 0.05;
end
if iscell(values)
  values = cellfun(@(v) v(:), values(:), 'UniformOutput', false);
  values = vertcat(values{:});
end
values = double(values(isfinite(values)));
if isempty(values)
  limits = [0 1];
  return;
end
lo = min(values);
hi = max(values);
width = hi - lo;
if width == 0
  width = max(abs(lo), 1);
end
limits = [lo - margin * width, hi + margin * width];
end
