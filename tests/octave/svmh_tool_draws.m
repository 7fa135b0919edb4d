function [p, h, h_binary] = svmh_tool_draws(svmh_binary, y, s, controls, extra)
% The draws of the svmh tool, run in a process of its own, for the series y,
% the settings s and controls = [n_iter n_burn n_thin seed]: the parameters
% and the paths from CSV, and the paths again from the binary format, read by
% svmh_read_binary. `extra` holds further options (e.g. '--kernel block').
dir = tempname();
mkdir(dir);
cleanup = onCleanup(@() confirm_recursive_rmdir(false) || rmdir(dir, 's'));
fid = fopen(fullfile(dir, 'y.txt'), 'w');
fprintf(fid, '%.17g\n', y);
fclose(fid);
settings = sprintf('%.17g,', s);
command = sprintf(['"%s" --quiet --settings %s --iter %d --burn %d --thin %d --seed %d ' ...
                   '--params-out "%s" --paths-out "%s" "%s"'], svmh_binary, settings(1:end-1), ...
                  controls, fullfile(dir, 'p.csv'), fullfile(dir, 'h.csv'), fullfile(dir, 'y.txt'));
if nargin > 4
  command = [command ' ' extra];
end
[status, out] = system(command);
assert(status == 0, '%s', out);
p = dlmread(fullfile(dir, 'p.csv'), ',', 1, 0);
h = dlmread(fullfile(dir, 'h.csv'), ',', 1, 0);
if nargout > 2
  [status, out] = system([command ' --format binary']);
  assert(status == 0, '%s', out);
  f = fopen(fullfile(dir, 'h.csv'), 'r');
  assert(fread(f, [1 8], '*char'), 'SVMHBIN2');
  fclose(f);
  h_binary = svmh_read_binary(fullfile(dir, 'h.csv'));
end
end
