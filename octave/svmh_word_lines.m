function lines = svmh_word_lines(text, width)
% SVMH_WORD_LINES  A text in lines of at most width characters, broken at spaces.
%
%   svmh_word_lines('t errors and leverage', 10)   {'t errors', 'and', 'leverage'}
%
%   A word longer than width stays whole on a line of its own; an empty text
%   is one empty line.
if isempty(text)
  lines = {''};
  return;
end
words = strsplit(text, ' ');
lines = words(1);
for w = words(2:end)
  if numel(lines{end}) + 1 + numel(w{1}) <= width
    lines{end} = [lines{end} ' ' w{1}];
  else
    lines{end + 1} = w{1};
  end
end
end
