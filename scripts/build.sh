#!/usr/bin/env bash
# Configures and builds svmh and its tests into build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DSVMH_BUILD_TESTS=ON -DSVMH_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$top/build" -j "$(nproc)"
