#!/bin/sh
# A whole conversion as a process, against two floors that read the same info.txt and
# append a file of the same size:
#   floor-c    floor_conversion.c, static C with plain system calls: the least a process
#              doing this I/O costs;
#   floor-c++  baseline_conversion.cpp, C++ with stdio, linked the way the program is
#              (statically when the program is static).
# Measured: wall time in paired runs (paired_runs.c: the program and a floor run by turns,
# 200 pairs a round; the median of each and of the pairs' ratios), and, each where its tool
# is installed, instructions (valgrind callgrind), system calls (strace -c), peak memory
# (GNU time) and hyperfine's figures for reference.
# The scene file exists throughout, as on a second conversion of a view.
# Every program compared is run from a copy made the same way (cp into the scratch
# directory): how a program file came to be written changes how fast it starts (one the
# linker wrote runs slower than a copy of it), so a copy of ours against the linker's
# output of the floors would flatter us.
#
#   bench/measure_conversion.sh path/to/tamrix [command word, default 2] [rounds, default 10]
set -eu
built=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
word=${2:-2}
rounds=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../examples/info.txt" "$work/"

static=
if ! readelf -l "$built" 2>/dev/null | grep -q 'program interpreter'; then static=-static; fi
mkdir "$work/linked"
${CC:-cc} -O2 -static -o "$work/linked/floor-c" "$here/floor_conversion.c"
${CXX:-g++} -O2 -std=c++20 $static -o "$work/linked/floor-c++" "$here/baseline_conversion.cpp"
${CC:-cc} -O2 -o "$work/paired-runs" "$here/paired_runs.c"
# The programs compared, each copied the same way.
cp "$built" "$work/tamrix"
cp "$work/linked/floor-c" "$work/floor-c"
cp "$work/linked/floor-c++" "$work/floor-c++"
tamrix=$work/tamrix

cd "$work"
"$tamrix" "$word" >/dev/null
scene=$(ls ./*.pov)
bytes=$(wc -c <"$scene")
linked=dynamically
[ -n "$static" ] && linked=statically
echo "tamrix: linked $linked; scene: $bytes bytes; every program run from a copy made with cp"
./floor-c "$bytes" >/dev/null
./floor-c++ "$bytes" >/dev/null

runs() {
    printf '%s\n' "tamrix $tamrix $word" "floor-c ./floor-c $bytes" "floor-c++ ./floor-c++ $bytes"
}

if command -v valgrind >/dev/null; then
    echo
    echo "instructions (callgrind):"
    runs | while read -r name program argument; do
        printf '  %-10s %s\n' "$name" "$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$argument" 2>&1 >/dev/null |
            sed -n 's/.*refs: *//p')"
    done
fi

if command -v strace >/dev/null; then
    echo
    echo "system calls (strace -c):"
    runs | while read -r name program argument; do
        strace -f -c -o "$work/calls" "$program" "$argument" >/dev/null
        printf '  %-10s %s\n' "$name" "$(awk '$NF == "total" { print $4 }' "$work/calls")"
    done
fi

if [ -x /usr/bin/time ]; then
    echo
    echo "peak memory (GNU time, maximum resident set):"
    runs | while read -r name program argument; do
        printf '  %-10s %s kB\n' "$name" "$(/usr/bin/time -v "$program" "$argument" 2>&1 >/dev/null |
            sed -n 's/.*Maximum resident set size (kbytes): *//p')"
    done
fi

echo
echo "wall time (paired runs: $rounds rounds of 200 pairs each; medians in microseconds, ratio the median of the pairs'):"
printf '  %-6s %-8s %-8s %-7s %-8s %-9s %-7s\n' round tamrix floor-c ratio tamrix floor-c++ ratio
round=1
while [ "$round" -le "$rounds" ]; do
    c=$(./paired-runs 200 "$tamrix" "$word" -- ./floor-c "$bytes")
    cxx=$(./paired-runs 200 "$tamrix" "$word" -- ./floor-c++ "$bytes")
    # shellcheck disable=SC2086
    printf '  %-6s %-8s %-8s %-7s %-8s %-9s %-7s\n' "$round" $c $cxx | tee -a rounds
    round=$((round + 1))
done
sort -n -k4 rounds | awk '{ r[NR] = $4 } END { printf "  median ratio to floor-c over the rounds:   %.3f\n", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
sort -n -k7 rounds | awk '{ r[NR] = $7 } END { printf "  median ratio to floor-c++ over the rounds: %.3f\n", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'

if command -v hyperfine >/dev/null; then
    echo
    echo "wall time (hyperfine, 200 runs of each, one after the other):"
    hyperfine -N --style basic --warmup 20 --runs 200 \
        -n tamrix "$tamrix $word" -n floor-c "./floor-c $bytes" -n floor-c++ "./floor-c++ $bytes" 2>/dev/null |
        grep -E '^Benchmark|Time \(mean'
fi
