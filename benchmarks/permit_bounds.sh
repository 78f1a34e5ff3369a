#!/usr/bin/env bash
# The application import's bounds: a file of N applications (text in UTF-8
# and UTF-16, and XML) imported into a new SQLite card database by this
# build and by another (an older one), PAIRS pairs each, the order within a
# pair taking turns, and a table of the medians of the processor time (user
# + system) and the peak memory, against the bounds 1.05x and +1 MiB.
#   benchmarks/permit_bounds.sh BASE_BUILD [BUILD] [N] [PAIRS]
# BASE_BUILD is the other build's folder (its libraries and, from its
# CMakeCache, its sources); bench_permit_import is built for it here from
# this checkout's source against them, without the killed runs. The files
# and databases lie in a folder under /dev/shm (VANTIX_BENCH_TMP names
# another), so that what is measured is the import's own work, not the
# disk's syncs. VANTIX_BENCH_KEEP names a folder to keep each run's line in.
# On a loaded machine one run's processor time may be a third more than the
# next one's: VANTIX_BENCH_CALLGRIND=M adds a table of the instructions the
# import itself runs (valgrind's callgrind, M applications a file), which
# the load does not change.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
base_build=$(cd "${1:?usage: permit_bounds.sh BASE_BUILD [BUILD] [N] [PAIRS]}" && pwd)
build=$(cd "${2:-$top/build}" && pwd)
n=${3:-10000}
pairs=${4:-5}
base_src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$base_build/CMakeCache.txt")
src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
work=${VANTIX_BENCH_KEEP:-$(mktemp -d)}
[ -n "${VANTIX_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
scratch=$(mktemp -d "${VANTIX_BENCH_TMP:-/dev/shm}/permit-bounds.XXXXXX")
trap 'rm -rf "$scratch"; [ -n "${VANTIX_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

cmake --build "$build" --target bench_permit_import >/dev/null
# This build's own commands for the program, turned to the other build:
# its headers and libraries; the test helpers from its own source.
commands=$(cd "$build" && ninja -t commands benchmarks/bench_permit_import)
link=$(tail -n 1 <<<"$commands")
for s in benchmarks/permit_import_benchmark.cpp tests/database/test_databases.cpp \
  tests/exchange/import_sources/xls_builder.cpp tests/common/temp_dir.cpp; do
  c=$(grep -F -- "-c $src/$s" <<<"$commands")
  c=${c//-I$src /-I$base_src }
  [ "$s" = benchmarks/permit_import_benchmark.cpp ] || c=${c//-c $src\/$s/-c $base_src\/$s}
  o=$work/$(basename "$s").o
  c=$(sed -E -e 's/ -I[^ ]*bench_permit_import_autogen[^ ]*//' -e 's/ -M[DTF]( [^ -][^ ]*)?//g' \
    -e "s# -o [^ ]*\\.cpp\\.o# -o $o#" <<<"$c")
  (cd "$base_build" && eval "${c/ -c / -DBENCH_PERMIT_BASE -c }")
  link=$(sed -E "s# [^ ]*/$(basename "$s")\\.o# $o#" <<<"$link")
done
link=$(sed -E -e 's# [^ ]*bench_permit_import_autogen/mocs_compilation.cpp.o##' \
  -e "s# -o [^ ]*bench_permit_import # -o $work/bench_permit_import_base #" <<<"$link")
(cd "$base_build" && eval "$link")

export QT_QPA_PLATFORM=offscreen TMPDIR=$scratch
echo "load before: $(uptime)"
for format in utf8 utf16 xml; do
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2 == 0)); then
      "$work/bench_permit_import_base" measure "$format" "$n" >>"$work/base-$format.txt"
      "$build/benchmarks/bench_permit_import" measure "$format" "$n" >>"$work/this-$format.txt"
    else
      "$build/benchmarks/bench_permit_import" measure "$format" "$n" >>"$work/this-$format.txt"
      "$work/bench_permit_import_base" measure "$format" "$n" >>"$work/base-$format.txt"
    fi
  done
done 2> >(grep -v XDG_RUNTIME_DIR >&2)
echo "load after: $(uptime)"

# The median of one field of a results file.
median() {
  sed -n "s/.*\\b$2=\\([0-9.-]*\\).*/\\1/p" "$1" | sort -g |
    awk '{v[NR] = $1} END {printf "%.0f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
echo
echo "$n applications, $pairs pairs a format, the order alternating; medians"
echo "| file | stored (this / other) | processor ms, other build | this build | ratio (bound 1.05x) | median of the pairs' ratios | peak KB, other build | this build | difference (bound +1024 KB) | wall ms, other / this |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for format in utf8 utf16 xml; do
  b=$work/base-$format.txt t=$work/this-$format.txt
  bc=$(median "$b" cpu_ms) tc=$(median "$t" cpu_ms) bp=$(median "$b" peak_kb) tp=$(median "$t" peak_kb)
  # Each pair's ratio: a pair ran side by side, under the same load.
  pr=$(paste <(sed -n 's/.*cpu_ms=\([0-9]*\).*/\1/p' "$t") <(sed -n 's/.*cpu_ms=\([0-9]*\).*/\1/p' "$b") |
    awk '{print $1 / $2}' | sort -g |
    awk '{v[NR] = $1} END {printf "%.3fx", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  printf '| %s | %s / %s | %s | %s | %s | %s | %s | %s | %+d | %s / %s |\n' "$format" "$(median "$t" stored)" \
    "$(median "$b" stored)" "$bc" "$tc" "$(awk -v t="$tc" -v b="$bc" 'BEGIN {printf "%.3fx", t / b}')" "$pr" \
    "$bp" "$tp" "$((tp - bp))" "$(median "$b" wall_ms)" "$(median "$t" wall_ms)"
done

[ -n "${VANTIX_BENCH_CALLGRIND:-}" ] || exit 0
echo
echo "Instructions in ImportPermitFileList (callgrind), ${VANTIX_BENCH_CALLGRIND} applications"
echo "| file | other build | this build | ratio |"
echo "|---|---|---|---|"
for format in utf8 utf16 xml; do
  for which in base this; do
    bin=$work/bench_permit_import_base
    [ "$which" = this ] && bin=$build/benchmarks/bench_permit_import
    valgrind --tool=callgrind --callgrind-out-file="$work/cg-$which-$format.out" \
      --toggle-collect='vantix::exchange::ImportPermitFileList*' "$bin" measure "$format" \
      "$VANTIX_BENCH_CALLGRIND" >"$work/cg-$which-$format.txt" 2>&1 &
  done
  wait
  bi=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg-base-$format.txt")
  ti=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg-this-$format.txt")
  printf '| %s | %s | %s | %s |\n' "$format" "$bi" "$ti" "$(awk -v t="$ti" -v b="$bi" 'BEGIN {printf "%.3fx", t / b}')"
done
