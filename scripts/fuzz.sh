#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one reader or all of them, each for a
# given number of seconds. Run by hand; CI does not run it.
#
#   bash scripts/fuzz.sh [reader|all] [seconds]    (default: all 60)
#   bash scripts/fuzz.sh list
#
# The build goes to build-fuzz/ (VANTIX_FUZZ_BUILD_DIR), the growing corpora
# and anything found to fuzz-out/<reader>/ (VANTIX_FUZZ_DIR). Inputs that
# showed a fault belong in tests/corpus/<reader>/ once it is mended: the
# regression test feeds every file there through its reader.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTIX_FUZZ_BUILD_DIR:-$top/build-fuzz}
out=${VANTIX_FUZZ_DIR:-$top/fuzz-out}
reader=${1:-all}
seconds=${2:-60}

bash "$top/scripts/setup.sh"

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR=$top
cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "${VANTIX_FUZZ_JOBS:-4}" --target vantix_fuzz fuzz_seeds

export QT_QPA_PLATFORM=offscreen
mapfile -t all_readers < <(VANTIX_FUZZ_READER=none "$build/vantix_fuzz" -runs=0 2>&1 |
  sed -n 's/^VANTIX_FUZZ_READER must name one of: //p' | tr ' ' '\n')
if [ "$reader" = list ]; then
  printf '%s\n' "${all_readers[@]}"
  exit 0
fi
rm -rf "$out/seeds"
"$build/fuzz_seeds" "$out/seeds"

readers=("$reader")
[ "$reader" = all ] && readers=("${all_readers[@]}")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for r in "${readers[@]}"; do
  mkdir -p "$out/$r/corpus" "$out/$r/findings"
  inputs=("$out/$r/corpus")
  for extra in "$out/seeds/$r" "$top/tests/corpus/$r"; do
    [ -d "$extra" ] && inputs+=("$extra")
  done
  echo "== $r: $seconds s"
  if ! VANTIX_FUZZ_READER=$r "$build/vantix_fuzz" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$out/$r/findings/" "${inputs[@]}" 2>"$out/$r/log.txt"; then
    failed+=("$r")
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::new_units_added)' "$out/$r/log.txt" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (see $out/<reader>/findings and log.txt)" >&2
  exit 1
fi
