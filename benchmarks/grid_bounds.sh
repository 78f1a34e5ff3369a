#!/usr/bin/env bash
# The batch grids' bounds, printed as markdown tables:
#
#   benchmarks/grid_bounds.sh NEW BASELINE
#
# NEW and BASELINE are folders holding bench_batch_grids (a build's
# benchmarks/ folder, both built the same way).
#   1. "sort": the PostgreSQL delivery grid ("Ange som levererade") sorted
#      by Kundnamn at CARDS cards, on both builds: PAIRS pairs of whole runs
#      of "bench_batch_grids postgresql CARDS 1", the builds' order
#      alternating, each in a throwaway cluster of its own (pg_virtualenv)
#      that logs every statement with its duration. From the log: the
#      sort's key read (the server's time) and the sort as the grid waits
#      for it, from the start of the key read to the end of the first page
#      read after it (the keys' transfer included). "Klara för
#      tillverkning" sorted the same way beside it. Then, in one process on
#      NEW ("bench_batch_grids postgresql terms CARDS TERM_ROUNDS"), the
#      delivery grid's key read with the order's term as NEW writes it, as
#      1c693f4 wrote it and folded with lower(), in turn: the same
#      statement but for the term, the load's drift shared.
#   2. "deliver": three cards marked delivered over SMALL and LARGE cards on
#      NEW, on SQLite and on PostgreSQL ("bench_batch_grids ENGINE pairs"):
#      the first recording in a delivery dialog just opened, and recordings
#      one after the other in one dialog, ROUNDS rounds with the sizes'
#      order alternating; the medians, the median of the rounds' ratios and
#      the most sorts of the marks' key index a recording made.
# The load (the 1-minute average) is printed beside every run.
#
# Environment: PAIRS (default 5), ROUNDS (7), TERM_ROUNDS (15), CARDS
# (100000), SMALL (10000), LARGE (100000), PARTS (any of "sort deliver",
# default both).
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,/^# Environment/p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
new=$(cd "$1" && pwd)/bench_batch_grids
base=$(cd "$2" && pwd)/bench_batch_grids
pairs=${PAIRS:-5}
rounds=${ROUNDS:-7}
term_rounds=${TERM_ROUNDS:-15}
cards=${CARDS:-100000}
small=${SMALL:-10000}
large=${LARGE:-100000}
parts=${PARTS:-sort deliver}
for b in "$new" "$base"; do
    [ -x "$b" ] || { echo "no $b" >&2; exit 2; }
