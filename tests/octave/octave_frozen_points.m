function octave_frozen_points(prices_file, svmh_binary)
% svmh_summary names the points that never moved once for all chains, in the
% library's words (the tool's, with the Octave remedies), with a fit's dates
% as dates: datenum values as yyyy-mm-dd, decimal years as the volatility
% table writes them.
remedy = ['): their proposals overshoot. A start far from the data does this: give svmh_settings ' ...
          'the series (svmh_settings(y, ...)), or start nearer the data. With the single kernel an ' ...
          'observation far from its neighbours'' level (a crash day) stays frozen whatever the start: ' ...
          'the block kernel (svmh_block, or svmh_fit(..., ''kernel'', ''block'')) moves it'];
% Three chains of 4 draws over 12 points: t = 2 frozen in chain 1, t = 2 and
% 9 in chain 2, none in chain 3.
h = reshape(1:144, 12, 12)' / 7;
h(1:4, 2) = 0.5;
h(5:8, [2 9]) = -1;
fit = struct('param_draws', repmat([0.9 0 0.2], 12, 1), 'path_draws', h, ...
             'chain', repelem((1:3)', 4), 'dates', []);
cases = {
  % dates, the points as named
  [], 't = 2, 9'
  datenum(2003, 1, 1:12), 'on 2003-01-02, 2003-01-09'
  1998 + (1:12) / 252, 'on 1998.007937, 1998.035714'
  2000 + (1:12), 'on 2002, 2009'  % yearly data
};
for i = 1:rows(cases)
  fit.dates = cases{i, 1};
  said = evalc('svmh_summary(fit, ''quiet'', true);');
  expected = ['svmh_summary: 2 of 12 points of the path never moved in the stored draws (' cases{i, 2} remedy];
  [message, id] = lastwarn();
  assert(id, 'svmh:frozenPoints');
  assert(message, expected);
  assert(numel(strfind(said, 'never moved')) == 1, 'case %d: not one warning:\n%s', i, said);
end
% More than ten points: the first ten, then "...".
fit.path_draws(:, 1:12) = 0;
fit.dates = [];
svmh_summary(fit, 'quiet', true);
assert(strncmp(lastwarn(), 'svmh_summary: 12 of 12 points', 29), lastwarn());
assert(! isempty(strfind(lastwarn(), '(t = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ...)')), lastwarn());
% The chains given as matrices: times.
svmh_summary(fit.param_draws, h, 'chain', fit.chain, 'quiet', true);
assert(! isempty(strfind(lastwarn(), '(t = 2, 9)')), lastwarn());

% A crash day on the DAX returns: the tool and a fit of two chains find the
% same frozen points and say so in the same words, once.
data = dlmread(prices_file, ',', 1, 0);
r = 100 * diff(log(data(:, 2)));
r(900) = -20;
series = [tempname() '.txt'];
out = [tempname() '.csv'];
cleanup = onCleanup(@() delete_files({series, out, [out '.h']}));
fid = fopen(series, 'w');
fprintf(fid, '%.17g\n', r);
fclose(fid);
[status, said] = system(sprintf(['"%s" --quiet --returns --chains 2 --iter 1500 --burn 500 --thin 5 ' ...
                                 '--params-out "%s" --paths-out "%s.h" "%s" 2>&1'], svmh_binary, out, out, series));
assert(status == 0, '%s', said);
tool = regexp(said, 'svmh: warning: (\d+ of \d+ points [^:]*):', 'tokens', 'once');
assert(! isempty(tool), said);
fit = svmh_fit(r, 'chains', 2, 'iter', 1500, 'burn', 500, 'thin', 5, 'quiet', true);
said = evalc('svmh_summary(fit, ''quiet'', true);');
assert(numel(strfind(said, 'never moved')) == 1, 'not one warning:\n%s', said);
ours = regexp(lastwarn(), '^svmh_summary: (\d+ of \d+ points [^:]*):', 'tokens', 'once');
assert(ours{1}, tool{1});
assert(! isempty(regexp(ours{1}, '[( ]900[,)]', 'once')), ours{1});
printf('octave_frozen_points: passed\n');
end

function delete_files(files)
for f = files
  if exist(f{1}, 'file')
    delete(f{1});
  end
end
end
