function yes = svmh_parallel_available()
% SVMH_PARALLEL_AVAILABLE  Whether worker processes can be started.
%
%   Under Octave with its parallel package (Debian: octave-parallel), which
%   is loaded here; elsewhere, or without it, false, and the svmh functions
%   run their jobs one after another. See SVMH_ON_WORKERS.
yes = false;
if exist('OCTAVE_VERSION', 'builtin')
  try
    pkg('load', 'parallel');
    yes = exist('pararrayfun') > 0;
  catch
    yes = false;
  end
end
end
