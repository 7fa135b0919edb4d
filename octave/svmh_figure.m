function [f, file, on_screen] = svmh_figure(caller, file, position)
% SVMH_FIGURE  A figure for the svmh plots: on screen, or off screen for a file.
%
%   [f, file, on_screen] = svmh_figure(caller, file, [0 0 900 900])
%
%   With a file name, an invisible figure to be written by SVMH_PRINT_FIGURE.
%   Without one ('' or []), a figure on screen when a display exists; with no
%   display, the figure goes to svmh.png in the current folder, and the caller
%   says so. Headless under Octave, gnuplot draws (its cairo terminals write
%   PNG and PDF without Ghostscript), in DejaVu Sans, named, so that an SVG
%   names it too. Under Octave, a history that could not be saved at exit is
%   not tried (SVMH_SKIP_UNWRITABLE_HISTORY), so a batch run ends quietly.
on_screen = false;
if isempty(file)
  if has_display()
    on_screen = true;
  else
    file = fullfile(pwd, 'svmh.png');
    printf('%s: no display, so the figure goes to %s\n', caller, file);
  end
end
if ~on_screen
  file = svmh_check_option(caller, 'file', file, 'file');
  folder = fileparts(file);
  if ~isempty(folder) && ~exist(folder, 'dir')
    error('svmh:badArgument', '%s: the folder of ''file'' (%s) does not exist', caller, ...
          svmh_library('printable_text', folder));
  end
  svmh_print_figure([], file, caller);  % refuses an unknown format before any drawing
end
if exist('OCTAVE_VERSION', 'builtin') && ~on_screen && ~has_display() && ...
   any(strcmp(available_graphics_toolkits(), 'gnuplot'))
  old_warning = warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
  warning(old_warning);
end
if on_screen
  f = figure('position', position);
else
  f = figure('visible', 'off', 'position', position);
end
if exist('OCTAVE_VERSION', 'builtin')
  svmh_skip_unwritable_history();
  if strcmp(get(f, '__graphics_toolkit__'), 'gnuplot')
    % Named, for gnuplot names no font of its own: its SVG would say "" or
    % ":Bold", which a viewer shows in a serif; this is the font cairo picks
    % for the PNG and the PDF.
    set(f, 'defaultaxesfontname', 'DejaVu Sans', 'defaulttextfontname', 'DejaVu Sans');
  end
end
end

function yes = has_display()
if exist('OCTAVE_VERSION', 'builtin')
  yes = ~isempty(getenv('DISPLAY')) || ~isempty(getenv('WAYLAND_DISPLAY'));
else
  yes = usejava('desktop') || feature('ShowFigureWindows');
end
end
