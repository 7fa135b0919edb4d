function octave_build_route(project_dir, reference_module_dir, series_file, route)
% build_svmh, the route for building inside the host, makes modules that
% load and give the bits of the CMake-built ones, and the library module the
% user functions write through. route 'folder' builds into
% a temporary folder; route 'default' builds a copy of the sources into the
% copy's own octave/ folder, as build_svmh() does for a user.
y = load(series_file);
y = y(1:200);
addpath(reference_module_dir);
s = svmh_settings();  % the settings table's defaults
[p_ref, h_ref] = svmh(y, s, 600, 100, 5, 7);
[pb_ref, hb_ref] = svmh_block(y, s, 300, 100, 5, 7);
warning_ref = svmh_library('frozen_points_warning', [2 5], 6, {'a', 'b', 'c', 'd', 'e', 'f'});
rmpath(reference_module_dir);
clear svmh svmh_block svmh_library svmh_settings;

work = tempname();
mkdir(work);
cleanup = onCleanup(@() remove_folder(work));
switch route
  case 'folder'
    % A folder whose name is shell syntax: it never reaches the compiler's
    % shell. The sources are a copy in a folder of a plain name, as the
    % checkout's own may have any name (a space in it, which build_svmh
    % refuses for its sources, below).
    sources = fullfile(work, 'src');
    copy_sources(project_dir, sources);
    addpath(fullfile(sources, 'octave'));
    mark = fullfile(work, 'MARK');
    out = fullfile(work, sprintf('module $(touch %s) `touch %s` "q''; touch %s', mark, mark, mark));
    build_svmh(out);
    rmpath(fullfile(sources, 'octave'));
    assert(exist(mark, 'file') == 0, 'a name was run as a command');
    % A source folder whose name the compiler's shell would split is refused.
    try
      build_svmh_from_copy(project_dir, fullfile(work, 'with space'));
      error('test:notRefused', 'a source folder with a space was taken');
    catch err
      assert(err.identifier, 'svmh:build', err.message);
      assert(! isempty(strfind(err.message, 'with space')), err.message);
    end
  case 'default'
    copy_sources(project_dir, work);
    out = fullfile(work, 'octave');
    delete(fullfile(out, 'svmh*.mex*'));
    addpath(out);
    build_svmh();
  otherwise
    error('unknown route %s', route);
end
addpath(out);
assert(strcmp(which('svmh'), fullfile(out, 'svmh.mex')), which('svmh'));
[p, h] = svmh(y, s, 600, 100, 5, 7);
assert(isequal(bits(p), bits(p_ref)) && isequal(bits(h), bits(h_ref)), ...
       'the in-host build gives other draws than build/mex/svmh.mex');
assert(strcmp(which('svmh_block'), fullfile(out, 'svmh_block.mex')), which('svmh_block'));
[pb, hb] = svmh_block(y, s, 300, 100, 5, 7);
assert(isequal(bits(pb), bits(pb_ref)) && isequal(bits(hb), bits(hb_ref)), ...
       'the in-host build gives other draws than build/mex/svmh_block.mex');
assert(strcmp(which('svmh_library'), fullfile(out, 'svmh_library.mex')), which('svmh_library'));
assert(strcmp(svmh_library('frozen_points_warning', [2 5], 6, {'a', 'b', 'c', 'd', 'e', 'f'}), warning_ref));
table = fullfile(work, 'vol.csv');
svmh_vol_table(h, 'file', table);
assert(strncmp(fileread(table), sprintf('t,vol_q05,vol_q50,vol_q95\n1,'), 28));
% The help file and the user functions sit beside the module.
assert(exist(fullfile(out, 'svmh.m'), 'file') == 2);
assert(exist(fullfile(out, 'svmh_settings.m'), 'file') == 2);
printf('octave_build_route (%s): passed\n', route);
end

% build_svmh() from a copy of its own octave/ folder under `folder`, which
% stops before compiling anything when the folder's name is refused.
function build_svmh_from_copy(project_dir, folder)
mkdir(fullfile(folder, 'octave'));
copyfile(fullfile(project_dir, 'octave', 'build_svmh.m'), fullfile(folder, 'octave', 'build_svmh.m'));
addpath(fullfile(folder, 'octave'));
restore = onCleanup(@() rmpath(fullfile(folder, 'octave')));
build_svmh();
end

function b = bits(x)
b = typecast(x(:), 'uint64');
end

function remove_folder(d)
confirm_recursive_rmdir(false);
rmdir(d, 's');
end

% The folders of sources that build_svmh compiles, copied into `to`.
function copy_sources(project_dir, to)
if ~exist(to, 'dir')
  mkdir(to);
end
for part = {'octave', 'mex', 'sampler', 'analysis'}
  copyfile(fullfile(project_dir, part{1}), fullfile(to, part{1}));
end
end
