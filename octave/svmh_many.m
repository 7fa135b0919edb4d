function results = svmh_many(ys, settings, n_iter, n_burn, n_thin, seeds, varargin)
% SVMH_MANY  svmh over many series or seeds, in parallel processes.
%
%   results = svmh_many(ys, settings, n_iter, n_burn, n_thin, seeds)
%   results = svmh_many(..., 'workers', 4, 'outputs', 1, 'kernel', 'block', 'quiet', true)
%   results = svmh_many(..., 'kernel', 'block', 'threads', 8)
%
%   ys is a cell array of series (or one series, run with every seed); seeds
%   holds one seed per chain (or one for all). Every call stands alone and is
%   deterministic, so the chains are those of the same calls made one after
%   another. With more than one worker the chains run in separate processes
%   through pararrayfun of Octave's parallel package (Debian: octave-parallel);
%   without it, or with 'workers', 1, they run one after another.
%
%   Progress: one after another, each chain shows its own ruler, whole; with
%   several workers the chains run quietly and the chains done are counted
%   with the time left (the workers' rulers would run into each other): on
%   a terminal one line redrawn, "svmh_many: 2/4 chains done, about 3 min
%   left", and where the output is not a terminal (a log file, a pipe) a
%   line for each count. 'quiet', true shows nothing.
%
%   'kernel' chooses the chain: 'single' (the default) runs svmh, 'block'
%   runs svmh_block, the block kernel's chain for the same posterior (see
%   help svmh_block).
%
%   'threads' is the most threads the chains use, 1 to max_threads of
%   svmh_library('shared_constants') [one a chain]: the chains run one after
%   another, or one a worker at a time, and the block kernel's path step of
%   each on its share of the threads, svmh_library('path_threads', threads,
%   chains at a time) (all of them one after another). The draws are the
%   same for any threads; svmh's sweep is sequential and takes none.
%
%   'model' runs the model on the returns instead (a struct as svmh_fit
%   makes it, see help svmh_library, 'returns_chain'): ys are then the
%   returns themselves, NaN on a missing day, and the kernel the block one.
%
%   'choices' (a cell {name, value, ...} as svmh_fit takes them: 'fix',
%   'mu=0', 'sigma2_prior', 'gamma', 'sigma2_B', 0.1, 'h0_scale', 5, and a
%   model's priors by name) sets what the ten slots of settings cannot hold,
%   as svmh_fit sets it [{}].
%
%   results is a struct array, one element per chain, with fields
%   param_draws, path_draws ([] with 'outputs', 1), ok, identifier, message
%   and threads (those the chain's path step was given):
%   a chain that fails carries its error as data instead of ending the others.

opts = svmh_options('svmh_many', struct('workers', 1, 'outputs', 2, 'kernel', 'single', 'quiet', false, ...
                                        'model', [], 'threads', [], 'choices', {{}}), varargin);
quiet = svmh_check_option('svmh_many', 'quiet', opts.quiet, 'flag');
workers = svmh_check_option('svmh_many', 'workers', opts.workers, 'count');
outputs = opts.outputs;
if ~(isnumeric(outputs) && isscalar(outputs) && any(outputs == [1 2]))
  error('svmh:badArgument', 'svmh_many: ''outputs'' must be 1 or 2');
end
kernel = svmh_check_option('svmh_many', 'kernel', opts.kernel, 'kernel');
model = opts.model;
choices = opts.choices;
if ~iscell(choices) || mod(numel(choices), 2) ~= 0
  error('svmh:badArgument', 'svmh_many: ''choices'' must be a cell of names and values, in pairs');
end
if ~isempty(model) && ~isstruct(model)
  error('svmh:badArgument', 'svmh_many: ''model'' must be a model on the returns (a struct) or []');
end
if ~iscell(ys)
  ys = {ys};
end
if isempty(ys) || isempty(seeds) || ~isnumeric(seeds)
  error('svmh:badArgument', 'svmh_many: give at least one series (ys) and one seed (seeds)');
end
n = max(numel(ys), numel(seeds));
if (numel(ys) ~= 1 && numel(ys) ~= n) || (numel(seeds) ~= 1 && numel(seeds) ~= n)
  error('svmh:badArgument', 'svmh_many: give one series or one seed, or as many of each');
end
pick = @(c, i) c{min(i, numel(c))};
seed_cells = num2cell(seeds);
parallel = workers > 1 && n > 1 && svmh_parallel_available();
threads = 1;  % each chain's path step
if ~isempty(opts.threads)
  threads = svmh_check_option('svmh_many', 'threads', opts.threads, 'threads');
  threads = svmh_library('path_threads', threads, chains_at_once(parallel, workers, n));
end
chain = @(i) svmh_one_chain(pick(ys, i), settings, n_iter, n_burn, n_thin, pick(seed_cells, i), ...
                            outputs, kernel, quiet || parallel, model, threads, choices);
if parallel
  % The chain is a function of its own file: a worker process cannot call a
  % subfunction of this one.
  if ~quiet
    printf('svmh_many: %d chains on %d workers\n', n, workers);
  end
  count = [];
  if ~quiet
    count = @(done, seconds) chains_done_text(done, n, seconds);
  end
  cells = svmh_on_workers('svmh_many', workers, chain, n, count);
else
  cells = arrayfun(chain, 1:n, 'UniformOutput', false);
end
results = [cells{:}];
end

% The chains side by side: one a worker, or one at a time.
function k = chains_at_once(parallel, workers, n)
k = 1;
if parallel
  k = min(workers, n);
end
end

% "svmh_many: 2/4 chains done, about 3 min left", the time left in the
% library's words (none once all are done).
function text = chains_done_text(done, n, seconds)
text = sprintf('svmh_many: %d/%d chains done', done, n);
left = svmh_library('time_left_text', done, n, seconds);
if ~isempty(left)
  text = [text ', ' left];
end
end
