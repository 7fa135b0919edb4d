function octave_fit_refusals(cases_path, series_path)
% Octave's side of the refusals every front end makes alike: each case of
% tests/fixtures/fit_refusals/cases.txt raises its identifier with
% svmh_fit's message. The tool (fit_refusals_test.cpp) and Python
% (test_fit_refusals.py) run the same cases.
text = fileread(cases_path);
lines = strsplit(text, "\n");
lines = lines(~strncmp(lines, '#', 1));
y = load(series_path);
y = y(1:60);
cases = 0;
i = 1;
while i <= numel(lines)
  if isempty(lines{i})
    i = i + 1;
    continue;
  end
  c = lines(i:min(i + 4, numel(lines)));
  assert(numel(c) == 5 && all(~cellfun(@isempty, c)), 'a case of cases.txt is not five lines');
  args = {'input', 'y', 'iter', 300, 'burn', 100, 'quiet', true};
  for w = strsplit(c{1}, ' ')
    kv = strsplit(w{1}, '=');
    args(end + 1:end + 2) = {kv{1}, value_of(kv{2})};
  end
  try
    svmh_fit(y, args{:});
    error('case %s: not refused', c{1});
  catch err
    assert(strcmp(err.identifier, c{2}), 'case %s: identifier %s, not %s', c{1}, err.identifier, c{2});
    assert(strcmp(err.message, ['svmh_fit: ' c{5}]), 'case %s: message "%s"', c{1}, err.message);
  end
  cases = cases + 1;
  i = i + 5;
end
assert(cases >= 10, 'only %d cases', cases);
printf('%d refusals as the other front ends make them\n', cases);
end

% A number, a word, or true for a flag, as a user passes them.
function v = value_of(text)
if strcmp(text, 'true')
  v = true;
elseif strcmp(text, 'nan')
  v = NaN;
else
  v = str2double(text);
  if isnan(v)
    v = text;
  end
end
end
