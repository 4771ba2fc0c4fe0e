#!/usr/bin/env bash
# tools/make_products.py alone leaves a consistent tree: run on a copy of the sources, it writes the
# second product's overlay exactly as it is kept, its settings' list of built-in bundles included.
set -uo pipefail
source="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
cp -r "$source/tools" "$root/tools"
mkdir -p "$root/resources"
for folder in Configuration Store Products Localization; do cp -r "$source/resources/$folder" "$root/resources/$folder"; done
rm -rf "$root/resources/Products"/*/Configuration "$root/resources/Products"/*/Store "$root/resources/Products"/*/Localization
if ! out="$(python3 "$root/tools/make_products.py" 2>&1)"; then
  echo "make_products.py failed:"; echo "$out"; exit 1
fi
fail=0
for product in "$source/resources/Products"/*/; do
  id="$(basename "$product")"
  for file in Configuration/Configuration.json Configuration/TagConfig.json Store/IAPProductCatalog.json \
      $(cd "$product" && ls Localization/* 2>/dev/null); do
    if ! cmp -s "$product/$file" "$root/resources/Products/$id/$file"; then
      echo "$id/$file differs from what make_products.py writes:"
      diff "$product/$file" "$root/resources/Products/$id/$file" | head -20; fail=1
    fi
  done
done
bundles="$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["localAssetBundles"]))' \
  "$root/resources/Products/com.tarnvell.verdanebingo/Configuration/Configuration.json")"
[ "$bundles" -gt 0 ] || { echo "the second product lists no built-in bundles"; fail=1; }
[ "$fail" -eq 0 ] && echo "ok: the overlay as kept, $bundles built-in bundles"
exit "$fail"
