#!/usr/bin/env bash
# A product named wrongly, on the command line or in the environment, stops the game with a message
# that names the products and exit code 2, instead of starting the classic product in its place.
set -uo pipefail
bingo="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
check() {
  local what="$1" message="$2"; shift 2
  out="$("$@" 2>&1)"
  rc=$?
  if [ "$rc" -ne 2 ]; then
    echo "$what: expected exit code 2, got $rc"; echo "$out"; exit 1
  fi
  for text in "$message" "com.tarnvell.gloamfestbingo (classic)" "com.tarnvell.verdanebingo (verdane)"; do
    if ! grep -qF "$text" <<<"$out"; then
      echo "$what: \"$text\" is missing:"; echo "$out"; exit 1
    fi
  done
}
check "--product" "bingo: unknown product com.example.other" timeout 60 "$bingo" --headless --frames 5 --data-dir "$data" --product com.example.other
check "BINGO_PRODUCT" "bingo: unknown product Verdane" env BINGO_PRODUCT=Verdane timeout 60 "$bingo" --headless --frames 5 --data-dir "$data"
check "--product without an id" "bingo: --product needs a product id" timeout 60 "$bingo" --headless --data-dir "$data" --product
if [ -e "$data/prefs.db" ]; then
  echo "a refused start wrote the data folder"; exit 1
fi
echo ok
