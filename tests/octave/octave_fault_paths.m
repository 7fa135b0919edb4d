function octave_fault_paths(series_file)
% Failing calls in a real host: the phi guard ends a pathological run with its
% message in bounded time, a call whose results cannot fit in memory is
% refused before anything is allocated, and memory stays flat over many calls,
% failing ones included.
y = load(series_file);
y = y(1:200);
s = svmh_settings();  % the settings table's defaults

% phi01_init = 0.3 is phi = -0.4: the starting path's least-squares estimate
% of phi lies six standard deviations below 0.
confused = s;
confused(8) = 0.3;
tic;
[caught, err] = call_fails(@() svmh(y, confused, 50, 0, 1, 1));
elapsed = toc;
assert(caught, 'the phi guard did not end the run');
assert(err.identifier, 'svmh:phiProposalsExhausted');
assert(! isempty(strfind(err.message, 'least-squares estimate of phi is -0.35')), err.message);
assert(! isempty(strfind(err.message, '2*phi01_init - 1')), err.message);
assert(elapsed < 60, sprintf('the phi guard took %.1f s', elapsed));

% 4 million draws of 1000 points: 32 GB of results, refused unless the
% machine could hold them.
available = meminfo_available_bytes();
if available < 8 * 4e6 * 1003
  [caught, err] = call_fails(@() svmh([y; y; y; y; y], s, 4e6, 0, 1, 1), 2);
  assert(caught, 'a call too large for memory was not refused');
  assert(err.identifier, 'svmh:outOfMemory');
  assert(! isempty(strfind(err.message, 'GB of memory')), err.message);
else
  printf('octave_fault_paths: %.0f GB available, memory refusal not tried\n', available / 1e9);
end

% The index error of an empty series with no iteration, and a one-point
% series with no iteration, which runs.
[caught, err] = call_fails(@() svmh(zeros(0, 1), s, 0, 0, 1, 1));
assert(caught && strcmp(err.identifier, 'svmh:indexError'), 'T = 0 gave no index error');
[p, h] = svmh(0.5, s, 0, 0, 1, 1);
assert(size(p), [0 3]);
assert(size(h), [0 1]);

% A state that stops being finite is said, with its identifier.
lastwarn('');
degenerate = s;
degenerate(4) = 1e300;
p = svmh(y(1:50), degenerate, 20, 0, 1, 1);
[message, id] = lastwarn();
assert(id, 'svmh:nonFiniteDraws');
assert(! isempty(strfind(message, 'at iteration 1')), message);

% Memory stays flat: valid calls, refusals and run failures, 1000 in all.
for i = 1:30
  one_round(y, s);
end
before = rss_bytes();
for i = 1:334
  one_round(y, s);
end
growth = rss_bytes() - before;
printf('octave_fault_paths: resident size grew by %.0f kB over 1002 calls\n', growth / 1024);
assert(growth < 4 * 2^20, sprintf('resident size grew by %.0f kB', growth / 1024));
printf('octave_fault_paths: passed\n');
end

function one_round(y, s)
p = svmh(y, s, 20, 0, 1, 1);
call_fails(@() svmh(y, s, 20, 0, 0, 1));
call_fails(@() svmh(zeros(0, 1), s, 0, 0, 1, 1));
end

function [caught, err] = call_fails(f, nargout_asked)
caught = false;
err = [];
try
  if nargin > 1 && nargout_asked == 2
    [a, b] = f();
  else
    f();
  end
catch e
  caught = true;
  err = e;
end
end

function b = meminfo_available_bytes()
text = fileread('/proc/meminfo');
kib = sscanf(text(strfind(text, 'MemAvailable:'):end), 'MemAvailable: %f');
b = kib * 1024;
end

function b = rss_bytes()
text = fileread('/proc/self/status');
kib = sscanf(text(strfind(text, 'VmRSS:'):end), 'VmRSS: %f');
b = kib * 1024;
end
