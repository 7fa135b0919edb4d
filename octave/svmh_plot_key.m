function key = svmh_plot_key(ax, handles, texts, bounds)
% SVMH_PLOT_KEY  A legend across the top of a panel, in room added above its lines.
%
%   key = svmh_plot_key(ax, handles, texts)           room above the lines
%   key = svmh_plot_key(ax, handles, texts, [-1 1])   a panel of a value in (-1, 1)
%
%   A legend of the handles (lines, patches), in rows across the panel, with
%   the upper limit raised so that the lines keep below it: it hides none of
%   them. Where the raised limit would pass bounds(2) (phi's trace near 1),
%   the legend goes to the bottom, in room added below the lines (down to
%   bounds(1) at most). The texts are the plots' own (no text of a user's:
%   a legend's text reaches gnuplot unescaped), shown without TeX. Call it
%   once the limits are set, with the handles in the order they were drawn
%   (the order gnuplot keeps).
if nargin < 4
  bounds = [-Inf Inf];
end
fontsize = 9;
% The rows the key takes: gnuplot gives every column the widest entry's
% width (its text and line sample) and as many columns as the panel holds.
pixels = getpixelposition(ax);
column = (max(cellfun(@numel, texts)) + 10) * 0.65 * fontsize;
columns = max(1, min(numel(texts), floor((pixels(3) - 20) / column)));
rows = ceil(numel(texts) / columns);
room = (rows * 1.6 * fontsize + 16) / max(pixels(4), 1);  % of the panel's height
limits = get(ax, 'ylim');
span = diff(limits) / max(1 - room, 0.2);
location = 'north';
if limits(1) + span <= bounds(2)
  limits(2) = limits(1) + span;
else
  location = 'south';
  limits(1) = max(bounds(1), limits(2) - span);
end
set(ax, 'ylim', limits);
key = legend(handles, texts, 'location', location, 'orientation', 'horizontal');
set(key, 'interpreter', 'none', 'fontsize', fontsize);
end
