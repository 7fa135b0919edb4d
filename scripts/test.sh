#!/usr/bin/env bash
# The whole test suite on a fresh machine: installs what is missing, builds,
# and runs every test: the release build (unit, Octave, Python and validation
# tests, and the manual's examples: label docs),
# the C++ suite again under AddressSanitizer with UndefinedBehaviorSanitizer
# and LeakSanitizer (but for the statistical checks of rolling forecasts,
# thousands of fits whose code the unit tests cover), the threaded tests under
# ThreadSanitizer (the chains', the origins' and a chain's own threads), the
# pinned chains again from Clang's build, and a short run of each fuzzer from
# its committed corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/install_deps.sh"

echo "== release build"
"$top/scripts/build.sh"
(cd "$top/build" && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSVMH_BUILD_TESTS=ON \
  -DSVMH_SANITIZE=address,undefined >/dev/null
cmake --build "$top/build-asan" -j "$jobs"
(cd "$top/build-asan" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$jobs" -LE octave -E '^RollingValidation\.')

echo "== ThreadSanitizer"
cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSVMH_BUILD_TESTS=ON -DSVMH_SANITIZE=thread >/dev/null
cmake --build "$top/build-tsan" -j "$jobs" --target concurrency_test chain_runs_test chain_outputs_test validation_test \
  draws_csv_test path_stream_test cli_test rolling_test golden_run_test returns_model_test
(cd "$top/build-tsan" &&
  TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R 'Concurrency|Threads')

echo "== the pinned chains built by Clang"
# The chains must not depend on the compiler: the same golden runs, bit for
# bit, from Clang's optimised build as from GCC's.
CXX=clang++ cmake -S "$top" -B "$top/build-clang" -DCMAKE_BUILD_TYPE=Release -DSVMH_BUILD_TESTS=ON \
  -DSVMH_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build-clang" -j "$jobs" --target golden_run_test returns_model_test
(cd "$top/build-clang" && ctest --output-on-failure -j "$jobs" -R 'GoldenRun|ChainIsBitForBit|FullModelChainIsBitForBit')

echo "== fuzzing"
CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSVMH_FUZZ=ON \
  -DSVMH_BUILD_TESTS=OFF -DSVMH_SANITIZE=address,undefined,fuzzer-no-link >/dev/null
cmake --build "$top/build-fuzz" -j "$jobs" --target cli_parse_fuzzer gateway_fuzzer
(cd "$top/build-fuzz" && ctest --output-on-failure -L fuzz)
