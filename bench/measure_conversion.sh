#!/bin/sh
# A whole conversion as a process, against the least program that reads the same info.txt
# and appends a file of the same size (baseline_conversion.cpp): instruction counts
# (valgrind), wall time (hyperfine) and peak memory (GNU time), each where installed.
#
#   bench/measure_conversion.sh path/to/tamrix [command word, default 2]
set -eu
tamrix=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
word=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../examples/info.txt" "$work/"
${CXX:-g++} -O2 -std=c++20 -o "$work/baseline" "$here/baseline_conversion.cpp"
cd "$work"
"$tamrix" "$word" >/dev/null
scene=$(ls ./*.pov)
bytes=$(wc -c <"$scene")
rm -f ./*.pov
echo "scene: $bytes bytes"
if command -v valgrind >/dev/null; then
    for run in "$tamrix $word" "./baseline $bytes"; do
        # shellcheck disable=SC2086
        printf '%s: ' "$run"; valgrind --tool=callgrind --callgrind-out-file=/dev/null $run 2>&1 >/dev/null | sed -n 's/.*refs: *//p'
        rm -f ./*.pov
    done
fi
if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 100 --runs 2000 --prepare "rm -f $scene baseline.pov" \
        -n tamrix "$tamrix $word" -n baseline "./baseline $bytes"
fi
if [ -x /usr/bin/time ]; then
    for run in "$tamrix $word" "./baseline $bytes"; do
        # shellcheck disable=SC2086
        printf '%s: ' "$run"; /usr/bin/time -v $run 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): */peak kB /p'
        rm -f ./*.pov
    done
fi
