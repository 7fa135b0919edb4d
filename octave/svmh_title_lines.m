function heading = svmh_title_lines(name, what, width)
% SVMH_TITLE_LINES  A panel's title with the series' name, in lines that fit.
%
%   heading = svmh_title_lines('DAX', 'trace of phi', 48)   'DAX: trace of phi'
%
%   "name: what" where it fits in width characters; else the name with its
%   colon in lines of at most width characters, broken at spaces (a word
%   longer than that stays whole), above what: a cell of lines for
%   SVMH_PLOT_TEXT. Without a name, what alone.
if isempty(name)
  heading = what;
  return;
end
if numel(name) + 2 + numel(what) <= width
  heading = [name ': ' what];
  return;
end
heading = [svmh_word_lines([name ':'], width), {what}];
end
