function [folder, cleanup] = svmh_temporary_folder(caller, id)
% SVMH_TEMPORARY_FOLDER  A new empty folder whose path holds only plain characters.
%
%   [folder, cleanup] = svmh_temporary_folder('svmh_plot', 'svmh:plotFailed')
%
%   Under the temporary folder (or /tmp, when its path holds other
%   characters), with letters, digits and / . _ - only in its path, so that
%   the path can be handed to a program that reads it inside quotes or on a
%   shell's command line (the plotting backend, the compiler). The folder and
%   all it holds are removed when cleanup goes out of scope. A folder that
%   cannot be made raises the error `id` naming the caller.
plain = @(p) all(ismember(p, ['A':'Z' 'a':'z' '0':'9' '/._-']));
base = tempdir();
if ~plain(base) && exist('/tmp', 'dir')
  base = '/tmp';
end
folder = tempname(base);
if ~plain(folder) || ~mkdir(folder)
  error(id, '%s: no temporary folder of a plain name can be made (under %s)', caller, base);
end
cleanup = onCleanup(@() remove_folder(folder));
end

function remove_folder(folder)
if exist('OCTAVE_VERSION', 'builtin')
  old = confirm_recursive_rmdir(false);
  restore = onCleanup(@() confirm_recursive_rmdir(old));
end
[~] = rmdir(folder, 's');
end
