function octave_plot_layout()
% How the plots read: the time axis' ticks for spans of dates, decimal years
% and times; limits that hold every line drawn; titles that name a real font
% in the SVG, with its weight; the volatility table's fields and its CSV with
% datenum dates.

% Ticks: span, kind, how many fit, and the labels chosen.
business_year = datenum(2015, 3, 2);
cases = {
  % a year of business days, the whole path (6) and the last 100 days (3)
  business_year, datenum(2016, 2, 26), 'date', 6, {'May 2015', 'Jul 2015', 'Sep 2015', 'Nov 2015', 'Jan 2016'}
  datenum(2015, 10, 5), datenum(2016, 3, 24), 'date', 3, {'Nov 2015', 'Jan 2016', 'Mar 2016'}
  % 3000 business days
  business_year, datenum(2026, 8, 31), 'date', 6, {'2016', '2018', '2020', '2022', '2024', '2026'}
  datenum(2026, 4, 14), datenum(2026, 9, 28), 'date', 3, {'May 2026', 'Jul 2026', 'Sep 2026'}
  % three weeks, and three days
  datenum(2026, 8, 1), datenum(2026, 8, 20), 'date', 3, {'07 Aug', '14 Aug'}
  datenum(2026, 8, 3), datenum(2026, 8, 5), 'date', 3, {'03 Aug', '04 Aug', '05 Aug'}
  % a span inside one day: its two ends, with the time
  734870.1, 734870.4, 'date', 3, {'2012-01-02 02:24', '2012-01-02 09:36'}
  % the DAX's decimal years, the whole path and the last 100 days with 20 ahead
  1991.5, 1998.65, 'year', 6, {'1992', '1994', '1996', '1998'}
  1998.27, 1998.73, 'year', 3, {'May 1998', 'Jul 1998', 'Sep 1998'}
  1998.27, 1998.46, 'year', 3, {'May 1998', 'Jun 1998'}
  % a week of decimal years inside one month: the days its ends fall on
  1998.30, 1998.32, 'year', 3, {'20 Apr 1998', '27 Apr 1998'}
  1900.5, 2020.2, 'year', 6, {'1920', '1940', '1960', '1980', '2000', '2020'}
  % times
  1, 1859, 't', 6, {'500', '1000', '1500'}
  1760, 1879, 't', 3, {'1800', '1850'}
  1, 5, 't', 6, {'1', '2', '3', '4', '5'}
};
for i = 1:rows(cases)
  [first, last, kind, most, expected] = cases{i, :};
  [ticks, labels] = svmh_time_ticks(first, last, kind, most);
  assert(labels, expected, sprintf('case %d: %s', i, strjoin(labels, ' | ')));
  assert(numel(ticks) == numel(labels) && numel(ticks) <= most && issorted(ticks), 'case %d', i);
  assert(all(ticks >= first & ticks <= last), 'case %d: a tick outside the span', i);
end
% A month's tick sits on its first day.
[ticks, labels] = svmh_time_ticks(datenum(2015, 3, 2), datenum(2015, 9, 1), 'date', 3);
assert(labels, {'May 2015', 'Jul 2015', 'Sep 2015'});
assert(ticks, datenum(2015, [5 7 9], 1));
[ticks, ~] = svmh_time_ticks(1998.27, 1998.73, 'year', 3);
assert(ticks, 1998 + [4 6 8] / 12, -1e-15);

% Limits: every value inside, a twentieth of the range beyond each end.
limits = {
  {[1 2 3], [0.5 4]}, [0.325 4.175]
  [2 2 2], [1.9 2.1]
  [0 0], [-0.05 0.05]
  [NaN -1 Inf 1], [-1.1 1.1]
  [], [0 1]
};
for i = 1:rows(limits)
  assert(svmh_padded_limits(limits{i, 1}), limits{i, 2}, -1e-12);
end

