#!/usr/bin/env bash
# svmh_folder.sh with several jobs gives, for every series, the files of a
# serial svmh run with the seed derived from the series' name; names with
# shell syntax, quotes, spaces and newlines are only names.
#   svmh_folder_test.sh SVMH SCRIPT SERIES_FILE
set -euo pipefail
svmh=$(realpath "$1") script=$(realpath "$2") series=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
names=(index_1 index_2 'index $(touch "$MARK")' 'index `touch "$MARK"` "q'"'"'' $'-index\nwith a newline')
for i in 1 2 3 4 5; do
  sed -n "$((i * 40)),$((i * 40 + 149))p" "$series" > "$work/in/${names[i - 1]}.txt"
done
export MARK=$work/marker
out='out $(touch "$MARK") `touch "$MARK"`'
cd "$work"
# Two bad series among them: the good ones still finish, the bad ones are
# listed, and the status says so.
printf '1\n2\nabc\n' > "$work/in/broken.txt"
printf '0.5\n' > "$work/in/short.txt"
status=0
SVMH=$svmh "$script" in "$out" 3 --iter 300 --burn 50 --thin 5 2> "$work/err" || status=$?
[ ! -e "$MARK" ] || { echo "a name was run as a command"; exit 1; }
[ "$status" = 1 ] || { echo "exit status $status, expected 1"; cat "$work/err"; exit 1; }
grep -q '2 series failed' "$work/err" || { cat "$work/err"; exit 1; }
grep -q "^  in/broken.txt$" "$work/err" || { cat "$work/err"; exit 1; }
grep -q "^  in/short.txt$" "$work/err" || { cat "$work/err"; exit 1; }
grep -q "line 3 'abc' is not a number" "$work/err" || { cat "$work/err"; exit 1; }
for name in "${names[@]}"; do
  seed=$(($(printf '%s' "$name" | cksum | cut -d' ' -f1) % 2147483648))
  "$svmh" --quiet --iter 300 --burn 50 --thin 5 --seed "$seed" --params-out "$work/p.csv" \
    --paths-out "$work/h.csv" "$work/in/$name.txt"
  cmp "$work/p.csv" "$work/$out/$name.params.csv"
  cmp "$work/h.csv" "$work/$out/$name.paths.csv"
done
written=("$work/$out"/*)
[ ${#written[@]} = 10 ] || { ls "$work/$out"; exit 1; }
echo "svmh_folder_test: passed"
