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
# The message is all: no error lines of the window's libraries or of the game before it.
if grep -q "error" <<<"$out"; then
  echo "error lines beside the message:"; echo "$out"; exit 1
fi
# The same where a display is named but cannot be reached, and no runtime folder is set.
out="$(env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=:bingo-test-none SDL_AUDIODRIVER=dummy \
      timeout 60 "$bingo" --window --frames 600 --data-dir "$data" 2>&1)"
rc=$?
if [ "$rc" -ne 1 ] || grep -q "error" <<<"$out"; then
  echo "an unreachable display: expected exit code 1 and only the message, got $rc:"; echo "$out"; exit 1
fi
echo "ok: $rc"
