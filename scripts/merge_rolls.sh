#!/usr/bin/env bash
# The tables of rolling forecasts that the shares of one run wrote
# (svmh --roll-share I/N ... --roll-out PART) made into the table the whole
# run writes on one machine, byte for byte: one header, the rows in the order
# of their origins and days ahead.
#   merge_rolls.sh OUT PART...
# The tool does it (svmh --merge --roll-out OUT PART...): it reads each part
# as --compare reads a table (a last row without its newline is a row),
# refuses parts whose headers differ, a row (origin and day ahead) that two
# parts hold, an OUT that is a part or a folder, and writes OUT whole or not
# at all (a file it replaces keeps its mode). The tool is $SVMH, else the
# build's beside this script, else svmh on the PATH.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: merge_rolls.sh OUT PART..." >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
svmh=${SVMH:-}
if [ -z "$svmh" ]; then
  if [ -x "$here/../build/bin/svmh" ]; then
    svmh=$here/../build/bin/svmh
  else
    svmh=svmh
  fi
fi
out=$1
shift
exec "$svmh" --merge --roll-out "$out" -- "$@"
