#!/usr/bin/env bash
# Without a display the game's window must not run unseen: it stops with a clear message and a
# non-zero exit. SDL's offscreen driver stands in for the fallback SDL picks when no display exists.
set -uo pipefail
bingo="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# SDL's video libraries keep allocations until exit; they are not ours to report.
export ASAN_OPTIONS="detect_leaks=0"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
      timeout 60 "$bingo" --window --frames 600 --data-dir "$data" 2>&1)"
rc=$?
if [ "$rc" -ne 1 ]; then
  echo "expected exit code 1, got $rc"; echo "$out"; exit 1
fi
if ! grep -qF "bingo: no display: use --headless or --screenshot FILE" <<<"$out"; then
  echo "the message is missing:"; echo "$out"; exit 1
fi
echo "ok: $rc"
