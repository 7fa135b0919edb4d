function octave_matches_cli(svmh_binary, series_file)
% The module in Octave gives the same bits as the svmh tool for the same call,
% with one output or two.
y = load(series_file);
y = y(1:300);
s = svmh_settings();  % the settings table's defaults
[p, h] = svmh(y, s, 1200, 200, 4, 2024);
assert(size(p), [250 3]);
assert(size(h), [250 300]);
p1 = svmh(y, s, 1200, 200, 4, 2024);
assert(bits(p1), bits(p));

[p_tool, h_tool, h_binary] = svmh_tool_draws(svmh_binary, y, s, [1200 200 4 2024]);
assert(bits(p_tool), bits(p));
assert(bits(h_tool), bits(h));
assert(bits(h_binary), bits(h));
printf('octave_matches_cli: passed\n');
end

function b = bits(x)
b = typecast(x(:), 'uint64');
end
