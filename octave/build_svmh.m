function build_svmh(outdir)
% BUILD_SVMH  Builds the svmh module from source for the running host.
%
%   build_svmh()        builds into the folder of this file
%   build_svmh(outdir)  builds into outdir (made if missing), with the help
%                       file and the user functions beside the module
%
%   Builds the three modules: svmh and svmh_block (the block kernel) from the
%   one gateway source, and svmh_library, the library's operations that the
%   user functions call (writing files, the frozen points' warning). Under
%   GNU Octave with mkoctfile --mex (svmh.mex, ...); under MATLAB with mex
%   (svmh.mexa64 on Linux). Needs a C++17 compiler and
%   the Armadillo and Boost headers (Debian: libarmadillo-dev, libboost-dev).
%   Add the output folder to the path and call svmh; help svmh documents it.

here = fileparts(mfilename('fullpath'));
top = fileparts(here);
if nargin < 1
  outdir = here;
end
if ~(ischar(outdir) && size(outdir, 1) == 1 && ~isempty(outdir))
  error('svmh:badArgument', 'build_svmh: ''outdir'' must be a folder''s name');
end
% The compiler is run through a shell, so no path of the user's may reach its
% command line: the sources' folder must have a plain name, and the modules
% are built in a temporary folder of a plain name, then copied into outdir.
if ~is_plain_path(top)
  error('svmh:build', ['build_svmh: the sources'' folder %s holds characters that the ' ...
        'compiler''s command line would read as shell syntax; move it to a folder whose ' ...
        'name has letters, digits and . _ - + , @ %% = : / only (no space)'], top);
end
[work, cleanup] = svmh_temporary_folder('build_svmh', 'svmh:build');
if ~exist(outdir, 'dir')
  mkdir(outdir);
end

% Header-only Armadillo with its checked element access and error lines, and
% Boost's argument asserts off so that an improper law cannot abort the host.
defines = {'-DARMA_DONT_USE_WRAPPER', '-DARMA_DONT_USE_BLAS', '-DARMA_DONT_USE_LAPACK', ...
           '-DARMA_PRINT_EXCEPTIONS', '-DBOOST_DISABLE_ASSERTS'};
includes = {['-I' fullfile(top, 'sampler', 'include')], ['-I' fullfile(top, 'sampler')], ...
            ['-I' fullfile(top, 'analysis', 'include')], ['-I' fullfile(top, 'mex')]};
% Every operation rounds by itself, so the chain does not depend on the compiler.
cxxflags = '-std=c++17 -O2 -ffp-contract=off -fno-fast-math';

% Each module: its name, the lists of its sources, its own definitions (which
% only its entry, mex/module_entry.cpp, reads).
sampler = {'sampler/sources.txt', 'mex/module_sources.txt'};
library = {'sampler/sources.txt', 'analysis/sources.txt', 'mex/library_sources.txt'};
modules = {'svmh', sampler, {}
           'svmh_block', sampler, {'-DSVMH_BLOCK_KERNEL'}
           'svmh_library', library, {}};
sources = cell(size(modules, 1), 1);
for i = 1:size(modules, 1)
  for list = modules{i, 2}
    sources{i} = [sources{i}, module_sources(top, list{1})];
  end
end
if exist('OCTAVE_VERSION', 'builtin')
  build_octave_modules(work, modules(:, 1), sources, modules(:, 3), defines, includes, cxxflags);
else
  for i = 1:size(modules, 1)
    build_matlab_module(work, modules{i, 1}, [defines modules{i, 3}], includes, cxxflags, sources{i});
  end
end
built = dir(fullfile(work, 'svmh*.mex*'));
for i = 1:numel(built)
  copy_file(fullfile(work, built(i).name), fullfile(outdir, built(i).name));
end
if ~strcmp(real_path(outdir), real_path(here))
  user_files = dir(fullfile(here, 'svmh*.m'));
  for i = 1:numel(user_files)
    copy_file(fullfile(here, user_files(i).name), fullfile(outdir, user_files(i).name));
  end
end
end

% Letters, digits, non-ASCII letters and . _ - + , @ % = : / only: none is
% shell syntax in the compiler's command line, which quotes nothing (a
% space splits a name there).
function yes = is_plain_path(p)
yes = ~isempty(regexp(p, '^([A-Za-z0-9._+,@%=:/-]|[^\x00-\x7f])+$', 'once')) && p(1) ~= '-';
end

% A byte-for-byte copy with the host's own file functions, which no shell sees.
function copy_file(from, to)
[in, message] = fopen(from, 'r');
if in < 0
  error('svmh:build', 'build_svmh: cannot read %s: %s', from, message);
