function res = svmh_residuals(fit, varargin)
% SVMH_RESIDUALS  Standardised residuals of a fit, with a QQ plot.
%
%   res = svmh_residuals(fit)
%   res = svmh_residuals(fit, 'file', 'qq.png')    and the QQ plot (.png, .pdf, .svg)
%   res = svmh_residuals(fit, 'plot', true)        the QQ plot on screen
%
%   res(t) = d_t / exp(m_t / 2), d the demeaned returns of the fit and m_t the
%   posterior median of h_t: under the model (k = 1) they are standard normal,
%   so the QQ plot against the normal law should follow its diagonal; heavy
%   tails or skew show where it bends away. Needs a fit of returns or prices.
%
%   See also SVMH_FIT.

if ~isstruct(fit) || ~isfield(fit, 'returns') || ~isfield(fit, 'path_draws')
  error('svmh:badArgument', 'svmh_residuals: give a record of svmh_fit');
end
if isfield(fit, 'model') && ~isempty(fit.model)
  error('svmh:badArgument', ['svmh_residuals: the fit is of a model on the returns, whose residuals ' ...
        '(r_t - x_t'' beta) / exp(h_t/2) are not computed here']);
end
if isempty(fit.returns)
  error('svmh:badArgument', 'svmh_residuals: the fit was made from y, not from returns, so it has no residuals');
end
opts = svmh_options('svmh_residuals', struct('file', '', 'plot', false), varargin);
show = svmh_check_option('svmh_residuals', 'plot', opts.plot, 'flag');
name = '';
if isfield(fit, 'name')
  name = svmh_check_option('svmh_residuals', 'name', fit.name, 'text');
end
svmh_whole_paths('svmh_residuals', fit);
res = svmh_library('residuals', fit.returns(:), fit.path_draws);
if isempty(opts.file) && ~show
  return;
end
[f, file, on_screen] = svmh_figure('svmh_residuals', opts.file, [0 0 600 600]);
if ~on_screen
  close_figure = onCleanup(@() close(f));
end
n = numel(res);
normal = -sqrt(2) * erfcinv(2 * ((1:n)' - 0.5) / n);
sorted = sort(res);
plot(normal, sorted, '.', 'markersize', 4, normal([1 end]), normal([1 end]), 'r');
% The extreme residuals and the diagonal's ends inside the frame, off its corners.
xlim(svmh_padded_limits(normal));
ylim(svmh_padded_limits({sorted, normal([1 end])}));
svmh_plot_text(gca, 'xlabel', 'normal quantile');
svmh_plot_text(gca, 'ylabel', 'standardised residual d_t / exp(h_t/2)');
heading = svmh_title_lines(name, 'QQ plot of the standardised residuals against the normal law', 70);
svmh_plot_text(gca, 'title', heading);
if ~on_screen
  svmh_print_figure(f, file, 'svmh_residuals');
end
end
