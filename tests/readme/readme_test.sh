#!/usr/bin/env bash
# The README as a user follows it: every command block it holds (the one-time package
# install aside) is taken from the README itself and run as written, in a fresh clone of
# the source tree, and what the README says of each is checked: the example's scene, the
# rendered pictures, the installed paths; then every row of its error table is provoked,
# and the report's text and exit status compared with the row, and the table compared with
# the man page's.
#
#   readme_test.sh <source tree> <picture_agreement program>
#
# Exit status 0 when all holds, 77 when it cannot run here ("Skipped: reason" the last line), 1
# with the failures listed.
#
# TAMRIX_README_RUN_ELSEWHERE names workflow presets (blank- or comma-separated) whose
# `cmake --workflow --preset NAME` line the caller runs itself in the source tree, so that
# the clone need not run them a second time: continuous integration sets it to "check",
# since it runs the whole suite, this test among it, and holds the suite's summary to what
# this test would. Each line so left out is said so in the output; every other line of the
# blocks runs as written.
set -uo pipefail

source_tree=$(cd "$1" && pwd)
agreement=$2  # picture_agreement: two renders compared within the ray tracer's noise
readme=README.md

skip() {
    echo "Skipped: $*"
    exit 77
}
# The check workflow runs this test, and the README runs the check workflow.
if [ -n "${TAMRIX_README_RUN:-}" ]; then
    skip "already inside a run of the README's commands"
