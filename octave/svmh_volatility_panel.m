function svmh_volatility_panel(x, path_draws, forecast, annualize, opts, heading, most_ticks)
% SVMH_VOLATILITY_PANEL  The volatility panel of SVMH_PLOT, in the current axes.
%
%   svmh_volatility_panel(x, path_draws, forecast, annualize, opts, heading, most_ticks)
%
%   The posterior median of exp(h_t/2) * sqrt(annualize) over x with its
%   5-95% band, and with a forecast (of SVMH_PREDICT, or []) its median and
%   band after the last day. opts.name and opts.units go into the title and
%   the axis label; heading '' is the whole path's panel (with the axis'
%   label), another the title of a narrower one. The limits hold every band
%   with a margin (SVMH_PADDED_LIMITS), and the time axis has at most
%   most_ticks ticks (SVMH_TIME_TICKS). The band and the median are the
%   volatility table's, and the forecast's those of its forecast table, at
%   the plot's annualize.
tab = svmh_vol_table(path_draws, 'annualize', annualize);
band = [0.6 0.7 0.9];
plot(x, tab.vol_q05', 'color', band, x, tab.vol_q95', 'color', band, x, tab.vol_q50', 'b', 'linewidth', 1.5);
drawn = {tab.vol_q05, tab.vol_q95};
xf = x;
if ~isempty(forecast)
  step = median(diff(x));
  if ~(step > 0)
    step = 1;
  end
  xf = [x(end), x(end) + step * forecast.step(:)'];
  ahead = svmh_library('forecast_table', forecast.h, forecast.returns, annualize);
  hold on;
  orange = [0.95 0.6 0.2];
  plot(xf, [tab.vol_q05(end), ahead.vol_q05(:)'], 'color', orange, ...
       xf, [tab.vol_q95(end), ahead.vol_q95(:)'], 'color', orange, ...
       xf, [tab.vol_q50(end), ahead.vol_q50(:)'], 'color', [0.85 0.35 0], 'linewidth', 1.5);
  hold off;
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
whole_path = isempty(heading);
if whole_path  % the panel beside the whole path shares its axis' meaning
  svmh_plot_text(gca, 'ylabel', label);
  heading = [what ': posterior median and 5-95% band'];
end
name = opts.name;
if ~whole_path && numel(name) + 1 > 10 * most_ticks
  name = '';  % too long for the narrow panel; the whole path's title beside it has it
end
svmh_plot_text(gca, 'title', svmh_title_lines(name, heading, 10 * most_ticks));
label_time_axis(x(1), xf(end), kind_of_time(x), most_ticks);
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
