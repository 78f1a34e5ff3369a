#!/usr/bin/env bash
# Sets up the machine, builds Vantix and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTIX_BUILD_DIR:-$top/build}

bash "$top/scripts/setup.sh"

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR=$top
# The tests need no debug information: without it the build takes a third
# less time (VANTIX_DEBUG_INFO=full keeps it). A compiler warning fails the
# build, so that none creeps in.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTIX_DEBUG_INFO="${VANTIX_DEBUG_INFO:-none}" -DVANTIX_WARNINGS_AS_ERRORS=ON
# CMAKE_BUILD_PARALLEL_LEVEL limits the build jobs on a machine short of memory.
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
cd "$build"
# --timeout bounds only the cases that run one to a process (those that start
# a CUPS scheduler of their own; a suite's bound is set where it is listed):
# the slowest take about 10 s on a quiet machine, and beside one busy on every
# core the suites stretched twentyfold; only a hang reaches it.
run_ctest=(ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
# The device tests talk to a private pcscd with vpcd's virtual readers, which
# with_pcsc_rig.sh starts around the run; it tells the tests that the rig is
# expected, so a rig that does not come up fails them instead of skipping.
with_rig=(bash "$top/scripts/with_pcsc_rig.sh")
# The database tests run against a throwaway PostgreSQL 15 cluster:
# pg_virtualenv creates it, exports PGHOST/PGPORT/PGUSER/PGDATABASE/PGPASSWORD
# for the tests and drops it afterwards. -t keeps the cluster in a temporary
# folder, so that several runs on one machine never share one.
if command -v pg_virtualenv >/dev/null 2>&1 && [ -x /usr/lib/postgresql/15/bin/initdb ]; then
  "${with_rig[@]}" pg_virtualenv -t -v 15 "${run_ctest[@]}"
else
  echo "pg_virtualenv or PostgreSQL 15 is not installed: the PostgreSQL tests are skipped" >&2
  "${with_rig[@]}" "${run_ctest[@]}"
fi
