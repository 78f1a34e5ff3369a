#!/bin/bash
# The long run of the kill test, by hand (CI runs a few rounds): a child
# process saving cards with a photo and two notes is killed with SIGKILL
# at random moments, ROUNDS times on SQLite and on PostgreSQL; after every
# kill no card may lack its photo or notes.
#   bash scripts/kill_card_saves.sh [ROUNDS]      (default 100)
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS="${1:-100}"
BUILD="${VANTIX_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 VANTIX_KILL_ROUNDS="$ROUNDS"
exec pg_virtualenv -t -v 15 "$BUILD/tests/app/test_app" --gtest_filter='Engines/KilledSaves.*'
