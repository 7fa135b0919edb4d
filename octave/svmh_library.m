% SVMH_LIBRARY  The library's operations for the svmh functions (a module).
%
%   svmh_library('write_file', file, bytes)
%       Writes the bytes (uint8 or char) as the whole of the file, as the
%       tool writes its outputs: to a temporary beside it, flushed and renamed
%       onto the name once complete (a device or FIFO written in place, a
%       symlink's target replaced, an earlier file's mode kept). A failure
%       raises svmh:cannotWrite naming the file and the reason, and leaves
%       whatever the name held before. See SVMH_WRITE_FILE.
%   tf = svmh_library('names_a_folder', file)
%       Whether the name is a folder, or can only be one ('out/', '.', '..').
%   times = svmh_library('frozen_points', path_draws)
%       The times t (1-based) whose h_t is the same in every row, with two
%       rows or more.
%   text = svmh_library('frozen_points_warning', times, T, dates)
%       The warning for those points, the tool's text with the Octave
%       functions' remedies; dates is {} (times are named as t = ...) or one
%       text for each of the T points.
%   text = svmh_library('printable_text', text)
%       Control characters as the tool shows them: \n, \r, \t, \0, \x1b.
%
%   The first input names the operation. A wrong call raises
%   svmh:badArgument. build_svmh builds it beside svmh and svmh_block.
