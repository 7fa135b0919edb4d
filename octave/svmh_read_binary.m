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
%   not of either layout, is shorter or longer than its counts say, claims
%   counts no file of draws has, or would not fit the memory left,
%   svmh:badFile, before anything is allocated.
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
first = fread(f, [1 24], '*uint8');
fseek(f, 0, 'eof');
bytes = ftell(f);
try
  h = svmh_library('binary_header', first, bytes, file);
catch err
  error(err.identifier, 'svmh_read_binary: %s', svmh_library_message(err.message));
end
fseek(f, 24, 'bof');
r = h.rows;
c = h.cols;
if h.row_major
  X = fread(f, [c r], 'double')';
else
  X = fread(f, [r c], 'double');
end
X = reshape(X, r, c);  % 0 x c and r x 0 keep their shape
end
