#!/usr/bin/env bash
# The print-all run on a CUPS queue measured on two builds, printed as
# markdown tables:
#
#   benchmarks/print_bounds.sh NEW BASELINE [DATA]
#
# NEW and BASELINE are folders holding bench_printing (a build's
# benchmarks/ folder, both built the same way); DATA (default
# ./print-bounds) keeps the made card database for later runs.
# A private CUPS scheduler is started with a card queue named QUEUE
# (default "PDF"); the benchmark's print button names the printer that
# VANTIX_BENCH_PRINTER gives, set to QUEUE, else "PDF", so that it prints
# through CUPS on either build (a build whose benchmark does not read
# VANTIX_BENCH_PRINTER prints through CUPS only on a queue named "PDF":
# its jobs column then shows 0). The queue is stopped, so that it takes the
# jobs without running filters beside the runs, and emptied after each run.
#   1. "PrintAllRun/1000" (1,000 cards, each person with a photo and a
#      signature of its own, through exchange::PrintCards): PAIRS paired
#      whole-process runs, the two builds' order alternating; time and peak
#      from /usr/bin/time -v (wall clock, maximum resident set size), the
#      jobs the queue took, and what the run left in its own TMPDIR; the
#      CPU time (user and system) beside it, steadier than the wall clock
#      on a shared machine.
#   2. "PrintAllRun/N" for each N of CONNECT_CARDS once for each build
#      under strace: the connections to the scheduler's socket and the
#      files opened, in all and a card; with two sizes also what a card
#      between them adds (the run's first card asks what it asks once).
#   3. KILLS runs of each build killed with SIGKILL once the queue holds
#      KILL_AFTER of their jobs and the run has its next card's spool open
#      (a descriptor of it leading into its TMPDIR): what is left there.
#   4. "PrintAllRun/N" for each N of CG_CARDS once for each build under
#      callgrind: the instructions inside exchange::PrintCards (the run
#      itself: not the process's start nor the card database's copy), in
#      all and a card, and those of the whole process, NEW's against
#      BASELINE's: figures no load on the machine moves. Each count is
#      kept in DATA as callgrind-{new,base}-N.out.
#
# Environment: QUEUE (default "PDF"), PAIRS (default 5), CONNECT_CARDS
# ("200"; "200 1000" for two sizes), KILLS (3), KILL_AFTER (100), CG_CARDS
# ("1000"), PARTS (any of "pairs connects kills instructions", default
# "pairs connects kills").
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,/^# Environment/p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
new=$(cd "$1" && pwd)/bench_printing
base=$(cd "$2" && pwd)/bench_printing
data=${3:-$PWD/print-bounds}
pairs=${PAIRS:-5}
kills=${KILLS:-3}
kill_after=${KILL_AFTER:-100}
parts=${PARTS:-pairs connects kills}
cg_cards=${CG_CARDS:-1000}
queue=${QUEUE:-PDF}
connect_cards=${CONNECT_CARDS:-200}
for b in "$new" "$base"; do
    [ -x "$b" ] || { echo "no $b" >&2; exit 2; }
done
for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/bin/time $([[ " $parts " == *" connects "* ]] && echo /usr/bin/strace) \
    $([[ " $parts " == *" instructions "* ]] && echo /usr/bin/valgrind); do
    [ -x "$tool" ] || { echo "no $tool" >&2; exit 2; }
