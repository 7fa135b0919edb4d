function octave_block_kernel(svmh_binary, series_file)
% svmh_block: the tool's block chain bit for bit, svmh's refusals with the
% same identifiers, and svmh_many's 'kernel' option.
y = load(series_file);
y = y(1:300);
s = svmh_settings();  % the settings table's defaults
[p, h] = svmh_block(y, s, 600, 100, 2, 7);
assert(size(p), [250 3]);
assert(size(h), [250 300]);
[p_tool, h_tool] = svmh_tool_draws(svmh_binary, y, s, [600 100 2 7], '--kernel block');
assert(bits(p_tool), bits(p));
assert(bits(h_tool), bits(h));
p_single = svmh(y, s, 600, 100, 2, 7);
assert(~isequal(p_single, p));

for bad = {{y', s, 10, 0, 1, 1}, {y, s, 10, 0, 0, 1}, {y, s(1:9), 10, 0, 1, 1}}
  args = bad{1};
  [id_single, id_block] = deal('', '');
  try
    svmh(args{:});
  catch err
    id_single = err.identifier;
  end
  try
    svmh_block(args{:});
  catch err
    id_block = err.identifier;
  end
  assert(~isempty(id_block) && strcmp(id_block, id_single), [id_block ' vs ' id_single]);
end

r = svmh_many({y}, s, 600, 100, 2, [7 8], 'kernel', 'block');
assert(all([r.ok]));
assert(bits(r(1).param_draws), bits(p));
assert(bits(r(1).path_draws), bits(h));
assert(bits(r(2).param_draws), bits(svmh_block(y, s, 600, 100, 2, 8)));
try
  svmh_many({y}, s, 600, 100, 2, 7, 'kernel', 'blocks');
  error('not refused');
catch err
  assert(err.identifier, 'svmh:badArgument');
end
printf('octave_block_kernel: passed\n');
end

function b = bits(x)
b = typecast(x(:), 'uint64');
end