done
command -v pg_virtualenv >/dev/null || { echo "no pg_virtualenv" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

wants() { [[ " $parts " == *" $1 "* ]]; }
load() { cut -d' ' -f1 /proc/loadavg; }
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
    if (NR % 2) print a[(NR + 1) / 2]; else printf "%.3f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
holds() { awk "BEGIN { exit !($1) }" && echo yes || echo "**NO**"; }

# One whole run of a build in a cluster of its own; its statement log kept
# as $work/log.N.
n=0
run_logged() {
    n=$((n + 1))
    mkdir -p "$work/tmp.$n"
    cat >"$work/run.$n.sh" <<EOF
set -e
TMPDIR=$work/tmp.$n "$1" postgresql $cards 1 "$work/tmp.$n" >"$work/out.$n" 2>&1 || echo "failed: \$?" >>"$work/out.$n"
cp "\$(psql -Atc "SELECT current_setting('data_directory') || '/' || pg_current_logfile()")" "$work/log.$n"
EOF
    pg_virtualenv -t -v 15 -o log_min_duration_statement=0 -o logging_collector=on \
        -o "log_line_prefix=%m [%p] " bash "$work/run.$n.sh" >/dev/null 2>&1
}

# The sorts by Kundnamn in a statement log, one line each: the key read's
# server time and the span from its start to the end of the next statement
# run after it (the first page read by key), in milliseconds.
sorts_in() {
    awk '
    function at(line,   t, p) { split(line, t, " "); split(t[2], p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    / statement: PREPARE / && /string_agg/ && /ORDER BY (lower\()?"ClientName"/ {
        match($0, /PREPARE [a-z_0-9]+/); name = substr($0, RSTART + 8, RLENGTH - 8)
        split($0, d, "duration: "); start[name] = at($0) - d[2] / 1000; next }
    / statement: EXECUTE / {
        match($0, /EXECUTE [a-z_0-9]+/); name = substr($0, RSTART + 8, RLENGTH - 8)
        split($0, d, "duration: ")
        if (pending != "") { printf "%.1f %.1f\n", keyread, (at($0) - pending) * 1000; pending = "" }
        if (name in start) { keyread = d[2] + 0; pending = start[name]; delete start[name] }
    }' "$1"
}

if wants sort; then
    echo "# PostgreSQL batch grids sorted by Kundnamn at $cards cards"
    echo
    echo "NEW $new, BASELINE $base; $pairs pairs of whole runs, the builds' order alternating."
    echo "Key read: the server's time of the sort's key read; sort: from its start to the end of the first"
    echo "page read after it."
    echo
    echo "| pair | first | grid | BASELINE key read ms | NEW key read ms | BASELINE sort ms | NEW sort ms | sort ratio | load |"
    echo "|---|---|---|---|---|---|---|---|---|"
    declare -a del_ratio=() del_keys=() all_ratio=()
    declare -A orders=()
    for pair in $(seq 1 "$pairs"); do
        if [ $((pair % 2)) -eq 1 ]; then order="base new"; else order="new base"; fi
        declare -A got=()
        l=$(load)
        for which in $order; do
            if [ "$which" = base ]; then run_logged "$base"; else run_logged "$new"; fi
            got[$which]=$(sorts_in "$work/log.$n" | tr '\n' ' ')
            grep -q '^failed' "$work/out.$n" && { echo "$which failed:" >&2; cat "$work/out.$n" >&2; }
            l="$l/$(load)"
        done
        [ "$pair" = 1 ] && for which in base new; do
            i=$n; [ "$which" = "${order##* }" ] || i=$((n - 1))
            orders[$which]=$(grep -o -m1 -E 'ORDER BY (lower\()?"ClientName"[^,]*' "$work/log.$i" || true)
        done
        read -r bk1 bs1 bk2 bs2 <<<"${got[base]}"
        read -r nk1 ns1 nk2 ns2 <<<"${got[new]}"
        first=NEW
        [ "${order%% *}" = base ] && first=BASELINE
        r1=$(ratio "$ns1" "$bs1")
        r2=$(ratio "$ns2" "$bs2")
        echo "| $pair | $first | Ange som levererade | $bk1 | $nk1 | $bs1 | $ns1 | $r1 | $l |"
        echo "| $pair | $first | Klara för tillverkning | $bk2 | $nk2 | $bs2 | $ns2 | $r2 | $l |"
        del_ratio+=("$r1")
        del_keys+=("$(ratio "$nk1" "$bk1")")
        all_ratio+=("$r1" "$r2")
        unset got
    done
    m=$(median "${del_ratio[@]}")
    echo
    echo "BASELINE sorted with \`${orders[base]}\`, NEW with \`${orders[new]}\`."
    echo
    echo "| bound | measured (median of the pairs) | holds |"
    echo "|---|---|---|"
    echo "| delivery grid's sort by Kundnamn, NEW/BASELINE <= 1.2 | $m (key read alone $(median "${del_keys[@]}"); both grids $(median "${all_ratio[@]}")) | $(holds "$m <= 1.2") |"
    echo
    echo "In one process on NEW (load $(load)):"
    echo
    echo '```'
    pg_virtualenv -t -v 15 env TMPDIR="$work" "$new" postgresql terms "$cards" "$term_rounds" 2>/dev/null |
        sed -n '/key read by Kundnamn/,$p'
    echo '```'
    echo
fi

if wants deliver; then
    echo "# Three cards marked delivered, $large cards against $small (NEW)"
    echo
    echo "| engine | recording | $small ms | $large ms | ratio (median of $rounds rounds) | bound | holds | key index sorts a recording | load |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for engine in sqlite postgresql; do
        l=$(load)
        out=$work/deliver.$engine
        if [ "$engine" = postgresql ]; then
            pg_virtualenv -t -v 15 env TMPDIR="$work" "$new" postgresql pairs "$small" "$large" "$rounds" >"$out" 2>&1 ||
                true
        else
            TMPDIR=$work "$new" sqlite pairs "$small" "$large" "$rounds" >"$out" 2>&1 || true
        fi
        l="$l/$(load)"
        for what in "first in a dialog" "3 cards marked delivered"; do
            line=$(grep -F " $what " "$out" || true)
            if [ -z "$line" ]; then
                echo "| $engine | $what | - | - | - | - | **NO** (no figure) | - | $l |"
                continue
            fi
            a=$(sed -E "s/.* $small: +([0-9.]+) ms.*/\1/" <<<"$line")
            b=$(sed -E "s/.* $large: +([0-9.]+) ms.*/\1/" <<<"$line")
            r=$(sed -E 's/.* ratio ([0-9.]+) .*/\1/' <<<"$line")
            k=$(sed -E 's/.*key index sorts a recording at most ([0-9]+).*/\1/' <<<"$line")
            bound=1.2
            [ "$what" = "first in a dialog" ] && bound=1.5
            echo "| $engine | $what | $a | $b | $r | <= $bound | $(holds "$r <= $bound && $k <= 1") | $k | $l |"
        done
    done
    echo
fi
