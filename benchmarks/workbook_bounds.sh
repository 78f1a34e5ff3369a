#!/usr/bin/env bash
# The workbook's bounds: one workbook of ROWS rows written by this build and
# by another (an older one, without the check of the sheet), RUNS times
# each, taking turns, and a table of the times, the peak memory, the check
# alone and a full read-back by the data import's reader.
#   benchmarks/workbook_bounds.sh BASE_BUILD [BUILD] [ROWS] [RUNS]
# BASE_BUILD is the other build's folder (its libraries and, from its
# CMakeCache, its sources); bench_workbook is built here from this
# checkout's source against them. On a loaded machine a run may take half
# as long again as the one before, in either build: the least times are
# printed beside the medians. VANTIX_BENCH_KEEP names a folder to keep
# the other build's program and each run's line in.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
base_build=$(cd "${1:?usage: workbook_bounds.sh BASE_BUILD [BUILD] [ROWS] [RUNS]}" && pwd)
build=$(cd "${2:-$top/build}" && pwd)
rows=${3:-100000}
runs=${4:-7}
base_src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$base_build/CMakeCache.txt")
src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
work=${VANTIX_BENCH_KEEP:-$(mktemp -d)}
[ -n "${VANTIX_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target bench_workbook >/dev/null
# This build's own commands for the program, turned to the other build:
# its headers and libraries, the parts it lacks left out.
commands=$(cd "$build" && ninja -t commands benchmarks/bench_workbook)
compile=$(grep -F -- "-c $src/benchmarks/workbook_benchmark.cpp" <<<"$commands")
link=$(tail -n 1 <<<"$commands")
compile=${compile//-I$src /-I$base_src }
compile=$(sed -E -e 's/ -I[^ ]*bench_workbook_autogen[^ ]*//' -e 's/ -M[DTF]( [^ -][^ ]*)?//g' \
  -e "s# -o [^ ]*workbook_benchmark.cpp.o# -o $work/base.o#" <<<"$compile")
link=$(sed -E -e 's# [^ ]*bench_workbook_autogen/mocs_compilation.cpp.o##' \
  -e "s# [^ ]*workbook_benchmark.cpp.o# $work/base.o#" -e "s# -o [^ ]*bench_workbook # -o $work/bench_workbook_base #" \
  <<<"$link")
(cd "$base_build" && eval "${compile/ -c / -DBENCH_WORKBOOK_WITHOUT_CHECK -c }" && eval "$link")

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((i = 0; i < runs; i++)); do
  "$work/bench_workbook_base" "$rows" >>"$work/base.txt"
  "$build/benchmarks/bench_workbook" "$rows" >>"$work/this.txt"
done

# The median, least and most of one field of a results file.
stat() {
  sed -n "s/.*\\b$2=\\([0-9.-]*\\).*/\\1/p" "$1" | sort -g |
    awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
      printf "%.1f %.1f %.1f", m, v[1], v[NR]}'
}
read -r bw bwl bwh <<<"$(stat "$work/base.txt" write_ms)"
read -r bp _ _ <<<"$(stat "$work/base.txt" peak_kb)"
read -r bu _ _ <<<"$(stat "$work/base.txt" cpu_ms)"
read -r tw twl twh <<<"$(stat "$work/this.txt" write_ms)"
read -r tp _ _ <<<"$(stat "$work/this.txt" peak_kb)"
read -r tu _ _ <<<"$(stat "$work/this.txt" cpu_ms)"
read -r tc _ _ <<<"$(stat "$work/this.txt" check_ms)"
read -r tr _ _ <<<"$(stat "$work/this.txt" readback_ms)"

echo "A workbook of $rows rows, $runs runs each, taking turns; load before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s | %-26s | %-8s | %-8s | %-16s | %s\n' build "write ms (median, least-most)" "cpu ms" "peak KB" \
  "check ms (share)" "full read-back ms (share)"
printf '%-28s | %-26s | %-8s | %-8s | %-16s | %s\n' "$base_src" "$bw ($bwl-$bwh)" "$bu" "$bp" "-" "-"
printf '%-28s | %-26s | %-8s | %-8s | %-16s | %s\n' "$src" "$tw ($twl-$twh)" "$tu" "$tp" \
  "$tc ($(awk -v c="$tc" -v w="$tw" 'BEGIN {printf "%.1f%%", 100 * c / w}'))" \
  "$tr ($(awk -v c="$tr" -v w="$tw" 'BEGIN {printf "%.0f%%", 100 * c / w}'))"
awk -v t="$tw" -v b="$bw" -v tl="$twl" -v bl="$bwl" -v tu="$tu" -v bu="$bu" -v tp="$tp" -v bp="$bp" \
  'BEGIN {printf "time %.3fx the other build (least %.3fx), processor time %.3fx (bound 1.1x); peak %+d KB " \
    "(bound +5120 KB)\n", t / b, tl / bl, tu / bu, tp - bp}'
