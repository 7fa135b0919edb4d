function octave_threads(svmh_binary, series_file)
% The block kernel's path step on threads: svmh_library('block_chain') and
% 'returns_chain' give svmh_block's and the tool's draws for any threads;
% svmh_fit shares its threads among its chains with the same draws; the
% threads are counts from 1 to the shared table's max_threads everywhere.
y = load(series_file);
y = y(1:600);  % many blocks of the path
s = svmh_settings(y);
[~, p, h] = evalc_draws(@() svmh_block(y, s, 40, 10, 2, 7));
[p_tool, h_tool] = svmh_tool_draws(svmh_binary, y, s, [40 10 2 7], '--kernel block --threads 4');
assert(bits(p_tool), bits(p));
assert(bits(h_tool), bits(h));
for threads = [1 4 8]
  [~, p_t, h_t] = evalc_draws(@() svmh_library('block_chain', y, s, 40, 10, 2, 7, threads));
  assert(bits(p_t), bits(p), sprintf('%d threads', threads));
  assert(bits(h_t), bits(h), sprintf('%d threads', threads));
end
% The module's refusals, identifier for identifier, and the threads' own.
for bad = {{y', s, 10, 0, 1, 1}, {y, s, 10, 0, 0, 1}, {y, s(1:9), 10, 0, 1, 1}}
  args = bad{1};
  id_block = error_id(@() svmh_block(args{:}));
  id_library = error_id(@() svmh_library('block_chain', args{:}, 4));
  assert(~isempty(id_block) && strcmp(id_library, id_block), [id_library ' vs ' id_block]);
end
for bad = {0, 1025, 2.5, -1, NaN, [2 2]}
  assert_error_id(@() svmh_library('block_chain', y, s, 10, 0, 1, 1, bad{1}), 'svmh:badArgument');
end

% A model on the returns, its chain on threads.
r = sin((1:600)' * 0.7) + 0.3 * cos((1:600)' * 1.9);
model = struct('tails', 't', 'mean', 'constant');
[~, p_r, h_r] = evalc_draws(@() svmh_library('returns_chain', r, model, s, 40, 10, 2, 3));
[~, p_r4, h_r4] = evalc_draws(@() svmh_library('returns_chain', r, model, s, 40, 10, 2, 3, 4));
assert(bits(p_r4), bits(p_r));
assert(bits(h_r4), bits(h_r));
assert_error_id(@() svmh_library('returns_chain', r, model, s, 40, 10, 2, 3, 0), 'svmh:badArgument');

% The threads of each chain, the library's rule.
cases = [1 1 1; 8 1 8; 8 2 4; 8 3 2; 7 4 1; 2 4 1; 1024 1 1024];
for i = 1:rows(cases)
  assert(svmh_library('path_threads', cases(i, 1), cases(i, 2)), cases(i, 3));
end
assert_error_id(@() svmh_library('path_threads', 1025, 1), 'svmh:badArgument');

% svmh_fit: the same draws for any threads, one chain or several, either model.
short = {'iter', 40, 'burn', 10, 'thin', 2, 'quiet', true};
fits = {{y, 'input', 'y', 'kernel', 'block'}, {y, 'input', 'y', 'kernel', 'block', 'chains', 2}, ...
        {r, 'tails', 't', 'mean', 'constant'}, {y, 'input', 'y'}};
for i = 1:numel(fits)
  alone = svmh_fit(fits{i}{:}, short{:});
  for threads = [1 4 8]
    f = svmh_fit(fits{i}{:}, short{:}, 'threads', threads);
    assert(bits(f.param_draws), bits(alone.param_draws), sprintf('fit %d, %d threads', i, threads));
    assert(bits(f.path_draws), bits(alone.path_draws), sprintf('fit %d, %d threads', i, threads));
    % The draws cannot tell the threads: the record says those each chain was given.
    assert(f.threads, svmh_library('path_threads', threads, 1), sprintf('fit %d, %d threads', i, threads));
  end
  assert(alone.threads, 1);
end
% Refused in the caller's words, the limit the shared table's.
c = svmh_library('shared_constants');
assert(c.max_threads, 1024);
for bad = {0, 1025, 1.5, 'x', [1 2], true + 1i}
  for call = {@() svmh_fit(y, 'input', 'y', short{:}, 'threads', bad{1}), ...
              @() svmh_roll(r, 'from', 560, 'threads', bad{1}, 'quiet', true)}
    try
      call{1}();
      error('not refused');
    catch err
      assert(err.identifier, 'svmh:badArgument', err.message);
      assert(~isempty(regexp(err.message, '''threads'' (is .*, but )?must be a whole number from 1 to 1024$', 'once')), ...
             err.message);
    end
  end
end
printf('octave_threads: passed\n');
end

function [out, p, h] = evalc_draws(f)
% f's two outputs, its progress text kept out of the log.
[p, h] = deal([]);
out = evalc('[p, h] = f();');
end

function id = error_id(f)
id = '';
try
  evalc('f();');
catch err
  id = err.identifier;
end
end

function b = bits(x)
b = typecast(x(:), 'uint64');
end
