function octave_hostile_text()
% Names, units, dates and file names that a shell, gnuplot or Octave's print
% would read as commands or markup reach the plots as text: no command runs,
% every picture lands at exactly the name given and nowhere else, and its
% texts show what was written (control characters as \n, \t), a digit after
% an escaped character or a line break among them.
y = ((1:60)' / 10 - 3) .^ 2 - 2;
[p, h] = svmh(y, svmh_settings(y), 120, 20, 2, 3);
r = sin(1:80)' + 0.1 * cos(3 * (1:80))';
fit = svmh_fit(r, 'iter', 40, 'burn', 10, 'thin', 1, 'quiet', true);
% Two rolls' scores, as svmh_roll gives them, for the rolls' plot.
origin = (50:69)';
roll_a = struct('origin', origin, 'step', ones(20, 1), 'log_score', -1 + 0.1 * sin(origin), ...
                'crps', 0.5 + 0 * origin, 'pit', mod(0.37 * origin, 1), 'covered', ones(20, 1), ...
                'date', datenum(2001, 2, 1) + origin);
roll_b = setfield(roll_a, 'log_score', roll_a.log_score + 0.05 * cos(origin));
here = pwd();
work = tempname();
mkdir(work);
cd(work);  % where a command run from a text would leave its marker
back = onCleanup(@() leave(here, work));

% The text, and how a plot shows it.
texts = {
  'DAX `touch MARK_tick`', 'DAX `touch MARK_tick`'
  'it''s "DAX"', 'it''s "DAX"'
  '$(touch MARK_dollar) ${HOME}', '$(touch MARK_dollar) ${HOME}'
  '"; system "touch MARK_system"; "', '"; system "touch MARK_system"; "'
  sprintf('two\nlines\tand\x01'), 'two\nlines\tand\x01'
  'a \ b \\ c \n \140 \042', 'a \ b \\ c \n \140 \042'
  '100% %s %d %%', '100% %s %d %%'
  '$5 #2 &07 ''9', '$5 #2 &07 ''9'
  '|touch MARK_pipe', '|touch MARK_pipe'
  '^_{}@&~ <b>&amp; x_t^2 @x', '^_{}@&~ <b>&amp; x_t^2 @x'
  ['Z' char([195 188]) 'rich ' char([226 130 172])], ['Z' char([195 188]) 'rich ' char([226 130 172])]
};
for i = 1:rows(texts)
  [given, shown] = texts{i, :};
  % In the titles and the volatility axis' unit.
  svmh_plot(p, h, 'file', 'texts.svg', 'name', given, 'units', given, 'dates', datenum(2001, 2, 1:60));
  svg = svg_texts('texts.svg');
  for part = {'trace of phi', 'posterior density of sigma', 'volatility: posterior median and 5-95% band'}
    % On one line, or the name on a line of its own above (a long name).
    assert(any(strcmp(svg, [shown ': ' part{1}])) || ...
           (any(strcmp(svg, [shown ':'])) && any(strcmp(svg, part{1}))), ...
           'case %d: no title "%s: %s"', i, shown, part{1});
  end
  assert(any(strcmp(svg, ['volatility exp(h_t/2), ' shown])), 'case %d: the unit is not shown as written', i);
  [~, dates] = svmh_time_ticks(datenum(2001, 2, 1), datenum(2001, 4, 1), 'date', 8);
  assert(numel(dates) >= 3 && all(ismember(dates, svg)), 'case %d: the dates', i);
  svmh_residuals(setfield(fit, 'name', given), 'file', 'qq.svg');
  qq = svg_texts('qq.svg');
  heading = 'QQ plot of the standardised residuals against the normal law';
  assert(any(strcmp(qq, [shown ': ' heading])) || (any(strcmp(qq, [shown ':'])) && any(strcmp(qq, heading))), ...
         'case %d: the QQ plot''s title', i);
  % The rolls' plot: a model's name in the titles, the series' name above.
  svmh_roll_plot(roll_a, roll_b, 'names', {given, [given ' 2']}, 'name', given, 'file', 'rolls.svg');
  rolls = svg_texts('rolls.svg');
  assert(any(strcmp(rolls, [shown ', 1 day ahead (rising: better)'])), 'case %d: the rolls'' title', i);
  heading = 'cumulative log-score difference against';
  assert(any(strcmp(rolls, [shown ': ' heading])) || (any(strcmp(rolls, [shown ':'])) && ...
         any(strcmp(rolls, heading))), 'case %d: the series'' name over the rolls', i);
  % As tick labels, where gnuplot would read markup: the labels that show
  % dates; and as a text of its own, as a plot's key shows a name.
  f = svmh_figure('test', 'ticks.svg', [0 0 600 400]);
  plot(1:10);
  svmh_plot_text(gca, 'xticks', {given, 'plain'}, [3 7]);
  svmh_plot_text(gca, 'label', given, [0.1 0.8], [0.8 0.3 0]);
  svmh_print_figure(f, 'ticks.svg', 'test');
  close(f);
  labels = svg_texts('ticks.svg');
  assert(sum(strcmp(labels, shown)) == 2 && any(strcmp(labels, 'plain')), ...
         'case %d: the tick label and the key', i);
end

% File names: each picture at exactly its name, relative or not.
files = {
  'DAX''s volatility.png'
  'x''; system "touch MARK_file"; ''.png'
  '|touch MARK_pipe.png'
  sprintf('new\nline.svg')
  '`touch MARK_back`.pdf'
  '$(touch MARK_dollar).png'
  'back\slash \140 %s @ ^_{}&~.svg'
  ['Z' char([195 188]) 'rich.pdf']
  '-dsvg.png'
  ' leading space.PNG'
  fullfile(work, 'an absolute name.svg')
};
mkdir('files');
cd('files');
magic = struct('png', [137 80 78 71], 'pdf', double('%PDF'), 'svg', double('<?xm'));
expected = {};
for i = 1:numel(files)
  svmh_plot(p, h, 'file', files{i}, 'name', 'DAX');
  [~, name, ext] = fileparts(files{i});
  in = fopen(files{i}, 'r');
  assert(in >= 0, 'case %d: %s was not written', i, files{i});
  head = fread(in, 4, 'uint8')';
  fclose(in);
  assert(isequal(head, magic.(lower(ext(2:end)))), 'case %d: %s is no %s', i, files{i}, ext);
  if strncmp(files{i}, work, numel(work))
    expected{end + 1} = fullfile('..', [name ext]);
  else
    expected{end + 1} = files{i};
  end
end
svmh_residuals(fit, 'file', 'qq `touch MARK_qq` it''s.png');
expected{end + 1} = 'qq `touch MARK_qq` it''s.png';
svmh_roll_plot(roll_a, 'file', 'rolls `touch MARK_roll` $(id) it''s.pdf');
expected{end + 1} = 'rolls `touch MARK_roll` $(id) it''s.pdf';
listed = dir('.');
listed = sort({listed(~[listed.isdir]).name});
inside = sort(expected(~strncmp(expected, '..', 2)));
assert(isequal(listed, inside), 'the folder holds other files than the pictures: %s', strjoin(listed, ' | '));
assert(exist(fullfile(work, 'an absolute name.svg'), 'file') == 2);
cd(work);
assert(isempty(dir('MARK*')) && isempty(dir(fullfile('files', 'MARK*'))), 'a command ran from a text');
assert(isempty(findall(0, 'type', 'figure')), 'a plot left a figure open');
printf('octave_hostile_text: passed\n');
end

% The texts of an SVG picture, entities decoded; raises when a & is left
% bare, which no XML reader takes.
function texts = svg_texts(file)
svg = fileread(file);
bare = regexp(svg, '&(?!(amp|lt|gt|quot|apos|#[0-9]+);)', 'once');
assert(isempty(bare), '%s holds a bare &, so it is no XML', file);
texts = regexp(svg, '<text[^>]*>(.*?)</text>', 'tokens');
texts = cellfun(@(t) regexprep(t{1}, '<[^>]*>', ''), texts, 'UniformOutput', false);
for entity = {'&lt;', '<'; '&gt;', '>'; '&quot;', '"'; '&apos;', ''''; '&amp;', '&'}'
  texts = strrep(texts, entity{1}, entity{2});
end
end

function leave(here, work)
cd(here);
confirm_recursive_rmdir(false);
rmdir(work, 's');
end
