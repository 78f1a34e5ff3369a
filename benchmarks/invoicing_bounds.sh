#!/usr/bin/env bash
# The invoicing basis's opening (the dialog made, the basis opened, shown
# and first painted) on SQLite at 10,000 and 100,000 cards, by this build
# and by another: PAIRS pairs a size, the order within a pair taking turns,
# each run its own process ("bench_invoicing sqlite open N"), and the median
# of the pairs' ratios against the bound 1.05x.
#   benchmarks/invoicing_bounds.sh OTHER_BENCH [PAIRS]
# OTHER_BENCH is bench_invoicing built from this checkout's
# benchmarks/invoicing_benchmark.cpp in the other tree (copied there and
# built in its build folder). On a loaded machine the times spread:
# VANTIX_BENCH_CALLGRIND=1 adds the instructions of the opening alone
# (valgrind's callgrind, one run a size and build), which the load does not
# change.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
other=${1:?usage: invoicing_bounds.sh OTHER_BENCH [PAIRS]}
this=$top/build/benchmarks/bench_invoicing
pairs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

opened() { sed -n 's/.*opened in \([0-9.]*\) ms.*/\1/p'; }
median() { sort -g | awk '{v[NR] = $1} END {printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "load before: $(uptime)"
echo "| cards | other build ms | this build ms | median of $pairs pairs' ratios | pairs |"
echo "|---|---|---|---|---|"
for n in 10000 100000; do
  : >"$work/ratios"
  : >"$work/other"
  : >"$work/this"
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2 == 0)); then
      o=$("$other" sqlite open "$n" 2>/dev/null | opened)
      t=$("$this" sqlite open "$n" 2>/dev/null | opened)
    else
      t=$("$this" sqlite open "$n" 2>/dev/null | opened)
      o=$("$other" sqlite open "$n" 2>/dev/null | opened)
    fi
    echo "$o" >>"$work/other"
    echo "$t" >>"$work/this"
    awk -v t="$t" -v o="$o" 'BEGIN {printf "%.3f\n", t / o}' >>"$work/ratios"
  done
  printf '| %s | %s | %s | %sx | %s |\n' "$n" "$(median <"$work/other")" "$(median <"$work/this")" \
    "$(median <"$work/ratios")" "$(sort -g "$work/ratios" | sed -n '1p;$p' | paste -sd-)"
done
echo "load after: $(uptime)"

[ -n "${VANTIX_BENCH_CALLGRIND:-}" ] || exit 0
echo
echo "Instructions in OpenTheBasis (callgrind)"
echo "| cards | other build | this build | ratio |"
echo "|---|---|---|---|"
for n in 10000 100000; do
  for which in other this; do
    bin=$other
    [ "$which" = this ] && bin=$this
    valgrind --tool=callgrind --callgrind-out-file="$work/cg-$which-$n.out" --toggle-collect='*OpenTheBasis*' \
      "$bin" sqlite open "$n" >"$work/cg-$which-$n.txt" 2>&1 &
  done
  wait
  oi=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg-other-$n.txt")
  ti=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg-this-$n.txt")
  printf '| %s | %s | %s | %s |\n' "$n" "$oi" "$ti" "$(awk -v t="$ti" -v o="$oi" 'BEGIN {printf "%.3fx", t / o}')"
done