fi
export TAMRIX_README_RUN=1
run_elsewhere=" $(echo "${TAMRIX_README_RUN_ELSEWHERE:-}" | tr ',' ' ') "

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamrix-readme.XXXXXX")
mounted=()
cleanup() {
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
    chmod -R u+w "$scratch" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
note() { echo "  $*"; }

# A fresh clone of the tree, with the changes not yet committed and the new files carried
# over, so that the README being edited is the one that runs.
clone=$scratch/tamrix
if git -C "$source_tree" rev-parse --git-dir >/dev/null 2>&1; then
    git clone -q --no-hardlinks "$source_tree" "$clone" || exit 1
    git -C "$source_tree" diff HEAD --binary | git -C "$clone" apply --allow-empty || exit 1
    (cd "$source_tree" && git ls-files -z --others --exclude-standard | tar cf - --null -T -) | (cd "$clone" && tar xf -) ||
        exit 1
else
    mkdir "$clone" && (cd "$source_tree" && tar cf - --exclude=./build --exclude='./build-*' .) | (cd "$clone" && tar xf -)
fi
cd "$clone" || exit 1

# The user's home and the system root the package is installed into are scratch folders.
export HOME=$scratch/home
root=$scratch/root
mkdir -p "$HOME" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
have() { command -v "$1" >/dev/null 2>&1; }

# ---------------------------------------------------------------------------------------
# The blocks: indented or fenced code, each with the heading it stands under.

blocks=$scratch/blocks
mkdir "$blocks"
awk -v dir="$blocks" '
    function flush() {
        if (n > 0) {
            ++count
            file = sprintf("%s/%02d.sh", dir, count)
            # Trailing blank lines belong to no block.
            while (n > 0 && line[n] ~ /^[ \t]*$/) --n
            for (i = 1; i <= n; ++i) {
                text = line[i]
                if (!fenced) text = substr(text, indent + 1)
                print text > file
            }
            close(file)
            print count "\t" heading > (dir "/list")
        }
        n = 0; indent = 1000; fenced = 0
    }
    BEGIN { n = 0; indent = 1000; previous_blank = 1 }
    /^```/ {
        if (in_fence) { flush(); in_fence = 0 } else { flush(); in_fence = 1; fenced = 1 }
        previous_blank = 0
        next
    }
    in_fence { line[++n] = $0; next }
    /^#+ / { flush(); heading = $0; sub(/^#+ /, "", heading); previous_blank = 0; next }
    /^    / && (n > 0 || previous_blank) {
        match($0, /^ */)
        if (RLENGTH < indent) indent = RLENGTH
        line[++n] = $0
        previous_blank = 0
        next
    }
    /^[ \t]*$/ { if (n > 0) line[++n] = $0; previous_blank = 1; next }
    { flush(); previous_blank = 0 }
    END { flush() }
' "$readme"
[ -s "$blocks/list" ] || { echo "no command blocks found in the README"; exit 1; }

# The folder a block about one view runs in: the example's view, height field and image,
# and the scene of the version the block renders, unless the block converts it itself.
view_folder() {
    local block=$1 folder
    folder=$(mktemp -d "$scratch/view.XXXX")
    cp examples/info.txt examples/mandel.pot examples/mandel.gif "$folder/"
    if ! grep -Eq '(^|[;&|(]|&&)[[:space:]]*tamrix[[:space:]]' "$block"; then
        local version=2
        grep -q '+MV1\.0' "$block" && version=1
        (cd "$folder" && "$clone/build/release/src/control/tamrix" "$version" >/dev/null) || return 1
    fi
    echo "$folder"
}

# The programs the build made, found by name as a user who has installed them does.
program_path() {
    local dirs
    dirs=$(find "$clone/build/release/src" -type f -perm -u+x -name 'tamrix*' -printf '%h\n' 2>/dev/null | sort -u |
        tr '\n' ':')
    echo "${dirs}$PATH"
}

pixels() { cmake -DPNG="$1" -P "$source_tree/tests/readme/png_pixels.cmake"; }
line_ends() { tr -cd '\n' <"$1" | wc -c; }

declare -A picture_of_version
ran_package=0
while IFS=$'\t' read -r number heading; do
    block=$blocks/$(printf %02d "$number").sh
    first=$(grep -m1 -v '^[[:space:]]*$' "$block")
    echo
    echo "=== README block $number ($heading): $first"
    if [[ $first =~ ^(sudo[[:space:]]+)?apt(-get)?[[:space:]] ]]; then
        note "the one-time package install: not run"
        continue
    fi
    # A block for a program this system lacks is not the user's to run here.
    missing=
    for tool in povray dpkg; do
        if grep -Eq "(^|[;&|(])[[:space:]]*$tool([[:space:]]|$)" "$block" && ! have $tool; then missing=$tool; fi
    done
    if [ -n "$missing" ]; then
        note "$missing is not installed: not run"
        continue
    fi
    # The workflows the caller runs itself are left out of the block, and said so.
    if [ -n "${run_elsewhere// /}" ]; then
        kept=$scratch/kept-$number.sh
        : >"$kept"
        while IFS= read -r line; do
            if [[ $line =~ ^[[:space:]]*cmake[[:space:]]+--workflow[[:space:]]+--preset[[:space:]]+([A-Za-z0-9_-]+)[[:space:]]*$ ]] &&
                [[ $run_elsewhere == *" ${BASH_REMATCH[1]} "* ]]; then
                note "$line: run by the caller in the source tree (TAMRIX_README_RUN_ELSEWHERE), not again here"
            else
                printf '%s\n' "$line" >>"$kept"
            fi
        done <"$block"
        block=$kept
        if ! grep -q '[^[:space:]]' "$block"; then
            continue
        fi
    fi
    script=$(cat "$block")
    # The package is installed into a scratch root, not into this machine's own.
    if grep -q 'dpkg -i' "$block"; then
        script=${script//dpkg -i/dpkg --root="$root" --force-not-root --log=/dev/null -i}
        ran_package=1
        note "dpkg installs into a scratch root"
    fi
    where=$clone
    if grep -Eq '(^|[[:space:]])mandel\.pov([[:space:]]|$)' "$block" && ! grep -q 'build/' "$block"; then
        where=$(view_folder "$block") || { fail "the example view could not be converted for block $number"; continue; }
    fi
    log=$scratch/block-$number.log
    (cd "$where" && PATH=$(program_path) bash -e -o pipefail -c "$script") </dev/null >"$log" 2>&1
    status=$?
    if [ $status -ne 0 ]; then
        fail "README block $number ended with status $status:"
        tail -n 30 "$log"
        continue
    fi
    note "ran, status 0"

    # What the README says the block does.
    if grep -q -- '--preset example$\|--preset example[[:space:]]' "$block"; then
        scene=build/release/example/mandel.pov
        if [ "$(line_ends "$scene" 2>/dev/null)" != 56 ]; then
            fail "the example workflow left no scene of 56 lines in $scene"
        else
            fresh=$(mktemp -d "$scratch/fresh.XXXX")
            cp examples/info.txt "$fresh/"
            (cd "$fresh" && "$clone/build/release/src/control/tamrix" 2 >/dev/null)
            cmp -s "$scene" "$fresh/mandel.pov" || fail "the example's scene is not the conversion of examples/info.txt"
            grep -q 'Done!' "$log" || fail "the example workflow did not show the program's screen"
            cmake --workflow --preset example >/dev/null 2>&1 || fail "the example workflow failed when run again"
            [ "$(line_ends "$scene")" = 112 ] || fail "running the example again did not append one more scene"
            cat "$fresh/mandel.pov" "$fresh/mandel.pov" | cmp -s - "$scene" ||
                fail "the second run of the example did not append the same scene"
            note "the example's scene checked, and one more appended by a second run"
        fi
    fi
    if grep -q -- '--preset check' "$block" && grep -q 'The following tests did not run' "$log"; then
        grep -q 'Why the skipped tests did not run' "$log" ||
            fail "the test summary names skipped tests without saying why"
    fi
    if grep -q -- '--preset render-example' "$block"; then
        picture=build/release/example-render/mandel.png
        if have povray; then
            if [ ! -s "$picture" ]; then
                fail "render-example made no $picture"
            elif ! agreed=$("$agreement" "$picture" examples/mandel.png); then
                fail "render-example's picture is not the one the README shows (examples/mandel.png): $agreed"
            else
                note "the rendered example is the README's picture: $agreed"
            fi
        fi
    fi
    if grep -q '^povray\|[;&|][[:space:]]*povray' "$block"; then
        output=$(grep -o '+O[^ ]*' "$block" | head -1)
        output=${output#+O}
        width=$(grep -o '+W[0-9]*' "$block" | head -1)
        height=$(grep -o '+H[0-9]*' "$block" | head -1)
        # The language version the picture is of: the one POV-Ray is told to read, else
        # the one the block converts to, else the block's own.
        version=$(grep -o '+MV[0-9.]*' "$block" | head -1)
        [ -n "$version" ] || version=$(grep -Eo '(^|[;&|(])[[:space:]]*tamrix[[:space:]]+[0-9]+' "$block" | grep -o '[0-9]*$' | head -1)
        [ -n "$version" ] || version=block$number
        if [ ! -s "$where/$output" ]; then
            fail "README block $number rendered no $output"
        else
            # PNG header: the width and height as 32-bit numbers at bytes 16 and 20.
            size=$(od -An -tu1 -j16 -N8 "$where/$output" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
            [ "$size" = "${width#+W}x${height#+H}" ] || fail "README block $number rendered $size, not ${width#+W}x${height#+H}"
            # For the comparison the scene is rendered again in one thread: with several, a
            # few anti-aliased pixels differ from run to run.
            again=$(grep '^povray\|[;&|][[:space:]]*povray' "$block" | head -1)
            (cd "$where" && eval "$again +Ocompare.png +WT1 -D" </dev/null >/dev/null 2>&1)
            picture_of_version[$version]=$(pixels "$where/compare.png")
            note "rendered $output, $size"
        fi
    fi
done <"$blocks/list"

if [ ${#picture_of_version[@]} -ge 2 ] && grep -q 'both versions of a view render to the same picture' "$readme"; then
    echo
    echo "=== the pictures of the versions"
    [ "$(printf '%s\n' "${picture_of_version[@]}" | sort -u | wc -l)" = 1 ] ||
        fail "the two versions of the example view do not render to the same picture"
    note "both versions render to the same picture"
fi

# ---------------------------------------------------------------------------------------
# Every path the README names under the build tree, the home or /usr exists now.

echo
echo "=== the paths the README names"
while read -r path; do
    case $path in
        '~/'*) real=$HOME/${path#'~/'} ;;
        /usr/*) [ $ran_package = 1 ] || continue; real=$root$path ;;
        build/*) real=$clone/$path ;;
        tamrix*.deb | tamrix*.tar.gz) real=$clone/build/packages/$path ;;
        *) continue ;;
    esac
    case $path in *example-render*) have povray || continue ;; esac
    [ "$path" = build/release ] && continue
    if [ -e "$real" ]; then note "$path"; else fail "the README names $path, which is not there"; fi
done < <(grep -o '`[^` ]*`' "$readme" | tr -d '`' | sort -u)
# `man tamrix`, with the page installed under the home and in the package's root.
if have man; then
    MANPATH=$HOME/.local/share/man man -w tamrix >/dev/null 2>&1 || fail "man finds no page for tamrix under ~/.local"
    if [ $ran_package = 1 ]; then
        MANPATH=$root/usr/share/man man -w tamrix >/dev/null 2>&1 || fail "man finds no page for tamrix the package installed"
    fi
fi

# ---------------------------------------------------------------------------------------
# The error table: each row provoked as the row describes it.

echo
echo "=== the error table"
program=$clone/build/release/src/control/tamrix
[ -x "$program" ] || { fail "no program built by the README's commands"; exit 1; }

# The rows, in the README's order: numbers, meaning, what to do.
table=$(awk '/^\| Error \|/ { on = 1; next } on && /^\|[-| ]*$/ { next } on && /^\|/ { print; next } on { exit }' "$readme")
positions=$(awk '/^\| Position/ { on = 1; next } on && /^\|[-| ]*$/ { next } on && /^\|/ { print; next } on { on = 0 }' "$readme" |
    cut -d'|' -f2 | tr -d '`')
listed_position() {
    local p=$1 part low high
    while IFS= read -r part; do
        part=${part// /}
        [ -z "$part" ] && continue
        if [[ $part =~ ^([0-9]+)to([0-9]+)$ ]]; then
            low=${BASH_REMATCH[1]} high=${BASH_REMATCH[2]}
            [ "$p" -ge "$low" ] && [ "$p" -le "$high" ] && return 0
        elif [ "$part" = "$p" ]; then
            return 0
        fi
    done < <(echo "$positions" | tr ',' '\n')
    return 1
}

# A folder holding the example's view, with its lines changed by a sed script if given.
view() {
    local folder
    folder=$(mktemp -d "$scratch/error.XXXX")
    if [ -n "${1:-}" ]; then sed "$1" examples/info.txt >"$folder/info.txt"; else cp examples/info.txt "$folder/"; fi
    echo "$folder"
}
# Runs the program as a shell does, with the limits given, standard output a pipe.
outcome_status=0
outcome_out=
outcome_err=
run_in() {
    local folder=$1 limits=$2
    shift 2
    outcome_out=$(cd "$folder" && exec 2>"$scratch/stderr" && eval "$limits" && exec "$program" "$@")
    outcome_status=$?
    outcome_err=$(cat "$scratch/stderr")
}

# Provokes the failure the row for error $1 describes; returns 1 where it cannot be provoked
# here, 2 where no way is known, with the reason in $reason.
reason=
why() { reason=$1; }
provoke() {
    local folder
    case $1 in
        53) run_in "$(mktemp -d "$scratch/empty.XXXX")" : 2 ;;
        62) folder=$(view 's/\r$//'); run_in "$folder" : 2 ;;
        5) run_in "$(view '1s/.*/Viewing file  (ab)\r/')" : 2 ;;
        11) run_in "$(view '4s/(\([^ ]*\) \([^ ]*\) [^)]*)/(\1 \2 0)/')" : 2 ;;
        6) run_in "$(view)" : 32768 ;;
        75) folder=$(view); mkdir "$folder/mandel.pov"; run_in "$folder" : 2 ;;
        61) run_in "$(view)" 'ulimit -f 1' 2 ;;
        70)
            folder=$(view)
            if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=1m tmpfs "$folder" 2>/dev/null; then
                why "no read-only file system can be made here"
                return 1
            fi
            mounted+=("$folder")
            cp examples/info.txt "$folder/" && mount -o remount,ro "$folder"
            run_in "$folder" : 2
            umount "$folder"
            ;;
        67)
            # The lowest limit the program starts with, and with that no room for the scene.
            local n
            for n in 3 4 5 6 7 8 9 10; do
                run_in "$(view)" "ulimit -n $n" 2
                [ "$outcome_status" = 67 ] && return 0
            done
            why "no limit of 3 to 10 open files gave 67 (the last run gave $outcome_status)"
            return 2
            ;;
        14)
            # Under a very low limit the program cannot even start; the row says so.
            run_in "$(view)" 'ulimit -v 1024' 2
            if [ "$outcome_status" = 0 ] || [[ $outcome_out == *Error* ]]; then
                fail "under ulimit -v 1024 the program started (status $outcome_status)"
            else
                note "14: under ulimit -v 1024 the program does not start (status $outcome_status), as the row says"
            fi
            why "met only when memory runs out in the middle of a run"
            return 1
            ;;
        76)
            if grep -q '^| 76 | .*Not met when' "$readme"; then
                why "the row says a shell never meets it"
                return 1
            fi
            folder=$(mktemp -d "$scratch/gone.XXXX")
            outcome_out=$(cd "$folder" && rmdir "$folder" && exec "$program" 2 2>"$scratch/stderr")
            outcome_status=$?
            outcome_err=$(cat "$scratch/stderr")
            ;;
        57 | 71 | 72 | 51)
            # The device's failure made by strace: the opening of info.txt fails with the
            # system's reason for it.
            local errno
            case $1 in
                57) errno=ENODEV ;;
                71) errno=ENOMEDIUM ;;
                72) errno=EIO ;;
                51) errno=EOVERFLOW ;;
            esac
            if ! have strace || ! strace -o /dev/null true 2>/dev/null; then
                why "needs a failing device (or strace, allowed to trace here, to fail a call)"
                return 1
            fi
            folder=$(view)
            outcome_out=$(cd "$folder" && exec strace -qq -o /dev/null -P info.txt -P "$folder/info.txt" \
                -e trace=open,openat -e inject=open,openat:error=$errno "$program" 2 2>"$scratch/stderr")
            outcome_status=$?
            # strace's own notes on the paths it follows are not the program's (and when
            # there are only those, grep's status is not the row's).
            outcome_err=$(grep -v '^strace: ' "$scratch/stderr" || true)
            ;;
        *)
            why "no way to provoke it is known to this test"
            return 2
            ;;
    esac
}