% The plot of a year of business days with a forecast and a long name.
randn('state', 7);  % a fixed series
fit = svmh_fit(2 * randn(253, 1) .* exp(sin((1:253)' / 30)), 'iter', 600, 'burn', 100, 'thin', 2, ...
               'quiet', true, 'name', 'A series name long enough to need a line of its own');
days = business_days(datenum(2015, 3, 2), 253);
fit.dates = days';
work = tempname();
mkdir(work);
clean = onCleanup(@() remove(work));
forecast = svmh_predict(fit, 20);
% The last-days panel holds the path's band and the forecast's, which reaches
% beyond the path's, inside its frame, off its edges; ticks by month.
for annualize = [1 252]
  tab = svmh_vol_table(fit, 'annualize', annualize);
  ahead = svmh_library('forecast_table', forecast.h, forecast.returns, annualize);
  recent = 154:253;
  f = svmh_figure('test', fullfile(work, 'panel.png'), [0 0 300 300]);
  svmh_volatility_panel(fit.dates(recent)', fit.path_draws(:, recent), forecast, annualize, ...
                        struct('name', 'X', 'units', ''), 'last 100 days, 20 ahead', 3);
  y = get(gca, 'ylim');
  x = get(gca, 'xlim');
  close(f);
  lo = min([tab.vol_q05(recent); ahead.vol_q05(:)]);
  hi = max([tab.vol_q95(recent); ahead.vol_q95(:)]);
  assert(max(ahead.vol_q95) > max(tab.vol_q95(recent)), 'the fixture''s forecast band stays inside the path''s');
  margin = 0.04 * (hi - lo);
  assert(y(1) < lo - margin && y(2) > hi + margin, 'annualize %d: [%g %g] does not hold the band [%g %g]', ...
         annualize, y, lo, hi);
  assert(x(1) <= fit.dates(154) && x(2) >= fit.dates(end) + 20, 'annualize %d: the forecast''s days are cut', annualize);
end
svg_file = fullfile(work, 'vol.svg');
svmh_plot(fit, 'file', svg_file, 'forecast', forecast);
svg = fileread(svg_file);
% Fonts: a family by name, bold as a weight, never "" nor ":Bold".
assert(isempty(regexp(svg, 'font-family="(:[^"]*)?"', 'once')), 'an SVG text names no font family');
assert(isempty(strfind(svg, ':Bold')) && isempty(strfind(svg, 'Arial')), 'an SVG font is not a family');
assert(numel(strfind(svg, 'font-family="DejaVu Sans" font-weight="bold"')) >= 8, 'the titles are not bold DejaVu Sans');
assert(~isempty(strfind(svg, 'viewBox="0 0 1000 1250"')), 'the SVG page is not the figure''s size');
% The ticks of both time panels, by month; the name on a line of its own.
texts = svg_texts(svg);
for label = {'May 2015', 'Jan 2016', 'Mar 2016', 'A series name long enough to need a line of its own:', 'trace of phi'}
  assert(any(strcmp(texts, label{1})), 'no text "%s" in the SVG', label{1});
end
assert(~any(strcmp(texts, '2015-03-03')), 'a date tick as yyyy-mm-dd');
% The axis labels of the third row stand clear above the titles of the
% fourth: baselines more than a line of 11-unit text apart.
[texts, ys] = svg_placed_texts(svg);
below = ys(strcmp(texts, 'volatility: posterior median and 5-95% band'));
title_top = min(ys(ys > max(ys(strcmp(texts, 'stored draw'))) & ys <= below));
for label = {'stored draw', 'value'}
  gap = title_top - ys(strcmp(texts, label{1}));
  assert(gap > 13, 'the label "%s" is %g units above the title below it', label{1}, gap);
end

% The figure as drawn, three chains and phi close to 1: a key of the chains
% and one of the bands and medians, each band one patch without an edge
% (no lines of its bounds), both volatility panels with their axis' label
% (the last days' too),
% phi's axes ending at 1 and its key under the draws, hiding none.
three = svmh_fit(2 * randn(253, 1) .* exp(sin((1:253)' / 30)), 'iter', 120, 'burn', 20, 'thin', 2, ...
                 'chains', 3, 'quiet', true, 'name', 'DAX');
three.dates = days';
three.param_draws(:, 1) = 0.97 + 0.02999 * mod((1:rows(three.param_draws))' * 0.618, 1);
f = kept_figure(@() svmh_plot(three, 'file', fullfile(work, 'kept.png'), 'forecast', forecast));
keys = findall(f, 'type', 'axes', 'tag', 'legend');
texts = cellfun(@(k) strjoin(cellstr(get(k, 'string')), ' | '), num2cell(keys), 'UniformOutput', false);
assert(sort(texts(:))', {'5-95% band | posterior median | forecast 5-95% band | forecast median', ...
                     'chain 1 | chain 2 | chain 3'});
panels = findall(f, 'type', 'axes', '-not', 'tag', 'legend');
tab = svmh_vol_table(three);
ahead = svmh_library('forecast_table', forecast.h, forecast.returns, 1);
volatility = panels(arrayfun(@(a) strncmp(get(get(a, 'ylabel'), 'string'), 'volatility', 10), panels));
assert(numel(volatility), 2);
for a = volatility'
  bands = findobj(a, 'type', 'patch');
  assert(numel(bands), 2);
  assert(all(strcmp(get(bands, 'edgecolor'), 'none')), 'a band has an edge');
  assert(numel(findobj(a, 'type', 'line')), 2, 'the bands'' bounds drawn as lines');
end
% The whole path's band is the table's, the forecast's from its last day on;
% its key at the top, over room above every band.
[~, i] = max(arrayfun(@(a) diff(get(a, 'xlim')), volatility));
whole = volatility(i);
bands = findobj(whole, 'type', 'patch');
sizes = cellfun(@numel, get(bands, 'ydata'));
assert(get(bands(sizes == 2 * 253), 'ydata')(:), [tab.vol_q05; flipud(tab.vol_q95)], -1e-12);
assert(get(bands(sizes == 2 * 21), 'ydata')(:), [tab.vol_q05(end); ahead.vol_q05(:); ...
                                                 flipud(ahead.vol_q95(:)); tab.vol_q95(end)], -1e-12);
y = get(whole, 'ylim');
assert((max([tab.vol_q95; ahead.vol_q95(:)]) - y(1)) / diff(y) < 0.85, 'no room above the bands for the key');
phi = panels(arrayfun(@(a) strcmp(get(get(a, 'ylabel'), 'string'), 'phi'), panels));
density = panels(arrayfun(@(a) ~isempty(strfind(get(get(a, 'title'), 'string'), 'density of phi')), panels));
assert(get(phi, 'ylim')(2) <= 1 && get(density, 'xlim')(2) <= 1, 'phi''s axes pass 1');
y = get(phi, 'ylim');
chains_key = keys(strncmp(texts, 'chain', 5));
assert(strcmp(get(chains_key, 'location'), 'south') && ...
       (min(three.param_draws(:, 1)) - y(1)) / diff(y) > 0.15, 'no room under phi''s draws for the key');
delete(f);

% A parameter held at a value (every draw the same) has its one value drawn
% instead of a density.
held = three;
held.param_draws(:, 2) = 0;
f = kept_figure(@() svmh_plot(held, 'file', fullfile(work, 'held.png')));
titles = arrayfun(@(a) get(get(a, 'title'), 'string'), findall(f, 'type', 'axes'), ...
                  'UniformOutput', false);
titles = cellfun(@(t) strjoin(cellstr(t), ' '), titles, 'UniformOutput', false);
assert(any(~cellfun(@isempty, strfind(titles, 'mu: every draw 0'))), 'no title of mu''s one value');
assert(all(cellfun(@isempty, strfind(titles, 'density of mu'))), 'a density of a held mu');
delete(f);

% Titles on one line where they fit at a smaller font, space kept between
% rows; a name too long for that on a line of its own.
for c = {{'DAX', 'posterior density of beta_1 (previous return)', 1, 0.92}, ...
         {'DAX', 'trace of phi', 1, 1}, ...
         {repmat('x', 1, 40), 'posterior density of phi', 2, 1}}
  [name, what, count, scale] = c{1}{:};
  [heading, s] = svmh_title_lines(name, what, 46, 64);
  assert(numel(cellstr(heading)), count);
  assert(s, scale, 0.01);
end

% The rolls' plot: the scores' panel as wide as the histograms' row, the
% key inside it at the top, above every line.
origin = (50:69)';
roll_a = struct('origin', origin, 'step', ones(20, 1), 'log_score', -1 + 0.1 * sin(origin), ...
                'crps', 0.5 + 0 * origin, 'pit', mod(0.37 * origin, 1), 'covered', ones(20, 1));
rolls = {roll_a, setfield(roll_a, 'log_score', roll_a.log_score + 0.05 * cos(origin)), ...
         setfield(roll_a, 'log_score', roll_a.log_score - 0.02 * origin / 69), ...
         setfield(roll_a, 'log_score', roll_a.log_score + 0.01)};
f = kept_figure(@() svmh_roll_plot(rolls{:}, 'names', {'first', 'a model with a rather long name', 'c', 'd'}, ...
                                   'file', fullfile(work, 'rolls.png')));
panels = findall(f, 'type', 'axes');
places = cell2mat(get(panels, 'position'));
[~, top] = max(places(:, 2));
assert(places(top, 1) + places(top, 3) >= max(places(:, 1) + places(:, 3)) - 1e-9 && places(top, 3) > 0.85, ...
       'the scores'' panel is not full width');
key = findobj(panels(top), 'type', 'text', 'units', 'normalized');
at = cell2mat(get(key, 'position'));
assert(numel(key) >= 3 && all(at(:, 1) >= 0 & at(:, 1) < 1 & at(:, 2) > 0 & at(:, 2) < 1), 'the key is not inside');
y = get(panels(top), 'ylim');
drawn = cellfun(@(v) max(v), get(findobj(panels(top), 'type', 'line'), 'ydata'));
assert((max(drawn) - y(1)) / diff(y) < min(at(:, 2)) - 0.03, 'the key runs into the lines');
delete(f);

% The volatility table: the CSV's names, and datenum dates written as dates.
v = [10 1; 1 1; 3 5; 4 2; 2 1];
csv = fullfile(work, 'v.csv');
tab = svmh_vol_table(2 * log(v), 'dates', [734870; 734871], 'file', csv);
assert(fieldnames(tab)', {'date', 'vol_q05', 'vol_q50', 'vol_q95'});
assert(tab.date, [734870; 734871]);
lines = strsplit(fileread(csv), "\n");
assert(lines{1}, 'date,vol_q05,vol_q50,vol_q95');
assert(strncmp(lines{2}, '2012-01-02,', 11) && strncmp(lines{3}, '2012-01-03,', 11), lines{2});
assert(str2double(strsplit(lines{2}, ','){3}), tab.vol_q50(1), 0);
assert(numel(lines) == 4 && isempty(lines{4}), 'the CSV ends in one newline');
tab = svmh_vol_table(2 * log(v));
assert(fieldnames(tab)', {'t', 'vol_q05', 'vol_q50', 'vol_q95'});
assert(tab.t, [1; 2]);
printf('octave_plot_layout: passed\n');
end

% The figure a plot drew, kept open after the plot has written it.
function f = kept_figure(draw)
before = get(0, 'defaultfigurecloserequestfcn');
set(0, 'defaultfigurecloserequestfcn', '');
restore = onCleanup(@() set(0, 'defaultfigurecloserequestfcn', before));
draw();
f = findall(0, 'type', 'figure');
assert(numel(f), 1);
end

function days = business_days(first, n)
days = first + (0:2 * n);
days = days(~ismember(weekday(days), [1 7]));
days = days(1:n);
end

function texts = svg_texts(svg)
texts = regexp(svg, '<text[^>]*>(.*?)</text>', 'tokens');
texts = cellfun(@(t) regexprep(t{1}, '<[^>]*>', ''), texts, 'UniformOutput', false);
end

% Each text of a gnuplot SVG with the height of its baseline.
function [texts, ys] = svg_placed_texts(svg)
found = regexp(svg, 'translate\([0-9.]+,([0-9.]+)\)[^>]*>\s*<text>(.*?)</text>', 'tokens');
ys = cellfun(@(t) str2double(t{1}), found);
texts = cellfun(@(t) regexprep(t{2}, '<[^>]*>', ''), found, 'UniformOutput', false);
end

function remove(folder)
confirm_recursive_rmdir(false);
rmdir(folder, 's');
end
