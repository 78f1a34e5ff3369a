#!/usr/bin/env bash
# Sets up the machine, builds Vantix and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTIX_BUILD_DIR:-$top/build}

bash "$top/scripts/setup.sh"

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR=$top
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 120
