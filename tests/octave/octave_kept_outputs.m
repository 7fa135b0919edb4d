function octave_kept_outputs(svmh_binary, series_file)
% What svmh_fit keeps of its draws: thinned paths, h_T alone, h0 and the t
% errors' scales, each the full run's rows and the tool's files to the bit,
% none of them moving a draw; the forecast from every draw's h_T.
r = load(series_file);
r = r(1:150);
runs = {'iter', 460, 'burn', 100, 'thin', 3, 'chains', 2, 'tails', 't', 'quiet', true};
full = svmh_fit(r, runs{:});  % 120 draws a chain
n = 120;
cases = {{'thin_paths', 1}, {'thin_paths', 4}, {'thin_paths', 121}, {'paths', 'last'}, ...
         {'thin_paths', 5, 'keep', 'h0,scales'}, {'paths', 'last', 'keep', {'h0'}}};
for i = 1:numel(cases)
  options = cases{i};
  kept = svmh_fit(r, runs{:}, options{:});
  rows = 1:kept.thin_paths:n;
  both = [rows, n + rows];
  assert(isequal(kept.param_draws, full.param_draws));
  assert(isequal(kept.last_h, full.path_draws(:, end)));
  if strcmp(kept.paths, 'last')
    assert(isequal(kept.path_draws, full.path_draws(:, end)));
  else
    assert(isequal(kept.path_draws, full.path_draws(both, :)));
  end
  assert(isequal(kept.path_chain, full.chain(both)));
  if ~isempty(kept.h0)
    assert(isequal(kept.h0, full.path_draws(:, 1)));
  end
  assert(isequal(svmh_predict(kept, 4).h, svmh_predict(full, 4).h));
end
% The tool's files of the same fit: the scales and h0 beside the paths,
% each chain's own, equal to the record's.
dir = tempname();
mkdir(dir);
confirm_recursive_rmdir(false);
cleanup = onCleanup(@() rmdir(dir, 's'));
file = fullfile(dir, 'r.txt');
dlmwrite(file, r, 'precision', '%.17g');
paths = fullfile(dir, 'h.csv');
command = sprintf(['"%s" --returns --tails t --iter 460 --burn 100 --thin 3 --chains 2 ' ...
                   '--thin-paths 5 --keep h0,scales --quiet --params-out "%s" --paths-out "%s" "%s"'], ...
                  svmh_binary, fullfile(dir, 'p.csv'), paths, file);
[status, out] = system(command);
assert(status, 0, out);
kept = svmh_fit(r, runs{:}, 'thin_paths', 5, 'keep', 'h0,scales');
for c = 1:2
  scales = dlmread(fullfile(dir, sprintf('h.scales.chain%d.csv', c)), ',', 1, 0);
  h0 = dlmread(fullfile(dir, sprintf('h.h0.chain%d.csv', c)), ',', 1, 0);
  assert(isequal(scales, kept.scales(kept.path_chain == c, :)));
  assert(isequal(h0, kept.h0(kept.chain == c)));
end
rows = svmh_summary(kept, 'quiet', true);
assert(any(strcmp({rows.name}, 'vol(1)')));
last = svmh_fit(r, runs{:}, 'paths', 'last');
assert(~any(strncmp({svmh_summary(last, 'quiet', true).name}, 'vol(', 4)));
assert_error_id(@() svmh_vol_table(last), 'svmh:badArgument');
end
