#!/bin/bash
# Rewrites the help made from the library's tables (the reference, the
# settings' list in docs/models.md, help svmh_settings) after a table changed.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SVMH_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target svmh_help_blocks -j "$(nproc)" >/dev/null
"$build/bin/svmh_help_blocks" --write "$top"