while IFS= read -r row; do
    numbers=$(echo "$row" | cut -d'|' -f2 | tr -d ' ' | tr ',' ' ')
    for n in $numbers; do
        provoke "$n"
        case $? in
            1) note "$n: not provoked: $reason"; continue ;;
            2) fail "$n: $reason"; continue ;;
        esac
        last=$(echo "$outcome_out" | tail -n 1)
        if [[ ! $last =~ ^Error\ ([0-9]+)\ \ at\ pgm-ctr:\ ([0-9]+)$ ]]; then
            fail "$n: the run ended with \"$last\", status $outcome_status"
            continue
        fi
        shown=${BASH_REMATCH[1]} position=${BASH_REMATCH[2]}
        [ "$shown" = "$n" ] && [ "$outcome_status" = "$n" ] ||
            fail "$n: the run ended with \"$last\" and status $outcome_status"
        listed_position "$position" || fail "$n: position $position is not in the README's table"
        [ -z "$outcome_err" ] || fail "$n: the run wrote to standard error: $outcome_err"
        note "$n: \"$last\", status $outcome_status"
    done
done <<<"$table"

# The advice for 62: the README's sed gives the lines CR LF ends, and the run succeeds.
advice=$(echo "$table" | grep '^| 62 ' | grep -o '`sed [^`]*`' | tr -d '`')
if [ -n "$advice" ]; then
    folder=$(view 's/\r$//')
    (cd "$folder" && eval "$advice") && run_in "$folder" : 2
    [ "$outcome_status" = 0 ] || fail "62: after the README's $advice the run still ends with status $outcome_status"
    cmp -s "$folder/info.txt" examples/info.txt || fail "62: the README's $advice does not restore CR LF ends"
    note "62: the README's advice mends the file"
