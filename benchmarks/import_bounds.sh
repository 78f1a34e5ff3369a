#!/usr/bin/env bash
# The import's bounds measured on two builds, printed as markdown tables:
#
#   benchmarks/import_bounds.sh NEW BASELINE [DATA]
#
# NEW and BASELINE are folders holding bench_import (a build's benchmarks/
# folder, both built the same way); DATA (default ./import-bounds) gets the
# input files, written by NEW's bench_import once and kept for later runs.
#   1. page 1 of 100,000 persons (text and .xlsx): PAIRS paired
#      whole-process runs, the two builds' order alternating, both run as
#      "page FILE" (which BASELINE builds know, and which does the same work
#      on both); medians and NEW's ratio to BASELINE.
#   2. page 1 and the import into SQLite of 100,000 and of 1,000,000
#      persons (text and .xlsx): RUNS runs each on NEW, page 1 checked
#      against what it must show; the peaks over the runs compared.
#   3. each file shape of "bench_import shapes" RUNS times on NEW, in
#      rounds whose order alternates: read (and as expected) or refused,
#      the message, median time and highest peak.
# Time and peak come from /usr/bin/time -v (wall clock, maximum resident
# set size); each figure has the load average of the minute before it.
#
# Environment: PAIRS (default 5), RUNS (3), PARTS (any of "pairs million
# shapes", default all three), SHAPES (the shapes' file names, default
# all).
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
new=$(cd "$1" && pwd)/bench_import
base=$(cd "$2" && pwd)/bench_import
data=${3:-$PWD/import-bounds}
pairs=${PAIRS:-5}
runs=${RUNS:-3}
parts=${PARTS:-pairs million shapes}
for b in "$new" "$base"; do
    [ -x "$b" ] || { echo "no $b" >&2; exit 2; }
