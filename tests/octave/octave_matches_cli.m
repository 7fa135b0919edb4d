function octave_matches_cli(svmh_binary, series_file)
% The module in Octave gives the same bits as the svmh tool for the same call,
% with one output or two.
y = load(series_file);
y = y(1:300);
s = [1 20 1.5 0 100 2.5 0.025 0.95 0 0.05];
[p, h] = svmh(y, s, 1200, 200, 4, 2024);
assert(size(p), [250 3]);
assert(size(h), [250 300]);
p1 = svmh(y, s, 1200, 200, 4, 2024);
assert(bits(p1), bits(p));

dir = tempname();
mkdir(dir);
cleanup = onCleanup(@() confirm_recursive_rmdir(false) || rmdir(dir, 's'));
fid = fopen(fullfile(dir, 'y.txt'), 'w');
fprintf(fid, '%.17g\n', y);
fclose(fid);
settings = sprintf('%.17g,', s);
command = sprintf('"%s" --quiet --settings %s --iter 1200 --burn 200 --thin 4 --seed 2024 --params-out "%s" --paths-out "%s" "%s"', ...
                  svmh_binary, settings(1:end-1), fullfile(dir, 'p.csv'), fullfile(dir, 'h.csv'), ...
                  fullfile(dir, 'y.txt'));
[status, out] = system(command);
assert(status, 0, out);
assert(bits(dlmread(fullfile(dir, 'p.csv'), ',', 1, 0)), bits(p));
assert(bits(dlmread(fullfile(dir, 'h.csv'), ',', 1, 0)), bits(h));

% The binary layout, read as the tool's help says.
[status, out] = system([command ' --format binary']);
assert(status, 0, out);
f = fopen(fullfile(dir, 'h.csv'), 'r', 'ieee-le');
magic = fread(f, 8, '*char')';
d = fread(f, 2, 'uint64');
H = fread(f, [d(1) d(2)], 'double');
fclose(f);
assert(magic, 'SVMHBIN1');
assert(bits(H), bits(h));
printf('octave_matches_cli: passed\n');
end

function b = bits(x)
b = typecast(x(:), 'uint64');
end
