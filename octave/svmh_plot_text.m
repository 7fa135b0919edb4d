function shown = svmh_plot_text(ax, part, value, ticks, varargin)
% SVMH_PLOT_TEXT  A text of an svmh plot, shown exactly as written.
%
%   svmh_plot_text(ax, 'title', text)           also 'xlabel' and 'ylabel'
%   svmh_plot_text(ax, 'title', {line1, line2}) a title of several lines
%   svmh_plot_text(ax, 'xticks', labels, ticks)  tick marks at ticks, a label each
%   svmh_plot_text(ax, 'label', text, [x y], colour)  a text of its own at (x, y)
%                                               of the axes' box (0 to 1, beyond
%                                               it outside), left-aligned: a key
%   shown = svmh_plot_text(...)                 the text (or labels) as handed over
%
%   Every text of the svmh plots goes through here, so that a name, a unit or
%   a date reaches the plotting backend as text and nothing else: with the
%   interpreter 'none' (no TeX), its control characters shown as the tool
%   shows them (\n, \t, \x01). Under Octave's gnuplot toolkit, which writes
%   each text into a gnuplot command between double quotes where a backquote
%   runs a command, every character but letters, digits, the space and
%   . , : ; ( ) + = / - goes as an octal escape (a backquote as \0140, which
%   gnuplot never runs), and bytes of UTF-8 as they are. gnuplot draws tick
%   labels as enhanced text, where no escape shows every character, so there
%   the labels are texts of their own below blank tick marks, drawn at the
%   axes' limits of the moment: call it once the limits are set.
gnuplot = exist('OCTAVE_VERSION', 'builtin') && ...
          strcmp(get(ancestor(ax, 'figure'), '__graphics_toolkit__'), 'gnuplot');
if strcmp(part, 'xticks')
  if ~iscell(value) || numel(value) ~= numel(ticks)
    error('svmh:badArgument', 'svmh_plot_text: give one label for each tick');
  end
  shown = cellfun(@(t) as_handed(t, gnuplot), value, 'UniformOutput', false);
  if gnuplot
    set(ax, 'xtick', ticks, 'xticklabel', repmat({' '}, 1, numel(ticks)));
    % A few pixels below the axis, where gnuplot puts its own tick labels.
    limits = get(ax, 'ylim');
    pixels = getpixelposition(ax);
    below = limits(1) - 5 * diff(limits) / max(pixels(4), 1);
    for i = 1:numel(ticks)
      text(ticks(i), below, shown{i}, 'parent', ax, 'interpreter', 'none', ...
           'horizontalalignment', 'center', 'verticalalignment', 'top', ...
           'clipping', 'off', 'fontsize', get(ax, 'fontsize'));
    end
  else
    set(ax, 'xtick', ticks, 'xticklabel', shown, 'ticklabelinterpreter', 'none');
  end
  return;
end
if strcmp(part, 'label')
  shown = as_handed(value, gnuplot);
  text(ticks(1), ticks(2), shown, 'parent', ax, 'units', 'normalized', 'interpreter', 'none', ...
       'color', varargin{1}, 'horizontalalignment', 'left', 'verticalalignment', 'middle', ...
       'clipping', 'off', 'fontsize', get(ax, 'fontsize'));
  return;
end
if strcmp(part, 'title') && iscell(value)
  shown = cellfun(@(t) as_handed(t, gnuplot), value(:)', 'UniformOutput', false);
  if gnuplot  % the break: a text's own newlines and backslashes are escaped above
    shown = [sprintf('%s\\0012', shown{1:end - 1}), shown{end}];
  end
else
  shown = as_handed(value, gnuplot);
end
switch part
  case 'title'
    title(ax, shown, 'interpreter', 'none');
  case 'xlabel'
    xlabel(ax, shown, 'interpreter', 'none');
  case 'ylabel'
    ylabel(ax, shown, 'interpreter', 'none');
  otherwise
    error('svmh:badArgument', 'svmh_plot_text: unknown part %s', part);
end
end

function s = as_handed(s, gnuplot)
if ~(ischar(s) && (isempty(s) || size(s, 1) == 1))
  error('svmh:badArgument', 'svmh_plot_text: a text must be one row of characters');
end
if isempty(s)
  s = '';
  return;
end
s = svmh_library('printable_text', s);
if gnuplot
  plain = ismember(s, ['A':'Z' 'a':'z' '0':'9' ' .,:;()+=/-']) | double(s) >= 128;
  parts = num2cell(s);
  % Four digits, 0 first: gnuplot reads an escape that begins with 0 as up
  % to four digits, so '\045' before a digit would take it in ('\0451' is a
  % ')') and '\012' before a 1 would be a Q.
  parts(~plain) = arrayfun(@(c) sprintf('\\0%03o', double(c)), s(~plain), 'UniformOutput', false);
  s = [parts{:}];
end
end
