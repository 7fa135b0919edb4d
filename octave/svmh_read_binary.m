function X = svmh_read_binary(file)
% SVMH_READ_BINARY  The matrix of draws in a binary file of the svmh tool.
%
%   X = svmh_read_binary('h.bin')     (svmh --format binary --paths-out h.bin)
%
%   X is rows x cols, one row a stored draw (a path, or phi, mu, sigma ...),
%   as in the CSV file of the same draws without its header line. The file,
%   little-endian: the 8 characters of its layout, the row and the column
%   count as unsigned 64-bit integers, then the doubles: SVMHBIN2 (what the
%   tool writes) row after row; SVMHBIN1 (of earlier versions) column after
%   column. A file that cannot be opened raises svmh:cannotRead; one that is
%   not of either layout, or is shorter or longer than its counts say,
%   svmh:badFile.
%
%   See also SVMH_FIT.

if ~ischar(file) || rows(file) ~= 1
  error('svmh:badArgument', 'svmh_read_binary: file must be a file name (a row of characters)');
end
shown = svmh_library('printable_text', file);
[f, message] = fopen(file, 'r', 'ieee-le');
if f < 0
  error('svmh:cannotRead', 'svmh_read_binary: cannot read %s: %s', shown, message);
end
closing = onCleanup(@() fclose(f));
layout = fread(f, [1 8], '*char');
counts = fread(f, 2, '*uint64');
if numel(layout) < 8 || ~any(strcmp(layout, {'SVMHBIN1', 'SVMHBIN2'})) || numel(counts) < 2
  error('svmh:badFile', 'svmh_read_binary: %s is not a binary file of draws (it begins with neither SVMHBIN1 nor SVMHBIN2)', shown);
end
fseek(f, 0, 'eof');
bytes = ftell(f);
n = double(counts(1)) * double(counts(2));
if bytes ~= 24 + 8 * n
  error('svmh:badFile', 'svmh_read_binary: %s holds %d bytes, but %d x %d doubles after the header are %.17g', ...
        shown, bytes, counts(1), counts(2), 24 + 8 * n);
end
fseek(f, 24, 'bof');
r = double(counts(1));
c = double(counts(2));
if strcmp(layout, 'SVMHBIN2')
  X = fread(f, [c r], 'double')';
else
  X = fread(f, [r c], 'double');
end
X = reshape(X, r, c);  % 0 x c and r x 0 keep their shape
end
