function octave_write_path()
% The tables and pictures are written as the tool writes its outputs: a
% failure (a full device) is an error naming the file and the reason, and
% leaves no temporary behind; a symlink's target is replaced, not the link;
% an earlier file keeps its mode; a device is written in place.
h = randn(50, 30);
[p, hh] = deal(randn(40, 3) * 0.1 + [0.9 0 0.2], randn(40, 30));
work = tempname();
mkdir(work);
cleanup = onCleanup(@() remove_folder(work));
in_work = @(name) fullfile(work, name);

% Errors, and what is left behind: nothing but the links made here.
symlink('/dev/full', in_work('full.png'));
symlink('/dev/full', in_work('full.csv'));
failures = {
  'svmh:cannotWrite', {'/dev/full', 'No space left on device'}, @() svmh_vol_table(h, 'file', '/dev/full')
  'svmh:cannotWrite', {'full.csv', 'No space left on device'}, @() svmh_vol_table(h, 'file', in_work('full.csv'))
  'svmh:cannotWrite', {'full.png', 'No space left on device'}, @() svmh_plot(p, hh, 'file', in_work('full.png'))
  'svmh:cannotWrite', {'missing', 'No such file or directory'}, @() svmh_vol_table(h, 'file', in_work('missing/v.csv'))
};
for i = 1:rows(failures)
  [id, named, f] = failures{i, :};
  try
    f();
    error('test:notRefused', 'case %d was accepted', i);
  catch err
    assert(err.identifier, id, sprintf('case %d: %s', i, err.message));
    for n = named
      assert(! isempty(strfind(err.message, n{1})), 'case %d: "%s" does not name %s', i, err.message, n{1});
    end
  end
end
assert(sort(names_in(work)), {'full.csv', 'full.png'});

% A symlink's target is replaced, and keeps its mode; the link stays a link.
target = in_work('target.csv');
write_text(target, "old\n");
chmod_600(target);
symlink('target.csv', in_work('link.csv'));
tab = svmh_vol_table(h, 'file', in_work('link.csv'));
[info, ~, ~] = lstat(in_work('link.csv'));
assert(S_ISLNK(info.mode), 'the link was replaced by a file');
assert(strncmp(fileread(target), sprintf('t,vol_q05,vol_q50,vol_q95\n1,%.17g,', tab.vol_q05(1)), 40));
info = stat(target);
assert(bitand(info.mode, 511) == 384, 'the earlier file''s mode (600) was not kept');
% A device is written in place.
svmh_vol_table(h, 'file', '/dev/null');
svmh_plot(p, hh, 'file', in_work('vol.png'));
assert(sort(names_in(work)), sort({'full.csv', 'full.png', 'link.csv', 'target.csv', 'vol.png'}));
printf('octave_write_path: passed\n');
end

function names = names_in(folder)
listed = dir(folder);
names = {listed(~ismember({listed.name}, {'.', '..'})).name};
end

function write_text(file, text)
out = fopen(file, 'w');
fputs(out, text);
fclose(out);
end

function chmod_600(file)
[status, out] = system(sprintf('chmod 600 "%s"', file));
assert(status == 0, '%s', out);
end

function remove_folder(d)
confirm_recursive_rmdir(false);
rmdir(d, 's');
end