done
mkdir -p "$data"
data=$(cd "$data" && pwd)
work=$(mktemp -d)
cups=$work/cups
cupsd_pid=""
cleanup() {
    if [ -n "$cupsd_pid" ]; then kill "$cupsd_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
export VANTIX_BENCH_RUN_FOLDER=$data
export VANTIX_BENCH_PRINTER=$queue
# Qt makes its runtime folder in the temporary folder when none is named.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# The scheduler, its files in one folder; as the printing tests start it.
mkdir -p "$cups"/{spool,cache,state,log,tmp}
chmod 1777 "$cups/tmp"
chmod 755 "$work" "$cups"
cat >"$cups/cupsd.conf" <<EOF
Listen $cups/cups.sock
Browsing Off
DefaultAuthType None
WebInterface No
LogLevel warn
MaxJobs 0
PreserveJobHistory No
<Location />
Order allow,deny
Allow all
</Location>
<Location /admin>
Order allow,deny
Allow all
</Location>
<Policy default>
<Limit All>
Order allow,deny
Allow all
</Limit>
</Policy>
EOF
cat >"$cups/cups-files.conf" <<EOF
ServerRoot $cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
EOF
cat >"$cups/card.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VANTIX.PPD"
*Manufacturer: "Vantix"
*Product: "(Vantix Card File)"
*ModelName: "Vantix Card File"
*ShortNickName: "Vantix Card File"
*NickName: "Vantix Card File"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: CR80
*PageSize CR80/CR80 Card: "<</PageSize[243 153]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: CR80
*PageRegion CR80/CR80 Card: "<</PageSize[243 153]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: CR80
*ImageableArea CR80/CR80 Card: "0 0 243 153"
*DefaultPaperDimension: CR80
*PaperDimension CR80/CR80 Card: "243 153"
EOF
/usr/sbin/cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 1 100); do [ -S "$cups/cups.sock" ] && break; sleep 0.05; done
export CUPS_SERVER=$cups/cups.sock
/usr/sbin/lpadmin -p "$queue" -E -v file:///dev/null -P "$cups/card.ppd" 2>/dev/null
/usr/sbin/cupsdisable "$queue"

jobs_held() { lpstat -o "$queue" 2>/dev/null | grep -c "^$queue-" || true; }
empty_queue() { cancel -a -x "$queue" 2>/dev/null || cancel -a "$queue" 2>/dev/null || true; }
# What a run left in its temporary folder: every entry, "-" for none.
left_in() {
    local listing
    listing=$(cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f ' | sed 's/ $//')
    echo "${listing:--}"
}
# The spool files among them: any but the benchmark's own folder of its
# layouts and database (bench_printing-*) and libcups's copies of the
# queue's PPD (13 hex digits, written and unlinked as Qt opens a printer).
spool_files() {
    (cd "$1" && find . -mindepth 1 -maxdepth 1 -regextype posix-extended ! -name 'bench_printing-*' \
        ! -regex '\./[0-9a-f]{13}' -printf '%f\n') | wc -l
}

# Runs a build once; sets secs, cpu (user and system s), peak (MB), load,
# status, held (jobs) and left (the TMPDIR's entries).
n=0
measure() {
    n=$((n + 1))
    local tmp=$work/tmp.$n
    mkdir -p "$tmp"
    load=$(cut -d' ' -f1 /proc/loadavg)
    status=0
    TMPDIR=$tmp /usr/bin/time -v -o "$work/time.$n" "$1" --benchmark_filter='^PrintAllRun/1000/' \
        >"$work/out.$n" 2>"$work/err.$n" || status=$?
    secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {
        k = split($2, p, ":"); s = 0
        for (i = 1; i <= k; i++) s = s * 60 + p[i]
        printf "%.2f", s }' "$work/time.$n")
    peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time.$n")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time.$n")
    ms=$(grep -o 'ms_per_card=[0-9.]*' "$work/out.$n" | cut -d= -f2 || true)
    held=$(jobs_held)
    left=$(left_in "$tmp")
    empty_queue
}

