function [ticks, labels] = svmh_time_ticks(first, last, kind, most)
% SVMH_TIME_TICKS  Tick marks and their labels for a time axis.
%
%   [ticks, labels] = svmh_time_ticks(first, last, kind, most)
%
%   At most `most` ticks between first and last, at the finest of a fixed
%   ladder of steps that keeps to that number, so that the labels never run
%   into each other and no two say the same: kind 'date' (datenum values)
%   steps by days ('03 Mar'), months ('Mar 2015') or years ('2015'); kind
%   'year' (decimal years, a month a twelfth of a year) by months or years;
%   kind 't' by 1, 2 or 5 times a power of ten. A span with no tick of any
%   step inside it gets its two ends: datenum dates as yyyy-mm-dd (with the
%   time of day for two times of one day), decimal years as the days they
%   fall on ('14 Apr 1998'), times as SVMH_DATE_TEXT writes them.
%   The labels are for SVMH_PLOT_TEXT; kind is the second output of
%   SVMH_DATE_TEXT.
months = {'Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'};
ticks = [];
labels = {};
for step = ladder(kind, first, last)
  [t, l] = ticks_of_step(step{1}, first, last, kind, months);
  if numel(t) <= most
    ticks = t;
    labels = l;
    break;
  end
end
if isempty(ticks)
  ticks = unique([first, last]);
  labels = end_labels(ticks, kind, months);
end
end

% The steps, finest first: {unit, size}.
function steps = ladder(kind, first, last)
span = max(abs(last - first), 1);
switch kind
  case 'date'
    steps = [{{'day', 1}, {'day', 2}, {'day', 7}, {'day', 14}}, month_steps(), year_steps(span / 365)];
  case 'year'
    steps = [month_steps(), year_steps(span)];
  otherwise
    powers = 10 .^ (0:max(0, ceil(log10(span))));
    sizes = [1; 2; 5] * powers;
    steps = cellfun(@(s) {'number', s}, num2cell(sizes(:)'), 'UniformOutput', false);
end
end

function steps = month_steps()
steps = {{'month', 1}, {'month', 2}, {'month', 3}, {'month', 6}};
end

function steps = year_steps(years)
sizes = [1; 2; 5] * 10 .^ (0:max(0, ceil(log10(years))));
steps = cellfun(@(s) {'year', s}, num2cell(sizes(:)'), 'UniformOutput', false);
end

function [t, l] = ticks_of_step(step, first, last, kind, months)
[unit, n] = step{:};
switch unit
  case {'day', 'number'}
    t = (ceil(first / n):floor(last / n)) * n;
    if strcmp(unit, 'day')
      l = arrayfun(@(d) day_label(d, months), t, 'UniformOutput', false);
    else
      l = arrayfun(@(v) sprintf('%d', v), t, 'UniformOutput', false);
    end
  otherwise
    % Months counted from year 0: 12 * year + month - 1.
    if strcmp(unit, 'year')
      n = 12 * n;
    end
    [a, b] = month_range(first, last, kind);
    k = (ceil(a / n):floor(b / n)) * n;
    t = arrayfun(@(m) month_start(m, kind), k);
    keep = t >= first & t <= last;
    k = k(keep);
    t = t(keep);
    if strcmp(unit, 'year')
      l = arrayfun(@(m) sprintf('%d', floor(m / 12)), k, 'UniformOutput', false);
    else
      l = arrayfun(@(m) sprintf('%s %d', months{mod(m, 12) + 1}, floor(m / 12)), k, 'UniformOutput', false);
    end
end
end

function [a, b] = month_range(first, last, kind)
if strcmp(kind, 'date')
  a = month_count(datevec(first));
  b = month_count(datevec(last)) + 1;
else
  a = floor(12 * first);
  b = ceil(12 * last);
end
end

function m = month_count(v)
m = 12 * v(1) + v(2) - 1;
end

function x = month_start(m, kind)
if strcmp(kind, 'date')
  x = datenum(floor(m / 12), mod(m, 12) + 1, 1);
else
  x = m / 12;
end
end

% The ends of a span too short for any step: dates as dates (to the minute
% for two times of one day), decimal years as the days they fall on.
function labels = end_labels(ticks, kind, months)
labels = svmh_date_text(ticks);
switch kind
  case 'date'
    if numel(unique(labels)) < numel(labels)
      labels = cellstr(datestr(ticks, 'yyyy-mm-dd HH:MM'))';
    end
  case 'year'
    year = floor(ticks);
    days = datenum(year, 1, 1) + (ticks - year) .* (datenum(year + 1, 1, 1) - datenum(year, 1, 1));
    named = arrayfun(@(d) sprintf('%s %d', day_label(d, months), datevec(d)(1)), floor(days), 'UniformOutput', false);
    if numel(unique(named)) == numel(named)
      labels = named;
    end
end
end

function s = day_label(d, months)
v = datevec(d);
s = sprintf('%02d %s', v(3), months{v(2)});
end
