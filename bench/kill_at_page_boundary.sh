#!/bin/sh
# kill -9 against the one write of a conversion where that write crosses a page boundary
# of the scene file (kill_at_page_boundary.c says how). Four measurements: the scene
# crossing the first boundary (three earlier scenes, 3,966 bytes) and the second (six,
# 7,932 bytes), each with SIGKILL as soon as the run is seen inside the write, and with
# SIGKILL at delays swept across the whole run. A torn scene is one of which only the
# bytes up to the boundary reached the file. Linux only; the scratch files go where TMPDIR
# says, so put it on the file system to be tried (a tmpfs has no disk to read pages from).
#
# With write-only as the third word, the scene file may be written but not read during the
# runs (see kill_at_page_boundary.c; not as root).
#
#   bench/kill_at_page_boundary.sh path/to/tamrix [runs, default 200] [write-only]
set -eu
tamrix=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runs=${2:-200}
access=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
${CC:-cc} -O2 -o "$work/kill-at-page-boundary" "$here/kill_at_page_boundary.c"
for earlier in 3 6; do
    for mode in syscall sweep; do
        "$work/kill-at-page-boundary" "$tamrix" "$here/../examples/info.txt" 2 mandel.pov "$earlier" "$runs" "$mode" $access
    done
done
