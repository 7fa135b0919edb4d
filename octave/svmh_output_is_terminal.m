function yes = svmh_output_is_terminal()
% SVMH_OUTPUT_IS_TERMINAL  Whether standard output is a terminal.
%
%   On Linux, when its descriptor names a tty; where that cannot be told, not.
%   A count of things done is redrawn on one line there, and written a line
%   each elsewhere (a log file, a pipe).
[target, status] = readlink('/proc/self/fd/1');
yes = status == 0 && (strncmp(target, '/dev/pts/', 9) || strncmp(target, '/dev/tty', 8));
end
