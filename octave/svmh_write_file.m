function svmh_write_file(caller, file, bytes)
% SVMH_WRITE_FILE  Writes the whole of a file as the tool writes its outputs.
%
%   svmh_write_file('svmh_vol_table', 'vol.csv', text)
%
%   Through the library (svmh_library('write_file', ...)): to a temporary
%   beside the file, flushed to the disk and renamed onto the name once
%   complete, so that a full disk or a size limit leaves whatever the name
%   held before; a device or FIFO is written in place, a symlink's target is
%   replaced and an earlier file's mode kept. A failure raises
%   svmh:cannotWrite naming the caller, the file and the reason.
try
  svmh_library('write_file', file, bytes);
catch err
  error(err.identifier, '%s: %s', caller, svmh_library_message(err.message));
end
end
