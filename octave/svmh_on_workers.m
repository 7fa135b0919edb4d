function cells = svmh_on_workers(caller, workers, job, n, count)
% SVMH_ON_WORKERS  Jobs in worker processes of Octave's parallel package.
%
%   cells = svmh_on_workers('svmh_many', workers, job, n, count)
%
%   job(i) for i = 1..n on min(workers, n) processes, through the calls the
%   package's parcellfun makes; job must call a function of its own file (a
%   worker process cannot call a subfunction). cells{i} is job(i)'s result.
%   count, when not [], gives the line of the jobs done, count(done,
%   seconds), shown as each job arrives: on a terminal redrawn on one line
%   (the rest of the line cleared, for a line that may shorten), elsewhere
%   (a log, a pipe) a line each. Workers left from an interrupted call are
%   started afresh. See SVMH_PARALLEL_AVAILABLE.
workers = __parcellfun_set_nproc_used__(min(workers, n));
try
  __parcellfun_initialize_job__(job, pwd(), path(), 1);
catch  % workers left from an interrupted call: start them afresh
  parcellfun_set_nproc(0);
  if __parcellfun_set_nproc_used__(workers) ~= workers
    error('svmh:workersFailed', '%s: could not start %d worker processes', caller, workers);
  end
  __parcellfun_initialize_job__(job, pwd(), path(), 1);
end
show = ~isempty(count);
terminal = show && svmh_output_is_terminal();
start = tic();
cells = cell(1, n);
sent = 0;
for done = 1:n
  while sent < n && __parcellfun_send_next_args__(sent + 1, {sent + 1})
    sent = sent + 1;
  end
  [i, result] = __parcellfun_get_next_result__();
  cells(i) = result;
  if show
    text = count(done, toc(start));
    if terminal
      printf('\r%s\033[K', text);
    else
      printf('%s\n', text);
    end
    fflush(stdout);
  end
end
if terminal
  printf('\n');
end
end