done
mkdir -p "$data"
data=$(cd "$data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

wants() { [[ " $parts " == *" $1 "* ]]; }

# The inputs, written once.
[ -f "$data/persons-100000/expected.tsv" ] || "$new" write "$data/persons-100000" 100000 >&2
if wants million && [ ! -f "$data/persons-1000000/expected.tsv" ]; then
    "$new" write "$data/persons-1000000" 1000000 >&2
fi
if wants shapes && [ ! -f "$data/shapes/expected.tsv" ]; then
    # shellcheck disable=SC2086 # the names, one word each
    "$new" shapes "$data/shapes" ${SHAPES:-} >&2
fi

# Runs a command under /usr/bin/time -v; sets secs, peak (MB), load, status
# and out (its standard output).
n=0
measure() {
    n=$((n + 1))
    out=$work/out.$n
    load=$(cut -d' ' -f1 /proc/loadavg)
    status=0
    /usr/bin/time -v -o "$work/time.$n" "$@" >"$out" 2>"$work/err.$n" || status=$?
    secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {
        k = split($2, p, ":"); s = 0
        for (i = 1; i <= k; i++) s = s * 60 + p[i]
        printf "%.2f", s }' "$work/time.$n")
    peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$work/time.$n")
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
    if (NR % 2) print a[(NR + 1) / 2]; else printf "%.2f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
holds() { awk "BEGIN { exit !($1) }" && echo yes || echo "**NO**"; }
# The bytes a workbook unpacks to, in MB.
inflated() { unzip -l "$1" | awk 'END { printf "%.1f", $1 / 1e6 }'; }
cell() { printf '%s' "$1" | tr '\n' ' ' | sed 's/|/\\|/g'; }

echo "# Import bounds"
echo
echo "NEW $new (built $(date -r "$new" '+%Y-%m-%d %H:%M')),"
echo "BASELINE $base (built $(date -r "$base" '+%Y-%m-%d %H:%M')); $(nproc) cores; run $(date '+%Y-%m-%d %H:%M')."
echo

if wants pairs; then
    echo "## Page 1 of 100,000 persons x 12 columns, $pairs paired runs"
    echo
    echo "| file | run | first | NEW s | NEW MB | BASELINE s | BASELINE MB | load | exit NEW/BASELINE |"
    echo "|---|---|---|---|---|---|---|---|---|"
    summary=""
    for f in persons.txt persons.xlsx; do
        ns=() np=() bs=() bp=()
        for i in $(seq 1 "$pairs"); do
            if [ $((i % 2)) -eq 1 ]; then order="new base"; else order="base new"; fi
            loads="" ne="" be=""
            for who in $order; do
                if [ "$who" = new ]; then
                    measure "$new" page "$data/persons-100000/$f"
                    ns+=("$secs") np+=("$peak") ne=$status
                else
                    measure "$base" page "$data/persons-100000/$f"
                    bs+=("$secs") bp+=("$peak") be=$status
                fi
                loads="$loads${loads:+/}$load"
            done
            echo "| $f | $i | ${order%% *} | ${ns[-1]} | ${np[-1]} | ${bs[-1]} | ${bp[-1]} | $loads | $ne/$be |"
        done
        mn=$(median "${ns[@]}") mb=$(median "${bs[@]}") pn=$(median "${np[@]}") pb=$(median "${bp[@]}")
        r=$(ratio "$mn" "$mb")
        summary+="| $f | $mn | $mb | $r | $(holds "$r <= 1.05") | $pn | $pb | $(holds "$pn <= $pb") |"$'\n'
    done
    echo
    echo "| file | NEW median s | BASELINE median s | ratio | <= 1.05 | NEW median MB | BASELINE median MB | <= BASELINE |"
    echo "|---|---|---|---|---|---|---|---|"
    printf '%s' "$summary"
    echo
fi

if wants million; then
    echo "## 100,000 and 1,000,000 persons x 12 columns, $runs runs of NEW each"
    echo
    echo "| step | persons | file | run | s | MB | load | outcome |"
    echo "|---|---|---|---|---|---|---|---|"
    declare -A max_peak med_secs
    for step in page import; do
        for persons in 100000 1000000; do
            for f in persons.txt persons.xlsx; do
                key=$step-$persons-$f
                ts=() ps=()
                for i in $(seq 1 "$runs"); do
                    if [ "$step" = page ]; then
                        measure "$new" page "$data/persons-$persons/$f" check
                        outcome=$(grep -m1 '^read:' "$out" || echo "refused: $(grep -m1 '^message:' "$out")")
                        expected=$(awk -F'\t' -v f="$f" '$1 == f { print $3 }' "$data/persons-$persons/expected.tsv")
                        if [ "$outcome" = "$expected" ]; then outcome="as expected"; else outcome="**$(cell "$outcome")**"; fi
                    else
                        measure "$new" import "$data/persons-$persons/$f" sqlite all
                        outcome=$(grep -m1 'rows imported' "$out" | sed 's/.*ms, //' || true)
                        if [ "$status" -ne 0 ]; then
                            outcome="**failed: $(cell "$(cat "$out" "$work/err.$n" | tail -3)")**"
                        fi
                    fi
                    ts+=("$secs")
                    ps+=("$peak")
                    echo "| $step | $persons | $f | $i | $secs | $peak | $load | $outcome |"
                done
                max_peak[$key]=$(printf '%s\n' "${ps[@]}" | sort -g | tail -1)
                med_secs[$key]=$(median "${ts[@]}")
            done
        done
    done
    echo
    echo "| step | file | 100,000 peak MB | 1,000,000 peak MB | growth MB | <= 100 MB | 100,000 median s | 1,000,000 median s |"
    echo "|---|---|---|---|---|---|---|---|"
    for step in page import; do
        for f in persons.txt persons.xlsx; do
            small=${max_peak[$step-100000-$f]}
            large=${max_peak[$step-1000000-$f]}
            growth=$((large - small))
            echo "| $step | $f | $small | $large | $growth | $(holds "$growth <= 100") | ${med_secs[$step-100000-$f]} | ${med_secs[$step-1000000-$f]} |"
        done
    done
    echo
    million_xlsx_secs=${med_secs[page-1000000-persons.xlsx]}
    million_xlsx_mb=$(inflated "$data/persons-1000000/persons.xlsx")
fi

if wants shapes; then
    echo "## The file shapes, $runs runs each on NEW (bound: read as expected or refused, < 200 MB, < 5 s)"
    echo
    files=()
    while IFS=$'\t' read -r f _; do files+=("$f"); done <"$data/shapes/expected.tsv"
    declare -A verb_of expected_of shape_secs shape_peak shape_outcome shape_message shape_load
    while IFS=$'\t' read -r f verb expected; do
        verb_of[$f]=$verb
        expected_of[$f]=$expected
    done <"$data/shapes/expected.tsv"
    for i in $(seq 1 "$runs"); do
        order=("${files[@]}")
        if [ $((i % 2)) -eq 0 ]; then
            mapfile -t order < <(printf '%s\n' "${files[@]}" | tac)
        fi
        for f in "${order[@]}"; do
            path=$data/shapes/$f
            shown=""
            if [ "${verb_of[$f]}" = import ]; then
                measure "$new" import "$path" sqlite first
                outcome=$(grep -m1 -E "source's order|^refused" "$out" || echo "failed")
                shown=$(grep '^stored first:' "$out" || true)
            else
                measure "$new" page "$path" scroll check
                outcome=$(grep -m1 -E '^read:|^refused' "$out" || echo "failed")
            fi
            message=$(grep '^message:' "$out" | sed 's/^message: //' || true)
            message="$message${shown:+ $shown}"
            if [ "$status" -ne 0 ] && [ "$outcome" != refused ]; then
                message="$message $(tail -2 "$work/err.$n")"
            fi
            # An outcome that differs between runs is shown whole.
            if [ -n "${shape_outcome[$f]:-}" ] && [ "${shape_outcome[$f]}" != "$outcome" ]; then
                outcome="${shape_outcome[$f]} / $outcome"
            fi
            shape_outcome[$f]=$outcome
            shape_message[$f]=$message
            shape_secs[$f]="${shape_secs[$f]:-} $secs"
            shape_peak[$f]="${shape_peak[$f]:-} $peak"
            shape_load[$f]="${shape_load[$f]:-}${shape_load[$f]:+/}$load"
        done
    done
    echo "| file | bytes | expected | outcome | message | median s | runs s | highest MB | load | within |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    declare -A med_shape max_shape
    for f in "${files[@]}"; do
        expected=${expected_of[$f]}
        outcome=${shape_outcome[$f]}
        # shellcheck disable=SC2086 # the runs' figures, one word each
        med_shape[$f]=$(median ${shape_secs[$f]})
        # shellcheck disable=SC2086
        max_shape[$f]=$(printf '%s\n' ${shape_peak[$f]} | sort -g | tail -1)
        case "$outcome" in
        "$expected" | "${expected% or refused}") right=1 ;;
        refused) [[ "$expected" == *" or refused" ]] && right=1 || right=0 ;;
        *) right=0 ;;
        esac
        case "$f" in
        # 100,000 rows of a workbook: bound by each other, told below.
        persons-in-order.xlsx | persons-out-of-order.xlsx) bound="${max_shape[$f]} < 200" ;;
        # Bound by the time of the 1,000,000 persons' workbook, told below.
        shared-strings-inflating-*) bound="${max_shape[$f]} < 200" ;;
        # Page 1 of a UTF-16 file whose first line is long: under a second.
        utf16-persons-under-a-first-name-*) bound="${max_shape[$f]} < 200 && ${med_shape[$f]} < 1" ;;
        # Read whole with its workbook stream before any value: twice its
        # size and 60 MB.
        formula-and-rich-texts-of-*) bound="${max_shape[$f]} <= 2 * $(stat -c %s "$data/shapes/$f") / 1048576 + 60 && ${med_shape[$f]} < 5" ;;
        # Formula texts held beside the file: three times its size and 40 MB.
        formula-texts-of-*) bound="${max_shape[$f]} <= 3 * $(stat -c %s "$data/shapes/$f") / 1000000 + 40 && ${med_shape[$f]} < 10" ;;
        *) bound="${max_shape[$f]} < 200 && ${med_shape[$f]} < 5" ;;
        esac
        within=$(holds "$right == 1 && $bound")
        echo "| $f | $(stat -c %s "$data/shapes/$f") | $(cell "$expected") | $(cell "$outcome") | $(cell "${shape_message[$f]}") | ${med_shape[$f]} | ${shape_secs[$f]# } | ${max_shape[$f]} | ${shape_load[$f]} | $within |"
    done
    echo
    out_of_order=${med_shape[persons-out-of-order.xlsx]:-}
    in_order=${med_shape[persons-in-order.xlsx]:-}
    if [ -n "$out_of_order" ] && [ -n "$in_order" ]; then
        r=$(ratio "$out_of_order" "$in_order")
        # The two run one after the other in each round: their ratio there.
        read -ra shuffled <<<"${shape_secs[persons-out-of-order.xlsx]}"
        read -ra sorted <<<"${shape_secs[persons-in-order.xlsx]}"
        rounds=()
        for k in "${!shuffled[@]}"; do rounds+=("$(ratio "${shuffled[$k]}" "${sorted[$k]}")"); done
        rm=$(median "${rounds[@]}")
        echo "- Rows out of order: median $out_of_order s against $in_order s in order, ${r}x: $(holds "$r <= 2");" \
            "the rounds' ratios ${rounds[*]}, median ${rm}x: $(holds "$rm <= 2") (bound 2x)."
    fi
    # Pairs of shapes run one after the other in each round: the median of
    # the rounds' ratios against its bound.
    round_ratios() { # slower faster bound what
        local -a a b r=()
        read -ra a <<<"${shape_secs[$1]:-}"
        read -ra b <<<"${shape_secs[$2]:-}"
        [ ${#a[@]} -gt 0 ] && [ ${#b[@]} -gt 0 ] || return 0
        for k in "${!a[@]}"; do r+=("$(ratio "${a[$k]}" "${b[$k]}")"); done
        local m
        m=$(median "${r[@]}")
        echo "- $4: the rounds' ratios ${r[*]}, median ${m}x: $(holds "$m <= $3") (bound ${3}x)."
    }
    round_ratios 4096-sheets-named-s.xlsx 4096-sheets-of-names-of-their-own.xlsx 1.5 \
        "4,096 sheets named \"S\" against 4,096 of names of their own (peaks ${max_shape[4096-sheets-named-s.xlsx]:-} and ${max_shape[4096-sheets-of-names-of-their-own.xlsx]:-} MB)"
    round_ratios excel3-4096-dimensions-records.xls excel3-2048-dimensions-records.xls 2.5 \
        "An Excel 3 file of 4,096 DIMENSIONS records against one of 2,048"
    f=shared-strings-inflating-to-772-mb.xlsx
    if [ -n "${med_shape[$f]:-}" ]; then
        mb=$(inflated "$data/shapes/$f")
        per=$(awk -v s="${med_shape[$f]}" -v m="$mb" 'BEGIN { printf "%.2f", 1000 * s / m }')
        line="- Shared texts inflating to $mb MB: median ${med_shape[$f]} s, highest ${max_shape[$f]} MB ($(holds "${max_shape[$f]} < 200") under 200 MB), $per ms an inflated MB"
        if [ -n "${million_xlsx_secs:-}" ]; then
            mper=$(awk -v s="$million_xlsx_secs" -v m="$million_xlsx_mb" 'BEGIN { printf "%.2f", 1000 * s / m }')
            line+=" against $mper ms for page 1 of the 1,000,000-person .xlsx ($million_xlsx_mb MB, median $million_xlsx_secs s): $(holds "$per <= $mper")"
        fi
        echo "$line."
    fi
fi