else
    fail "62: the row gives no sed command"
fi

# ---------------------------------------------------------------------------------------
# The man page lists the same errors, in the same order, with the same texts.

echo
echo "=== the man page's errors against the README's"
readme_rows=$scratch/readme-rows
man_rows=$scratch/man-rows
# README: "numbers<TAB>meaning what to do", code marks dropped.
echo "$table" | awk -F'|' '{
    n = $2; gsub(/ /, "", n); gsub(/,/, ", ", n)
    text = $3 " " $4; gsub(/`/, "", text); gsub(/  +/, " ", text); sub(/^ /, "", text); sub(/ $/, "", text)
    print n "\t" text }' >"$readme_rows"
# Man page: each .TP entry of EXIT STATUS after the first, its font requests read as text.
awk '
    function unescape(s) {
        gsub(/\\-/, "-", s); gsub(/\\\(aq/, "\047", s); gsub(/\\e/, "\\", s); gsub(/\\&/, "", s)
        return s
    }
    # The words of a font request, joined as it joins them.
    function words(s, alternate,   out, i, k, w, c, q) {
        out = ""; i = 1; k = 0
        while (i <= length(s)) {
            c = substr(s, i, 1)
            if (c == " ") { ++i; continue }
            if (c == "\"") { q = index(substr(s, i + 1), "\""); w = substr(s, i + 1, q - 1); i += q + 1 }
            else { q = index(substr(s, i), " "); if (q == 0) q = length(s) - i + 2; w = substr(s, i, q - 1); i += q }
            out = out (alternate || k == 0 ? "" : " ") w; ++k
        }
        return out
    }
    function add(s) { text = text (text == "" ? "" : " ") s }
    function flush() { if (number != "") { gsub(/  +/, " ", text); print number "\t" text }; number = ""; text = "" }
    /^\.SH / { flush(); on = ($0 ~ /EXIT STATUS/); entries = 0; next }
    !on { next }
    /^\.TP/ { flush(); want = 1; next }
    /^\.PP/ { flush(); want = 0; next }
    want == 1 { n = $0; sub(/^\.B[R]? /, "", n); number = unescape(words(n, 1)); gsub(/"/, "", number); want = 2; next }
    number == "" { next }
    /^\.(B|I) / { add(unescape(words(substr($0, 4), 0))); next }
    /^\.(BR|IR|RB|RI|IB|BI) / { add(unescape(words(substr($0, 5), 1))); next }
    { add(unescape($0)) }
    END { flush() }
' docs/tamrix.1 >"$man_rows"
if ! diff <(cut -f1 "$readme_rows") <(cut -f1 "$man_rows") >"$scratch/numbers.diff"; then
    fail "the man page lists other errors than the README's table (README <, man page >):"
    cat "$scratch/numbers.diff"
elif ! diff "$readme_rows" "$man_rows" >"$scratch/texts.diff"; then
    fail "the man page's error texts differ from the README's (README <, man page >):"
    cat "$scratch/texts.diff"
else
    note "$(wc -l <"$readme_rows") rows, the same numbers and texts"
fi

echo
if [ $failures -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "the README's commands ran as written and did what it says"
