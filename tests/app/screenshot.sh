#!/usr/bin/env bash
# A screenshot without --frames waits for the first screen to settle: it shows what a long run shows,
# not a frame of the fade-in. Both products, a new player's first screen.
set -uo pipefail
bingo="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export ASAN_OPTIONS="detect_leaks=0" SDL_AUDIODRIVER=dummy
fail=0
for product in classic verdane; do
  if ! timeout 240 "$bingo" --product "$product" --screenshot "$data/$product-settled.png" \
      --data-dir "$data/$product-a" >"$data/out" 2>&1; then
    echo "$product: the screenshot failed:"; cat "$data/out"; fail=1; continue
  fi
  if ! timeout 240 "$bingo" --product "$product" --screenshot "$data/$product-long.png" --frames 600 \
      --data-dir "$data/$product-b" >"$data/out" 2>&1; then
    echo "$product: the long screenshot failed:"; cat "$data/out"; fail=1; continue
  fi
  if cmp -s "$data/$product-settled.png" "$data/$product-long.png"; then
    echo "ok: $product"
  else
    echo "$product: the screenshot without --frames differs from the one after 600 frames"; fail=1
  fi
done
exit "$fail"
