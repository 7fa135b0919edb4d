function svmh_roll_plot(varargin)
% SVMH_ROLL_PLOT  Rolling forecasts' scores drawn: log scores over time, PIT histograms.
%
%   svmh_roll_plot(c)                         a comparison of SVMH_COMPARE
%   svmh_roll_plot(r1, r2, 'names', {'normal', 't'}, 'file', 'rolls.png')
%   svmh_roll_plot(r, 'file', 'roll.pdf')     one roll of SVMH_ROLL
%   svmh_roll_plot('normal.csv', 't.csv')     the tables svmh --roll-out wrote
%
%   The upper panel draws, over the origins, the cumulative sum of each
%   model's log score less the first model's, on the origins both scored: a
%   line that rises is a model that forecasts better than the first there
%   (one model alone: its own cumulative log score). The time axis has the
%   scored days' dates where the rolls have dates, and the origins
%   otherwise. Below, a histogram of each model's PIT values in 10 bins, as
%   densities, beside the level 1 of a uniform PIT (a calibrated forecast),
%   with the p-value of the library's Kolmogorov-Smirnov test of
%   uniformity. Options:
%     'file'   where to write it: .png, .pdf or .svg, written whole or not
%              at all; without one, on screen when a display exists, else
%              svmh.png in the current folder (the path is printed)
%     'step'   the day ahead drawn [1]
%     'names'  one text a model (see SVMH_COMPARE)
%     'name'   the series' name, for the titles [the first roll's]
%   Every text given (names, the series' name, dates, the file's name) is
%   shown as written (SVMH_PLOT_TEXT).
%
%   See also SVMH_ROLL, SVMH_COMPARE.

[rolls, names, args, files] = svmh_compare_inputs('svmh_roll_plot', varargin, ...
                                                  {'file', 'step', 'name'});
name = '';
if isfield(rolls{1}, 'name')
  name = rolls{1}.name;
end
opts = svmh_options('svmh_roll_plot', struct('file', '', 'step', 1, 'name', name), args);
step = svmh_check_option('svmh_roll_plot', 'step', opts.step, 'count');
opts.name = svmh_check_option('svmh_roll_plot', 'name', opts.name, 'text');
if ischar(opts.file) && ~isempty(opts.file)
  try
    svmh_library('files_apart', {opts.file}, {'''file'''}, files, ...
                 repmat({'a compared table'}, size(files)));
  catch err
    error(err.identifier, 'svmh_roll_plot: %s', svmh_library_message(err.message));
  end
end
M = numel(rolls);
for m = 1:M
  if ~any(rolls{m}.step == step)
    error('svmh:badArgument', 'svmh_roll_plot: ''step'': model %d has no forecast %d days ahead', ...
          m, step);
  end
end
dated = all(cellfun(@(r) isfield(r, 'date') && isnumeric(r.date), rolls));
per_row = min(max(M, 2), 4);  % one model's histogram half as wide as the figure
pit_rows = ceil(M / per_row);
height = 450 + 300 * pit_rows;
[f, file, on_screen] = svmh_figure('svmh_roll_plot', opts.file, [0 0 1000 height]);
if ~on_screen
  close_figure = onCleanup(@() close(f));  % also when drawing or printing fails
end
colours = lines(max(M, 2));
axes('position', [0.08, 1 - 340 / height, 0.87, 240 / height]);
draw_log_scores(rolls, names, step, dated, colours, opts.name);
for m = 1:M
  row = ceil(m / per_row);
  column = m - (row - 1) * per_row;
  width = 0.94 / per_row;  % the last panel's right edge under the scores'
  bottom = 1 - (450 + 300 * row) / height + 70 / height;
  axes('position', [0.08 + (column - 1) * width, bottom, width - 0.07, 190 / height]);
  draw_pit(rolls{m}, names{m}, step, colours(m, :));
end
if ~on_screen
  svmh_print_figure(f, file, 'svmh_roll_plot');
end
end

