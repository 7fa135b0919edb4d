function octave_read_binary(fixtures)
% svmh_read_binary: both layouts give the same matrix, bit for bit, and files
% of neither layout, or of the wrong size, are refused.
expected = [-1.5, 2.25; 0.1, -0; 4.9406564584124654e-324, -Inf];
bits = @(x) typecast(x(:), 'uint64');
for name = {'draws_v1.bin', 'draws_v2.bin'}
  x = svmh_read_binary(fullfile(fixtures, name{1}));
  assert(size(x), [3 2]);
  assert(bits(x), bits(expected));
end
% The lines of the tool's help for SVMHBIN2, as they are.
name = fullfile(fixtures, 'draws_v2.bin');
f = fopen(name, 'r', 'ieee-le'); fread(f, 8, '*char');
d = fread(f, 2, 'uint64'); X = fread(f, [d(2) d(1)], 'double')'; fclose(f);
assert(bits(X), bits(expected));

dir = tempname();
mkdir(dir);
cleanup = onCleanup(@() confirm_recursive_rmdir(false) || rmdir(dir, 's'));
f = fopen(fullfile(fixtures, 'draws_v2.bin'), 'r');
bytes = fread(f, Inf, '*uint8');
fclose(f);
cases = {'short.bin', bytes(1:end - 8); 'long.bin', [bytes; uint8(0)];
         'other.bin', [uint8('SVMHBIN9')'; bytes(9:end)]; 'empty.bin', uint8([])};
for k = 1:rows(cases)
  name = fullfile(dir, cases{k, 1});
  f = fopen(name, 'w');
  fwrite(f, cases{k, 2}, 'uint8');
  fclose(f);
  assert_error_id(@() svmh_read_binary(name), 'svmh:badFile');
end
% No draws at all keeps the columns.
f = fopen(fullfile(dir, 'none.bin'), 'w', 'ieee-le');
fwrite(f, 'SVMHBIN2', 'char');
fwrite(f, [0 5], 'uint64');
fclose(f);
assert(size(svmh_read_binary(fullfile(dir, 'none.bin'))), [0 5]);
assert_error_id(@() svmh_read_binary(fullfile(dir, 'missing.bin')), 'svmh:cannotRead');
end
