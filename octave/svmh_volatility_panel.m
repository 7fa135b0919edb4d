function svmh_volatility_panel(x, path_draws, forecast, annualize, opts, heading, most_ticks)
% SVMH_VOLATILITY_PANEL  The volatility panel of SVMH_PLOT, in the current axes.
%
%   svmh_volatility_panel(x, path_draws, forecast, annualize, opts, heading, most_ticks)
%
%   The posterior median of exp(h_t/2) * sqrt(annualize) over x on its
%   shaded 5-95% band, and with a forecast (of SVMH_PREDICT, or []) its
%   median and band after the last day. opts.name and opts.units go into the
%   title and the axis label; heading '' is the whole path's panel (with a
%   key of the bands and medians, SVMH_PLOT_KEY), another the title of a
%   narrower one. The limits hold every band
%   with a margin (SVMH_PADDED_LIMITS), and the time axis has at most
%   most_ticks ticks (SVMH_TIME_TICKS). The band and the median are the
%   volatility table's, and the forecast's those of its forecast table, at
%   the plot's annualize.
tab = svmh_vol_table(path_draws, 'annualize', annualize);
% Each band a shaded area under its median, drawn first: gnuplot keeps the
% order drawn, in the picture and in the key.
shown = [fill_band(x, tab.vol_q05', tab.vol_q95', [0.78 0.84 0.96]), ...
         line(x, tab.vol_q50', 'color', 'b', 'linewidth', 1.5)];
texts = {'5-95% band', 'posterior median'};
drawn = {tab.vol_q05, tab.vol_q95};
xf = x;
if ~isempty(forecast)
  step = median(diff(x));
  if ~(step > 0)
    step = 1;
  end
  xf = [x(end), x(end) + step * forecast.step(:)'];
  ahead = svmh_library('forecast_table', forecast.h, forecast.returns, annualize);
  shown = [shown, fill_band(xf, [tab.vol_q05(end), ahead.vol_q05(:)'], ...
                            [tab.vol_q95(end), ahead.vol_q95(:)'], [0.99 0.84 0.66]), ...
           line(xf, [tab.vol_q50(end), ahead.vol_q50(:)'], 'color', [0.85 0.35 0], 'linewidth', 1.5)];
  texts = [texts, {'forecast 5-95% band', 'forecast median'}];
  drawn = [drawn, {ahead.vol_q05, ahead.vol_q95}];
end
% Every band, the forecast's too, inside the frame; the medians lie within.
right = xf(end);
if ~(right > x(1))  % a single day
  right = x(1) + 1;
end
xlim([x(1), right]);
ylim(svmh_padded_limits(drawn));
what = 'volatility';
if annualize ~= 1
  what = 'annualised volatility';
end
label = 'volatility exp(h_t/2)';
if annualize ~= 1
  label = sprintf('volatility x sqrt(%g)', annualize);
end
if ~isempty(opts.units)
  label = [label ', ' opts.units];
end
svmh_plot_text(gca, 'ylabel', label);
whole_path = isempty(heading);
if whole_path
  heading = [what ': posterior median and 5-95% band'];
  svmh_plot_key(gca, shown, texts);  % the narrow panel beside it draws the same
end
name = opts.name;
if ~whole_path && numel(name) + 1 > 10 * most_ticks
  name = '';  % too long for the narrow panel; the whole path's title beside it has it
end
svmh_plot_text(gca, 'title', svmh_title_lines(name, heading, 10 * most_ticks));
label_time_axis(x(1), xf(end), kind_of_time(x), most_ticks);
end

% A band between lo and hi over x as one patch, light and without an edge.
function h = fill_band(x, lo, hi, colour)
h = patch([x, fliplr(x)], [lo, fliplr(hi)], colour, 'edgecolor', 'none', 'parent', gca);
end

function kind = kind_of_time(x)
[~, kind] = svmh_date_text(x);
end

% datenum values as dates, decimal years as years, anything else as t, with
% no more ticks than the panel has room for (SVMH_TIME_TICKS).
function label_time_axis(first, last, kind, most_ticks)
[ticks, labels] = svmh_time_ticks(first, last, kind, most_ticks);
svmh_plot_text(gca, 'xticks', labels, ticks);
svmh_plot_text(gca, 'xlabel', kind);
end
