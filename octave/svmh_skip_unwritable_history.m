function svmh_skip_unwritable_history()
% SVMH_SKIP_UNWRITABLE_HISTORY  No failed write of the command history at exit.
%
%   svmh_skip_unwritable_history()
%
%   Octave 7 writes its command history on leaving to history_file(), by
%   default ~/.local/share/octave/history, and does not make that file's
%   folder: on a machine where it is missing (a fresh account, a batch job)
%   the write fails and Octave ends every session, --eval and scripts alike,
%   with "error: ignoring const execution_exception& while preparing to
%   exit" on stderr, though all went well. Where the folder is missing or
%   cannot be written, the history could not be saved anyway, so saving it is
%   turned off and the session ends quietly; anywhere else nothing changes.
%   Nothing under MATLAB.
if ~exist('OCTAVE_VERSION', 'builtin') || ~history_save()
  return;
end
folder = fileparts(history_file());
if isempty(folder)
  return;
end
[found, attributes] = fileattrib(folder);
if ~found || ~attributes.directory || ~attributes.UserWrite
  history_save(false);
end
end
