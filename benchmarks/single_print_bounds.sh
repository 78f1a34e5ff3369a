#!/usr/bin/env bash
# "Skriv ut" of one card with a 600 x 800 photo on the PDF printer, on two
# builds, printed as a markdown table:
#
#   benchmarks/single_print_bounds.sh NEW BASELINE
#
# NEW and BASELINE are build folders (cmake -B), both built the same way.
# benchmarks/single_print_benchmark.cpp of this tree is compiled for each
# with the flags and include folders that build compiles
# print_lock_benchmark.cpp with, and linked as that build links
# bench_print_lock (the benchmark uses only what both trees offer), so that
# a build made before the benchmark existed runs it too. PAIRS paired
# whole-process runs, the builds' order alternating; each run prints
# PRINTS cards after one that is not counted and reports its median time a
# print. The bound: the median of the pairs' ratios at most 1.05. The load
# (the 1-minute average) is printed beside every run.
#
# Environment: PAIRS (default 7), PRINTS (15).
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,/^# Environment/p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source_file=$here/single_print_benchmark.cpp
new_build=$(cd "$1" && pwd)
base_build=$(cd "$2" && pwd)
pairs=${PAIRS:-7}
prints=${PRINTS:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# The benchmark built against one build: bench_print_lock's compile line
# with this source, its link line with the object made of it.
build_for() {
    local build=$1 out=$2
    local compile link object
    compile=$(ninja -C "$build" -t commands benchmarks/bench_print_lock |
        grep -F -- '-c ' | grep -F 'print_lock_benchmark.cpp' | tail -1)
    link=$(ninja -C "$build" -t commands benchmarks/bench_print_lock | grep -F -- '-o benchmarks/bench_print_lock ' | tail -1)
    [ -n "$compile" ] && [ -n "$link" ] || { echo "no bench_print_lock commands in $build" >&2; return 1; }
    object=$out.o
    compile=$(printf '%s' "$compile" | sed -E "s# -MD -MT [^ ]+ -MF [^ ]+##; s# -o [^ ]+ -c [^ ]+\$# -o $object -c $source_file#")
    link=$(printf '%s' "$link" | sed -E "s#^: && ##; s# && :\$##; s#benchmarks/CMakeFiles/bench_print_lock.dir/print_lock_benchmark.cpp.o#$object#; s#-o benchmarks/bench_print_lock #-o $out #")
    (cd "$build" && eval "$compile" && eval "$link")
}
build_for "$new_build" "$work/bench_new"
build_for "$base_build" "$work/bench_base"

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
    if (NR % 2) print a[(NR + 1) / 2]; else printf "%.3f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
holds() { awk "BEGIN { exit !($1) }" && echo yes || echo "**NO**"; }
# Runs one build; sets ms (its median a print) and load.
run() {
    load=$(cut -d' ' -f1 /proc/loadavg)
    ms=$("$1" "$prints" 2>"$work/err" | grep -o 'median_ms=[0-9.]*' | cut -d= -f2 || true)
    [ -n "$ms" ] || { echo "$1 failed: $(tail -3 "$work/err")" >&2; exit 1; }
}

echo "# \"Skriv ut\" of one card with a 600 x 800 photo on the PDF printer"
echo
echo "NEW $new_build, BASELINE $base_build; $(nproc) cores; $prints prints a run; run $(date '+%Y-%m-%d %H:%M')."
echo
echo "| pair | first | NEW ms | BASELINE ms | ratio | load |"
echo "|---|---|---|---|---|---|"
ns=() bs=() rs=()
for i in $(seq 1 "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then order="new base"; else order="base new"; fi
    loads=""
    for who in $order; do
        if [ "$who" = new ]; then run "$work/bench_new"; n=$ms; else run "$work/bench_base"; b=$ms; fi
        loads="$loads${loads:+/}$load"
    done
    ns+=("$n") bs+=("$b") rs+=("$(ratio "$n" "$b")")
    echo "| $i | ${order%% *} | $n | $b | ${rs[-1]} | $loads |"
done
echo
mr=$(median "${rs[@]}")
echo "| NEW median ms | BASELINE median ms | median of the pairs' ratios | <= 1.05 |"
echo "|---|---|---|---|"
echo "| $(median "${ns[@]}") | $(median "${bs[@]}") | $mr | $(holds "$mr <= 1.05") |"
