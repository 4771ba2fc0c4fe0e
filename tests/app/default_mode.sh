#!/usr/bin/env bash
# Without --headless or --window the game opens its window when there is a display, and runs
# headless without one. SDL's offscreen driver stands in for a display that cannot be reached, so a
# run that tries the window stops with the no-display message.
set -uo pipefail
bingo="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export ASAN_OPTIONS="detect_leaks=0" SDL_AUDIODRIVER=dummy
fail=0
check() {  # name expected-code expected-text (or "") command...
  local name="$1" code="$2" text="$3"
  shift 3
  local out rc
  out="$("$@" 2>&1)"
  rc=$?
  if [ "$rc" -ne "$code" ]; then
    echo "$name: expected exit code $code, got $rc"; echo "$out"; fail=1
  elif [ -n "$text" ] && ! grep -qF "$text" <<<"$out"; then
    echo "$name: '$text' is missing:"; echo "$out"; fail=1
  elif [ -z "$text" ] && grep -qF "no display" <<<"$out"; then
    echo "$name: it tried a window:"; echo "$out"; fail=1
  else
    echo "ok: $name"
  fi
}
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY timeout 120)
display=(env DISPLAY=:bingo-test-none SDL_VIDEODRIVER=offscreen timeout 120)
check "no display: headless" 0 "" "${nodisplay[@]}" "$bingo" --frames 30 --data-dir "$data/a"
check "a display: the window" 1 "bingo: no display: use --headless or --screenshot FILE" \
  "${display[@]}" "$bingo" --frames 30 --data-dir "$data/b"
check "a display and --headless" 0 "" "${display[@]}" "$bingo" --headless --frames 30 --data-dir "$data/c"
# Offline without a server, as the tests' last check and a first `bingo` run play it: nothing is
# wrong, so no error line.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u BINGO_BACKEND_URL timeout 300 "$bingo" --headless --frames 600 \
      --data-dir "$data/d" 2>&1)"
if [ $? -ne 0 ] || grep -q "error" <<<"$out"; then
  echo "offline: expected exit code 0 and no error line:"; echo "$out"; fail=1
else
  echo "ok: offline, no error line"
fi
exit "$fail"
