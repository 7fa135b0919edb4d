#!/usr/bin/env bash
# Configures and builds svmh, its tests, benchmarks and Python package into
# build/, then installs the Python package for Debian's interpreter
# (/usr/bin/python3, which sees Debian's numpy and xarray), so that
# `/usr/bin/python3 -c "import svmh"` works from any folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DSVMH_BUILD_TESTS=ON \
  -DSVMH_BUILD_BENCHMARKS=ON -DSVMH_BUILD_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build "$top/build" -j "$(nproc)"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" cmake --install "$top/build" --component python >/dev/null
