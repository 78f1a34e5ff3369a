#!/usr/bin/env bash
# Writes the seeds with fuzz_seeds and feeds each reader's seeds once
# through the fuzz entry (the replay driver of the normal build). Fails
# when a reader has no seeds or its run does not end cleanly.
#
#   bash fuzz/replay_seeds.sh <fuzz_seeds> <vantix_fuzz>
set -euo pipefail
seeds=$1
entry=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$seeds" "$out"
mapfile -t readers < <(VANTIX_FUZZ_READER=none "$entry" 2>&1 |
  sed -n 's/^VANTIX_FUZZ_READER must name one of: //p' | tr ' ' '\n')
[ ${#readers[@]} -gt 0 ] || { echo "the entry named no readers" >&2; exit 1; }
for r in "${readers[@]}"; do
  if [ -z "$(ls -A "$out/$r" 2>/dev/null)" ]; then
    echo "no seeds for $r" >&2
    exit 1
  fi
  echo "== $r: $(VANTIX_FUZZ_READER=$r "$entry" "$out/$r")"
done
