#!/usr/bin/env bash
# Starts Vantix on a demo project: installs what is missing, builds the
# program, makes the demo installation on the first run and starts it.
#   bash scripts/demo.sh           start the program
#   bash scripts/demo.sh --check   start it offscreen and end once the main
#                                  window shows its card list (for tests)
# The demo lives outside the source tree, in VANTIX_DEMO_FOLDER (default
# ~/.local/share/vantix-demo); the build goes to VANTIX_BUILD_DIR (default build/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTIX_BUILD_DIR:-$top/build}
demo=${VANTIX_DEMO_FOLDER:-${XDG_DATA_HOME:-$HOME/.local/share}/vantix-demo}
check=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
  esac
done

bash "$top/scripts/setup.sh"

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR=$top
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target vantix vantix_demo vantix_nordic

if [ ! -d "$demo/Project/Demo" ]; then
  "$build/bin/vantix_demo" "$demo"
fi

if [ "$check" = 1 ]; then
  QT_QPA_PLATFORM=offscreen exec "$build/bin/vantix" --program-folder="$demo" --exit-when-shown
fi
exec "$build/bin/vantix" --program-folder="$demo"