% The cumulative log-score differences against the first model (or the one
% model's cumulative log score), a key of the models across its top.
function draw_log_scores(rolls, names, step, dated, colours, name)
M = numel(rolls);
first = rolls{1};
[x1, s1, o1] = scored(first, step, dated);
drawn = {0};
left = Inf;
right = -Inf;
hold on;
if M == 1
  y = cumsum(s1);
  plot(x1, y, 'color', colours(1, :), 'linewidth', 1.5);
  drawn{end + 1} = y;
  left = min(x1);
  right = max(x1);
  heading = svmh_title_lines(name, sprintf('cumulative log score, %s ahead', days_text(step)), 70);
  key = [];
else
  for m = 2:M
    d = svmh_library('cumulative_difference', first, rolls{m}, step);
    if isempty(d.origin)
      continue;
    end
    [~, ia] = ismember(d.origin, o1);
    y = d.sum;
    x = x1(ia);
    plot(x, y, 'color', colours(m, :), 'linewidth', 1.5);
    drawn{end + 1} = y;
    left = min([left; x(:)]);
    right = max([right; x(:)]);
  end
  heading = svmh_title_lines(name, 'cumulative log-score difference against', 70);
  heading = [cellstr(heading), ...
             svmh_word_lines(sprintf('%s, %s ahead (rising: better)', names{1}, days_text(step)), 70)];
  key = 2:M;
end
if ~(right > left)
  right = left + 1;
end
plot([left right], [0 0], 'color', [0.5 0.5 0.5]);
hold off;
xlim([left right]);
ylim(svmh_padded_limits(drawn));
draw_key(gca, names(key), colours(key, :));
svmh_plot_text(gca, 'title', heading);
if M == 1
  svmh_plot_text(gca, 'ylabel', 'log score, summed');
else
  svmh_plot_text(gca, 'ylabel', 'difference, summed');
end
if dated
  [~, kind] = svmh_date_text([left right]);
  [ticks, labels] = svmh_time_ticks(left, right, kind, 7);
  svmh_plot_text(gca, 'xticks', labels, ticks);
  svmh_plot_text(gca, 'xlabel', 'the day scored');
else
  [ticks, labels] = svmh_time_ticks(left, right, 't', 7);
  svmh_plot_text(gca, 'xticks', labels, ticks);
  svmh_plot_text(gca, 'xlabel', 'origin t, the fit''s last day');
end
end

% The key: each model's name in its line's colour, up to four a row across
% the top of the panel, each broken into lines that fit its column, in room
% added above the lines (the upper limit raised), so that it hides none.
% Texts of their own (SVMH_PLOT_TEXT), for a legend's reach gnuplot unescaped.
function draw_key(ax, names, colours)
if isempty(names)
  return;
end
columns = min(numel(names), 4);
pixels = getpixelposition(ax);
fit = max(8, floor((pixels(3) / columns - 20) / 7.5));  % characters a column
shown = cellfun(@(n) svmh_word_lines(n, fit), names, 'UniformOutput', false);
lines_of_row = arrayfun(@(r) max(cellfun(@numel, shown((r - 1) * columns + 1:min(r * columns, end)))), ...
                        1:ceil(numel(names) / columns));
pitch = 16 / max(pixels(4), 1);  % a line's height, of the panel's
room = sum(lines_of_row) * pitch + 0.05;
limits = get(ax, 'ylim');
set(ax, 'ylim', [limits(1), limits(1) + diff(limits) / (1 - room)]);
at = 1 - 0.03 - pitch / 2;
for r = 1:numel(lines_of_row)
  for k = (r - 1) * columns + 1:min(r * columns, numel(names))
    for j = 1:numel(shown{k})
      svmh_plot_text(ax, 'label', shown{k}{j}, [0.02 + (k - (r - 1) * columns - 1) / columns, ...
                                                at - (j - 1) * pitch], colours(k, :));
    end
  end
  at = at - lines_of_row(r) * pitch;
end
end

% A model's rows of one day ahead with a log score: where (the scored day's
% date, or the origin), the log score, the origin.
function [x, s, o] = scored(r, step, dated)
keep = r.step(:) == step & isfinite(r.log_score(:));
o = r.origin(keep);
s = r.log_score(keep);
s = s(:);
o = o(:);
if dated
  x = r.date(keep);
  x = x(:);
else
  x = o;
end
end

% A model's PIT histogram: 10 bins as densities, the uniform level 1 dashed.
function draw_pit(r, name, step, colour)
pit = r.pit(r.step == step & isfinite(r.pit));
u = svmh_library('pit_uniformity', pit);
counts = zeros(1, 10);
if ~isempty(pit)
  counts = histc(pit(:)', 0:0.1:1);
  counts = [counts(1:9), counts(10) + counts(11)];  % a PIT of 1 in the last bin
end
density = counts / max(numel(pit) * 0.1, eps);
bar(0.05:0.1:0.95, density, 1, 'facecolor', colour, 'edgecolor', [1 1 1]);
hold on;
plot([0 1], [1 1], '--', 'color', [0.2 0.2 0.2], 'linewidth', 1.5);
hold off;
xlim([0 1]);
ylim([0, svmh_padded_limits([density, 1])(2)]);
set(gca, 'xtick', 0:0.2:1);
% The test's figures in the title: under the axes they would run into the
% next panel's.
heading = svmh_title_lines(name, sprintf('PIT, %s ahead', days_text(step)), 30);
if ~iscell(heading)
  heading = {heading};
end
heading{end + 1} = sprintf('n = %d, p = %.2g', u.n, u.p_value);  % p: of uniformity
svmh_plot_text(gca, 'title', heading);
svmh_plot_text(gca, 'xlabel', 'PIT');
svmh_plot_text(gca, 'ylabel', 'density');
end

function text = days_text(step)
if step == 1
  text = '1 day';
else
  text = sprintf('%d days', step);
end
end