end
bytes = fread(in, Inf, '*uint8');
fclose(in);
[out, message] = fopen(to, 'w');
if out < 0
  error('svmh:build', 'build_svmh: cannot write %s: %s', to, message);
end
count = fwrite(out, bytes, 'uint8');
if fclose(out) ~= 0 || count ~= numel(bytes)
  error('svmh:build', 'build_svmh: cannot write %s', to);
end
end

% Octave: every source compiled once (the entry once for each module's own
% definitions), several at a time, then each module linked from its objects.
function build_octave_modules(work, names, sources, own_defines, defines, includes, cxxflags)
old = getenv('CXXFLAGS');
setenv('CXXFLAGS', [mkoctfile('-p', 'CXXFLAGS') ' ' cxxflags]);
cleanup = onCleanup(@() setenv('CXXFLAGS', old));
jobs = struct('source', {}, 'object', {}, 'flags', {});
objects = cell(size(names));
for i = 1:numel(names)
  for j = 1:numel(sources{i})
    flags = defines;
    if ~isempty(regexp(sources{i}{j}, 'module_entry\.cpp$', 'once'))
      flags = [flags own_defines{i}];
    end
    known = find(strcmp({jobs.source}, sources{i}{j}) & ...
                 cellfun(@(f) isequal(f, flags), {jobs.flags}), 1);
    if isempty(known)
      jobs(end + 1) = struct('source', sources{i}{j}, ...
                             'object', fullfile(work, sprintf('object%03d.o', numel(jobs) + 1)), ...
                             'flags', {flags});
      known = numel(jobs);
    end
    objects{i}{end + 1} = jobs(known).object;
  end
end
compile_objects(jobs, includes);
for i = 1:numel(names)
  [out, status] = mkoctfile('--mex', '-o', fullfile(work, [names{i} '.mex']), objects{i}{:});
  if status ~= 0
    error('svmh:build', 'build_svmh: linking %s failed:\n%s', names{i}, out);
  end
end
end

% The objects, as many at a time as there are processors, each by mkoctfile -c.
% Every path on these command lines is plain (checked above), so the shell
% that starts each one reads nothing in them.
function compile_objects(jobs, includes)
program = fullfile(__octave_config_info__('bindir'), 'mkoctfile');
if ~is_plain_path(program)
  for k = 1:numel(jobs)  % one at a time through mkoctfile's own quoting
    [out, status] = mkoctfile('-c', jobs(k).source, '-o', jobs(k).object, jobs(k).flags{:}, includes{:});
    if status ~= 0
      error('svmh:build', 'build_svmh: compiling %s failed:\n%s', jobs(k).source, out);
    end
  end
  return;
end
running = zeros(0, 2);  % the shell's process id and the job, oldest first
failed = {};
next = 1;
while next <= numel(jobs) || ~isempty(running)
  while next <= numel(jobs) && rows(running) < max(1, nproc())
    args = [{'-c', jobs(next).source, '-o', jobs(next).object}, jobs(next).flags, includes];
    command = ['"' program '"' sprintf(' "%s"', args{:})];
    running(end + 1, :) = [system(command, false, 'async'), next];
    next = next + 1;
  end
  [~, status] = waitpid(running(1, 1));
  if ~WIFEXITED(status) || WEXITSTATUS(status) ~= 0
    failed{end + 1} = jobs(running(1, 2)).source;
  end
  running(1, :) = [];
end
if ~isempty(failed)
  error('svmh:build', 'build_svmh: compiling %s failed (the compiler''s messages are above)', ...
        strjoin(failed, ', '));
end
end

% MATLAB's mex, a module at a time; it supplies the API-version export itself.
function build_matlab_module(outdir, name, defines, includes, cxxflags, sources)
mex('-R2017b', ['CXXFLAGS=$CXXFLAGS ' cxxflags], '-DSVMH_HOST_PROVIDES_API_VERSION', ...
    defines{:}, includes{:}, '-outdir', outdir, '-output', name, sources{:});
end

function sources = module_sources(top, list)
% One of the lists of sources, which the CMake build reads too.
text = fileread(fullfile(top, list));
lines = strtrim(strsplit(text, sprintf('\n')));
lines = lines(~cellfun(@isempty, lines) & ~strncmp(lines, '#', 1));
sources = cellfun(@(f) fullfile(top, f), lines, 'UniformOutput', false);
end

function p = real_path(p)
if exist('OCTAVE_VERSION', 'builtin')
  p = canonicalize_file_name(p);
else
  p = char(java.io.File(p).getCanonicalPath());
end
end
