function [heading, scale] = svmh_title_lines(name, what, width, widest)
% SVMH_TITLE_LINES  A panel's title with the series' name, in lines that fit.
%
%   heading = svmh_title_lines('DAX', 'trace of phi', 48)   'DAX: trace of phi'
%   [heading, scale] = svmh_title_lines(name, what, 46, 64)
%
%   "name: what" where it fits in width characters; else, with widest given,
%   "name: what" still on one line up to widest characters, in a font scale
%   times the title's own (width over its length), so that it spans width
%   characters of the full font; else the name with its colon in lines of
%   at most width characters, broken at spaces (a word longer than that
%   stays whole), above what: a cell of lines for SVMH_PLOT_TEXT, scale 1.
%   Without a name, what alone.
if nargin < 4
  widest = width;
end
scale = 1;
if isempty(name)
  heading = what;
  return;
end
heading = [name ': ' what];
if numel(heading) <= width
  return;
end
if numel(heading) <= widest
  scale = width / numel(heading);
  return;
end
heading = [svmh_word_lines([name ':'], width), {what}];
end
