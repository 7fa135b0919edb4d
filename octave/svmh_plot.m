function svmh_plot(param_draws, path_draws, varargin)
% SVMH_PLOT  Traces, densities and the volatility path of svmh's draws.
%
%   svmh_plot(param_draws, path_draws, 'file', 'vol.png')
%   svmh_plot(..., 'dates', x)      x values for the volatility panel (1:T by default)
%
%   Draws a trace and a density panel for each of phi, mu and sigma, and the
%   posterior median of the volatility exp(h_t/2) over time with its 5-95%
%   band, and writes the figure as a PNG file. Works without a display
%   (octave-cli, with gnuplot).

opts = svmh_options('svmh_plot', struct('file', 'svmh.png', 'dates', []), varargin);
file = svmh_check_option('svmh_plot', 'file', opts.file, 'file');
x = opts.dates;
if ~isnumeric(param_draws) || ~isnumeric(path_draws) || size(param_draws, 2) ~= 3 || ...
   isempty(path_draws) || size(path_draws, 1) ~= size(param_draws, 1) || size(param_draws, 1) < 2
  error('svmh:badArgument', 'svmh_plot: give the n_keep x 3 and n_keep x T draws of one run, n_keep >= 2');
end
if ~all(isfinite(param_draws(:))) || ~all(isfinite(path_draws(:)))
  error('svmh:nonFiniteDraws', 'svmh_plot: the draws hold NaN or Inf values, which cannot be drawn');
end
T = size(path_draws, 2);
if isempty(x)
  x = 1:T;
end
x = svmh_check_option('svmh_plot', 'dates', x, 'axis', T);
folder = fileparts(file);
if ~isempty(folder) && ~exist(folder, 'dir')
  error('svmh:badArgument', 'svmh_plot: the folder of ''file'' (%s) does not exist', folder);
end
device = '-dpng';
if exist('OCTAVE_VERSION', 'builtin') && isempty(getenv('DISPLAY')) && any(strcmp(available_graphics_toolkits(), 'gnuplot'))
  old_warning = warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
  warning(old_warning);
  % gnuplot's own cairo terminal writes the PNG: no Ghostscript needed, so
  % Octave's notice that it is missing says nothing here.
  device = '-dpngcairo';
  old_gs = warning('off', 'print:nogs');
  restore_gs = onCleanup(@() warning(old_gs));
end
f = figure('visible', 'off', 'position', [0 0 900 900]);
close_figure = onCleanup(@() close(f));  % also when drawing or printing fails
names = {'phi', 'mu', 'sigma'};
for i = 1:3
  subplot(4, 2, 2 * i - 1);
  plot(param_draws(:, i));
  title(['trace of ' names{i}]);
  subplot(4, 2, 2 * i);
  [counts, centres] = hist(param_draws(:, i), 40);
  bar(centres, counts / (sum(counts) * (centres(2) - centres(1) + eps)), 1);
  title(['posterior density of ' names{i}]);
end
vol = sort(exp(path_draws / 2), 1);
n = size(vol, 1);
pick = @(p) vol(max(1, min(n, round(1 + (n - 1) * p))), :);
subplot(4, 1, 4);
plot(x, pick(0.05), 'color', [0.6 0.7 0.9], x, pick(0.95), 'color', [0.6 0.7 0.9], x, pick(0.5), 'b', 'linewidth', 1.5);
title('volatility exp(h_t/2): posterior median and 5-95% band');
axis tight;
print(f, file, device, '-r80');
end
