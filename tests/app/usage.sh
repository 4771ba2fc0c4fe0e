#!/usr/bin/env bash
# `bingo --help` names in its usage line every option it then explains, and exits 0.
set -uo pipefail
bingo="$1"
export ASAN_OPTIONS="detect_leaks=0"
out="$("$bingo" --help 2>&1)" || { echo "bingo --help failed:"; echo "$out"; exit 1; }
usage="$(awk '/^usage:/ {on=1} on && /^  -/ {exit} on {print}' <<<"$out")"
[ -n "$usage" ] || { echo "no usage line:"; echo "$out"; exit 1; }
fail=0
for option in $(grep -oE '^  --[a-z-]+' <<<"$out"); do
  if ! grep -qE -- "(^|[[ |])$option( |\]|$)" <<<"$usage"; then
    echo "the usage line leaves out $option"; fail=1
  fi
done
[ "$fail" -eq 0 ] && echo "ok: the usage line names every option"
exit "$fail"
