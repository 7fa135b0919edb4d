function svmh_print_figure(f, file, caller)
% SVMH_PRINT_FIGURE  Writes a figure in the format its file name ends with.
%
%   svmh_print_figure(f, 'vol.pdf', 'svmh_plot')
%
%   .png, .pdf or .svg (in any case); another ending raises svmh:badArgument.
%   With f empty, only checks the name. Under gnuplot, its cairo terminals
%   write PNG and PDF, so no Ghostscript is needed. The figure is printed
%   into a fresh folder whose path holds only plain characters, and its bytes
%   are then written to the file through SVMH_WRITE_FILE: the user's file name
%   never reaches the plotting backend (gnuplot reads it inside quotes) nor
%   print (which takes a name starting with | for a command to pipe into).
[~, ~, ext] = fileparts(file);
switch lower(ext)
  case '.png'
    device = '-dpng';
  case '.pdf'
    device = '-dpdf';
  case '.svg'
    device = '-dsvg';
  otherwise
    error('svmh:badArgument', '%s: ''file'' must end in .png, .pdf or .svg, not ''%s''', caller, ...
          svmh_library('printable_text', ext));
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
% its text is as large against the page as in the PNG: gnuplot draws a PDF's
% text smaller, and an SVG's at one unit a point, so its page is the figure's
% size in pixels as points (a page of 553 units for 1000 pixels, at the PDF's
% size, made every text twice as large against it and ran them into each other).
if ~strcmp(device, '-dpng') && ~strcmp(device, '-dpngcairo')
  position = get(f, 'position');
  inches = position(3:4) / 130;
  if strcmp(device, '-dsvg')
    inches = position(3:4) / 72;
  end
  set(f, 'paperunits', 'inches', 'papersize', inches, 'paperposition', [0 0 inches]);
end
[folder, remove] = svmh_temporary_folder(caller, 'svmh:plotFailed');
printed = fullfile(folder, ['figure' lower(ext)]);
print(f, printed, device, '-r80');
[in, message] = fopen(printed, 'r');
if in < 0
  error('svmh:plotFailed', '%s: the plotting backend wrote no %s picture (%s)', caller, ext(2:end), message);
end
bytes = fread(in, Inf, '*uint8')';
fclose(in);
if ~is_complete(bytes, lower(ext))
  error('svmh:plotFailed', '%s: the plotting backend wrote an incomplete %s picture (a file-size limit?)', ...
        caller, ext(2:end));
end
if strcmp(lower(ext), '.svg')
  bytes = svg_font_weights(bytes);
end
svmh_write_file(caller, file, bytes);
end

% gnuplot writes a bold or italic font as one family "DejaVu Sans:Bold",
% which names no font; SVG says it as a family and a weight or style.
function bytes = svg_font_weights(bytes)
text = char(bytes);
text = regexprep(text, 'font-family="([^":]*):Bold:Italic"', 'font-family="$1" font-weight="bold" font-style="italic"');
text = regexprep(text, 'font-family="([^":]*):Bold"', 'font-family="$1" font-weight="bold"');
text = regexprep(text, 'font-family="([^":]*):Italic"', 'font-family="$1" font-style="italic"');
bytes = uint8(text);
end

% Whether the picture has its end: a backend stopped midway (by a size limit,
% say) leaves a file that would pass for a picture.
function yes = is_complete(bytes, ext)
tail = char(bytes(max(1, end - 63):end));
switch ext
  case '.png'
    yes = numel(bytes) >= 12 && strcmp(char(bytes(end - 7:end - 4)), 'IEND');
  case '.pdf'
    yes = ~isempty(strfind(tail, '%%EOF'));
  otherwise
    yes = ~isempty(strfind(tail, '</svg>'));
end
end
