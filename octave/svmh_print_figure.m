function svmh_print_figure(f, file, caller)
% SVMH_PRINT_FIGURE  Writes a figure in the format its file name ends with.
%
%   svmh_print_figure(f, 'vol.pdf', 'svmh_plot')
%
%   .png, .pdf or .svg (in any case); another ending raises svmh:badArgument.
%   With f empty, only checks the name. Under gnuplot, its cairo terminals
%   write PNG and PDF, so no Ghostscript is needed.
[~, ~, ext] = fileparts(file);
switch lower(ext)
  case '.png'
    device = '-dpng';
  case '.pdf'
    device = '-dpdf';
  case '.svg'
    device = '-dsvg';
  otherwise
    error('svmh:badArgument', '%s: ''file'' must end in .png, .pdf or .svg, not ''%s''', caller, ext);
end
if isempty(f)
  return;
end
if exist('OCTAVE_VERSION', 'builtin') && strcmp(get(f, '__graphics_toolkit__'), 'gnuplot')
  if any(strcmp(device, {'-dpng', '-dpdf'}))
    device = [device 'cairo'];
  end
  old_gs = warning('off', 'print:nogs');
  restore_gs = onCleanup(@() warning(old_gs));
end
% The page of a PDF or SVG has the figure's proportions and a size at which
% its text is as large against the page as in the PNG (gnuplot draws it smaller).
if ~strcmp(device, '-dpng') && ~strcmp(device, '-dpngcairo')
  position = get(f, 'position');
  inches = position(3:4) / 130;
  set(f, 'paperunits', 'inches', 'papersize', inches, 'paperposition', [0 0 inches]);
end
print(f, file, device, '-r80');
end
