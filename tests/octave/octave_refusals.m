function octave_refusals(svmh_binary)
% Every refused call is an error with its identifier, catchable with
% try/catch, and after each the session makes a correct call whose bits equal
% those of a fresh process (the svmh tool).
y = ((1:40)' / 10 - 2) .^ 2 - 3;
s = svmh_settings();  % the settings table's defaults
reference = svmh_tool_draws(svmh_binary, y, s, [60 10 1 7]);

bad_s = s;
bad_s(5) = 0;
cases = {
  'svmh:nargin',           {y, s, 60, 10, 1}
  'svmh:badSeries',        {int32(round(y)), s, 60, 10, 1, 7}
  'svmh:badSeries',        {single(y), s, 60, 10, 1, 7}
  'svmh:badSeries',        {complex(y, 1), s, 60, 10, 1, 7}
  'svmh:badSeries',        {sparse(y), s, 60, 10, 1, 7}
  'svmh:badSeries',        {'text', s, 60, 10, 1, 7}
  'svmh:rowVector',        {y', s, 60, 10, 1, 7}
  'svmh:badSeries',        {zeros(5, 0), s, 0, 0, 1, 7}
  'svmh:shortSeries',      {1.5, s, 60, 10, 1, 7}
  'svmh:shortSeries',      {zeros(0, 1), s, 60, 10, 1, 7}
  'svmh:badSettings',      {y, s(1:9), 60, 10, 1, 7}
  'svmh:badSettings',      {y, int32(s), 60, 10, 1, 7}
  'svmh:badControl',       {y, s, true, 10, 1, 7}
  'svmh:badControl',       {y, s, [60 61], 10, 1, 7}
  'svmh:badControl',       {y, s, 60, 10, [], 7}
  'svmh:badControl',       {y, s, 60, 10, 1, NaN}
  'svmh:badControl',       {y, s, Inf, 10, 1, 7}
  'svmh:badControl',       {y, s, 2^31, 10, 1, 7}
  'svmh:badControl',       {y, s, 60, 10, 1, 1i}
  'svmh:badThin',          {y, s, 60, 10, 0, 7}
  'svmh:burnExceedsIter',  {y, s, 60, 61, 1, 7}
  'svmh:negativeBurn',     {y, s, 10, -5, 1, 7}
  'svmh:badSetting',       {y, bad_s, 60, 10, 1, 7}
  'svmh:nonFiniteSeries',  {[y; NaN], s, 60, 10, 1, 7}
  'svmh:outOfMemory',      {y, s, 2^31 - 1, 0, 1, 7}
  'svmh:indexError',       {zeros(0, 1), s, 0, 0, 1, 7}
};
for i = 1:rows(cases)
  [id, args] = cases{i, :};
  caught = false;
  try
    [p, h] = svmh(args{:});
  catch err
    caught = true;
    assert(err.identifier, id, sprintf('case %d', i));
  end
  assert(caught, sprintf('case %d (%s) raised no error', i, id));
  again = svmh(y, s, 60, 10, 1, 7);
  assert(typecast(again(:), 'uint64'), typecast(reference(:), 'uint64'));
end
caught = false;
try
  [a, b, c] = svmh(y, s, 60, 10, 1, 7);
catch err
  caught = strcmp(err.identifier, 'svmh:nargout');
end
assert(caught, 'three outputs were not refused');
printf('octave_refusals: passed\n');
end
