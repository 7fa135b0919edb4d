function v = svmh_check_option(caller, name, v, kind, n)
% SVMH_CHECK_OPTION  Checks one argument of the svmh functions.
%
%   v = svmh_check_option(caller, name, v, kind)
%   v = svmh_check_option(caller, name, v, kind, n)
%
%   Returns v in its working form, or raises svmh:badArgument naming the
%   caller and the argument. Kinds:
%     'flag'   true or false (logical, or the numbers 0 and 1)
%     'count'  a whole number >= 1
%     'chains', 'horizon', 'threads'  the fit's counts, as the library
%              checks them for every front end: a whole number from 1 to
%              max_chains, max_horizon or max_threads of its shared table
%     'file'   a file to write: a non-empty text that does not name a folder
%     'text'   a text (one row of characters), or empty: returned as ''
%     'positive'  a finite number > 0
%     'annualize' the periods in a year: a finite number from 1 to 1e6, as
%              the tool's --annualize
%     'labels' n finite numbers, one for each row (the chain of each draw)
%     'times'  whole numbers in 1..n
%     'offset' a finite number >= 0, or [] for the default
%     'axis'   n finite numbers (dates or times of the n points)
%     'kernel' the chain, 'single' (svmh) or 'block' (svmh_block)
switch kind
  case 'flag'
    ok = isscalar(v) && (islogical(v) || (isnumeric(v) && isreal(v) && any(v == [0 1])));
    what = 'true or false';
    if ok
      v = logical(v);
    end
  case 'count'
    ok = isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && v >= 1 && v == fix(v);
    what = 'a whole number >= 1';
  case {'chains', 'horizon', 'threads'}
    % The library's count of a fit, its limit the shared table's.
    try
      svmh_library('check_fit_count', kind, v, ['''' name '''']);
    catch err
      error(err.identifier, '%s: %s', caller, svmh_library_message(err.message));
    end
    v = double(v);
    return;
  case 'file'
    ok = ischar(v) && ~isempty(v) && rows(v) == 1 && all(v ~= 0);
    what = 'a file name (with no NUL character)';
    if ok && svmh_library('names_a_folder', v)
      error('svmh:badArgument', '%s: ''%s'' must name a file, but %s is a folder', caller, name, ...
            svmh_library('printable_text', v));
    end
  case 'text'
    ok = (ischar(v) && (isempty(v) || rows(v) == 1)) || (isnumeric(v) && isempty(v));
    what = 'a text (one row of characters)';
    if ok && isempty(v)
      v = '';
    end
  case 'positive'
    ok = isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && v > 0;
    what = 'a finite number > 0';
    if ok
      v = double(v);
    end
  case 'annualize'
    shared = svmh_library('shared_constants');
    ok = isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && ...
         v >= shared.annualize_min && v <= shared.annualize_max;
    what = sprintf('the periods in a year, a finite number from %g to %g', ...
                   shared.annualize_min, shared.annualize_max);
    if ok
      v = double(v);
    end
  case 'labels'
    ok = isnumeric(v) && isreal(v) && numel(v) == n && all(isfinite(v(:)));
    what = sprintf('%d finite numbers, one for each row of the draws', n);
  case 'times'
    ok = isnumeric(v) && isreal(v) && ~isempty(v) && isvector(v) && all(isfinite(v(:))) && ...
         all(v(:) == fix(v(:))) && all(v(:) >= 1 & v(:) <= n);
    what = sprintf('whole numbers from 1 to %d', n);
  case 'offset'
    ok = isempty(v) || (isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && v >= 0);
    what = 'a finite number >= 0';
    if ok && ~isempty(v)
      v = double(v);
    end
  case 'axis'
    ok = isnumeric(v) && isreal(v) && numel(v) == n && all(isfinite(v(:)));
    what = sprintf('%d finite numbers, one for each point', n);
  case 'kernel'
    ok = ischar(v) && any(strcmp(v, {'single', 'block'}));
    what = '''single'' or ''block''';
  otherwise
    error('svmh:badArgument', 'svmh_check_option: unknown kind %s', kind);
end
if ~ok
  error('svmh:badArgument', '%s: ''%s'' must be %s', caller, name, what);
end
end