wants() { [[ " $parts " == *" $1 "* ]]; }
# The files of the temporary folder the process has open, but for the
# benchmark's own folder and PPD copies; nothing when it has none.
spooling() {
    find "/proc/$1/fd" -mindepth 1 -lname "$2/*" ! -lname "$2/bench_printing-*" -printf '%l\n' 2>/dev/null |
        grep -vE "^$2/[0-9a-f]{13}( |\$)" || true
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
    if (NR % 2) print a[(NR + 1) / 2]; else printf "%.3f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
holds() { awk "BEGIN { exit !($1) }" && echo yes || echo "**NO**"; }

echo "# Print-all bounds on a CUPS queue"
echo
echo "Queue \"$queue\"."
echo
echo "NEW $new (built $(date -r "$new" '+%Y-%m-%d %H:%M')),"
echo "BASELINE $base (built $(date -r "$base" '+%Y-%m-%d %H:%M')); $(nproc) cores; run $(date '+%Y-%m-%d %H:%M')."
echo

# The card database is made once (by NEW), outside the measured runs.
[ -f "$data/vantix-bench-run-1000.sqlite" ] || measure "$new"

if wants pairs; then
echo "## \"PrintAllRun/1000\", $pairs paired runs"
echo
echo "| round | first | NEW s | NEW CPU s | NEW MB | NEW ms/card | NEW jobs | NEW TMPDIR after | BASELINE s | BASELINE CPU s | BASELINE MB | BASELINE ms/card | BASELINE jobs | BASELINE TMPDIR after | ratio s | ratio CPU s | load | exit NEW/BASELINE |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
ns=() np=() bs=() bp=() rs=() rc=()
for i in $(seq 1 "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then order="new base"; else order="base new"; fi
    loads="" ne="" be=""
    for who in $order; do
        if [ "$who" = new ]; then
            measure "$new"
            ns+=("$secs") np+=("$peak") ne=$status nms=$ms nheld=$held nleft=$left ncpu=$cpu
        else
            measure "$base"
            bs+=("$secs") bp+=("$peak") be=$status bms=$ms bheld=$held bleft=$left bcpu=$cpu
        fi
        loads="$loads${loads:+/}$load"
    done
    r=$(ratio "${ns[-1]}" "${bs[-1]}")
    c=$(ratio "$ncpu" "$bcpu")
    rs+=("$r") rc+=("$c")
    echo "| $i | ${order%% *} | ${ns[-1]} | $ncpu | ${np[-1]} | $nms | $nheld | $nleft | ${bs[-1]} | $bcpu | ${bp[-1]} | $bms | $bheld | $bleft | $r | $c | $loads | $ne/$be |"
done
echo
mr=$(median "${rs[@]}")
pn=$(median "${np[@]}") pb=$(median "${bp[@]}")
maxn=$(printf '%s\n' "${np[@]}" | sort -g | tail -1)
maxb=$(printf '%s\n' "${bp[@]}" | sort -g | tail -1)
mc=$(median "${rc[@]}")
echo "| NEW median s | BASELINE median s | median of the rounds' ratios | <= 1.05 | median of the rounds' CPU ratios | NEW median MB | BASELINE median MB | NEW highest MB | BASELINE highest MB | NEW median <= BASELINE median + 3 MiB |"
echo "|---|---|---|---|---|---|---|---|---|---|"
echo "| $(median "${ns[@]}") | $(median "${bs[@]}") | $mr | $(holds "$mr <= 1.05") | $mc | $pn | $pb | $maxn | $maxb | $(holds "$pn <= $pb + 3") |"
echo

fi

if wants connects; then
echo "## \"PrintAllRun\" under strace: connections to the scheduler and files opened"
echo
echo "| build | cards | connections to the scheduler | a card | files opened | a card | jobs | load | exit |"
echo "|---|---|---|---|---|---|---|---|---|"
declare -A conns
for size in $connect_cards; do
    # The card database is made outside the counted runs.
    [ -f "$data/vantix-bench-run-$size.sqlite" ] || TMPDIR=$work "$new" \
        --benchmark_filter="^PrintAllRun/$size/" >/dev/null 2>&1 || true
    empty_queue
    for who in new base; do
        if [ "$who" = new ]; then bin=$new; else bin=$base; fi
        n=$((n + 1))
        tmp=$work/tmp.$n
        mkdir -p "$tmp"
        load=$(cut -d' ' -f1 /proc/loadavg)
        status=0
        TMPDIR=$tmp /usr/bin/strace -f -qq -e trace=connect,openat -o "$work/strace.$n" "$bin" \
            --benchmark_filter="^PrintAllRun/$size/" >"$work/out.$n" 2>"$work/err.$n" || status=$?
        connects=$(grep -c "connect(.*sun_path=\"$cups/cups.sock\"" "$work/strace.$n" || true)
        opens=$(grep -c 'openat(' "$work/strace.$n" || true)
        conns[$who.$size]=$connects
        echo "| $who | $size | $connects | $(ratio "$connects" "$size") | $opens | $(ratio "$opens" "$size") | $(jobs_held) | $load | $status |"
        rm -f "$work/strace.$n"
        empty_queue
    done
done
echo
set -- $connect_cards
if [ $# -ge 2 ]; then
    # What a card adds, once the run's first card has asked what it asks once.
    later() { ratio "$((conns[$1.$3] - conns[$1.$2]))" "$(($3 - $2))"; }
    ln=$(later new "$1" "$2") lb=$(later base "$1" "$2")
    echo "A card from the ${1}th to the ${2}th: NEW $ln connections, BASELINE $lb; NEW <= BASELINE: $(holds "$ln <= $lb")"
else
    echo "NEW $((conns[new.$1] - conns[base.$1])) connections against BASELINE over $1 cards;" \
        "NEW a card <= BASELINE's: $(holds "${conns[new.$1]} <= ${conns[base.$1]}")"
fi
echo
fi

if wants kills; then
echo "## Killed with SIGKILL once the queue holds $kill_after jobs, with a card's spool open, $kills runs each"
echo
echo "| build | run | jobs at the kill | open at the kill | TMPDIR after the kill | spool files |"
echo "|---|---|---|---|---|---|"
for i in $(seq 1 "$kills"); do
    for who in new base; do
        if [ "$who" = new ]; then bin=$new; else bin=$base; fi
        n=$((n + 1))
        tmp=$work/tmp.$n
        mkdir -p "$tmp"
        TMPDIR=$tmp "$bin" --benchmark_filter='^PrintAllRun/1000/' >"$work/out.$n" 2>&1 &
        pid=$!
        while kill -0 "$pid" 2>/dev/null && [ "$(jobs_held)" -lt "$kill_after" ]; do sleep 0.05; done
        open=""
        while kill -0 "$pid" 2>/dev/null && [ -z "$open" ]; do open=$(spooling "$pid" "$tmp"); done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        at=$(jobs_held)
        echo "| $who | $i | $at | $(printf '%s' "${open:--}" | tr '\n' ' ' | sed "s|$tmp/||g") | $(left_in "$tmp") | $(spool_files "$tmp") |"
        empty_queue
    done
done
fi

if wants instructions; then
echo
echo "## \"PrintAllRun\" under callgrind: instructions inside exchange::PrintCards and in the whole process"
echo
echo "| build | cards | in PrintCards | a card | whole process | jobs | exit |"
echo "|---|---|---|---|---|---|---|"
declare -A counted whole
for size in $cg_cards; do
    # The card database is made outside the counted runs.
    [ -f "$data/vantix-bench-run-$size.sqlite" ] || TMPDIR=$work "$new" \
        --benchmark_filter="^PrintAllRun/$size/" >/dev/null 2>&1 || true
    empty_queue
    for who in new base; do
        if [ "$who" = new ]; then bin=$new; else bin=$base; fi
        n=$((n + 1))
        tmp=$work/tmp.$n
        mkdir -p "$tmp"
        status=0
        out=$data/callgrind-$who-$size.out
        TMPDIR=$tmp /usr/bin/valgrind --tool=callgrind --callgrind-out-file="$out" "$bin" \
            --benchmark_filter="^PrintAllRun/$size/" >"$work/out.$n" 2>"$work/err.$n" || status=$?
        whole[$who.$size]=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
        # PrintCards' inclusive count: the run and all it calls.
        counted[$who.$size]=$(callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null |
            awk '/vantix::exchange::PrintCards\(/ && !found { gsub(",", "", $1); print $1; found = 1 }')
        echo "| $who | $size | ${counted[$who.$size]} | $(ratio "${counted[$who.$size]}" "$size") | ${whole[$who.$size]} | $(jobs_held) | $status |"
        empty_queue
    done
done
echo
for size in $cg_cards; do
    r=$(awk -v a="${counted[new.$size]}" -v b="${counted[base.$size]}" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')
    w=$(awk -v a="${whole[new.$size]}" -v b="${whole[base.$size]}" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')
    echo "$size cards: NEW / BASELINE instructions in PrintCards $r (<= 1.02: $(holds "$r <= 1.02")), whole process $w"
done
echo
fi
