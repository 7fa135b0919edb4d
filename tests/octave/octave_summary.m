function octave_summary(fixtures, svmh_binary, y_file)
% svmh_ess, svmh_diagnostics and svmh_summary are the library's: the published
% estimator's values on the fixtures (tests/fixtures/chain_diagnostics), and the
% tool's summary rows, table and warnings to the digit for one chain and for
% several of an odd length.

% The fixtures: each statistic to 1e-9 relative, NaN where there is none.
expected = strsplit(strtrim(fileread(fullfile(fixtures, 'expected.csv'))), "\n");
assert(numel(expected) >= 17);
for line = expected(2:end)
  f = strsplit(line{1}, ',');
  name = f{1};
  want = str2double(f(2:end));  % rhat ess_bulk ess_tail ess_mean mcse_mean ...
  chains = dlmread(fullfile(fixtures, [name '.csv']), ',', 1, 0);
  [rhat, ess_bulk, ess_tail] = svmh_diagnostics(chains);
  got = [rhat, ess_bulk, ess_tail, svmh_ess(chains)];
  for k = 1:4
    if isnan(want(k))
      assert(isnan(got(k)), sprintf('%s: statistic %d is %.17g, expected none', name, k, got(k)));
    else
      assert(abs(got(k) - want(k)) <= 1e-9 * abs(want(k)), ...
             sprintf('%s: statistic %d is %.17g, expected %.17g', name, k, got(k), want(k)));
    end
  end
  if columns(chains) == 1  % a vector is one chain, a row as a column
    assert(svmh_ess(chains'), svmh_ess(chains));
  end
end
assert_error_id(@() svmh_diagnostics({1, 2}), 'svmh:badArgument');
assert_error_id(@() svmh_ess('abc'), 'svmh:badArgument');

% The summary against the tool's, for one chain and for three of 1201 draws.
y = load(y_file)(1:401);  % odd T: the middle time is the library's
s = svmh_settings(y);
dir = tempname();
mkdir(dir);
cleanup = onCleanup(@() confirm_recursive_rmdir(false) || rmdir(dir, 's'));
fid = fopen(fullfile(dir, 'y.txt'), 'w');
fprintf(fid, '%.17g\n', y);
fclose(fid);
settings = sprintf('%.17g,', s);
for M = [1 3]
  [status, out] = system(sprintf(['"%s" --quiet --settings %s --iter 1201 --burn 0 --thin 1 ' ...
                                  '--seed 5 --chains %d --summary --params-out "%s" "%s"'], ...
                                 svmh_binary, settings(1:end - 1), M, fullfile(dir, 'p.csv'), ...
                                 fullfile(dir, 'y.txt')));
  assert(status == 0, '%s', out);
  p = cell(1, M);
  h = cell(1, M);
  for c = 1:M
    [p{c}, h{c}] = svmh(y, s, 1201, 0, 1, 4 + c);
  end
  lastwarn('');
  printed = evalc('rows = svmh_summary(p, h);');
  lines = strsplit(out, "\n");
  lines = lines(~cellfun(@isempty, lines));
  warned = strncmp(lines, 'warning: ', 9);
  % The table, byte for byte: the tool's lines without its warnings, then ours.
  table = strjoin(lines(~warned), "\n");
  assert(strncmp(printed, [table "\n"], numel(table) + 1), sprintf('printed:\n%s\ntool:\n%s', printed, table));
  % Each row's fields as the tool prints them.
  tool_rows = lines(~warned)(2:end);
  assert(numel(rows), numel(tool_rows));
  for i = 1:numel(rows)
    r = rows(i);
    mine = sprintf('%-12s %10.4g %10.4g %10.4g %10.4g %10.4g %8.0f %10.2g', r.name, r.mean, r.sd, ...
                   r.q05, r.q50, r.q95, r.ess, r.mcse);
    if M > 1
      mine = [mine sprintf(' %8.4f %8.0f %8.0f', r.rhat, r.ess_bulk, r.ess_tail)];
    else
      assert(isnan([r.rhat r.ess_bulk r.ess_tail]));
    end
    assert(mine, tool_rows{i});
  end
  % The warnings in the tool's words, after the function's name.
  for w = lines(warned)
    text = w{1}(10:end);
    assert(! isempty(strfind(printed, ['svmh_summary: ' text])), sprintf('no warning "%s" in:\n%s', text, printed));
  end
end
end
