#!/usr/bin/env python3
"""Writes the second product's popup table into its resource overlay,
resources/Products/com.tarnvell.verdanebingo/Popups.json, from the base table resources/Popups.json.

While the second product runs, this file replaces the base table. Its Classic track opens every key of
the base table in the second skin's template where one exists (the base path with a "Verdane" folder
before the file name: Popups/Settings -> Popups/Verdane/Settings, Popups/Round/LetsPlay ->
Popups/Round/Verdane/LetsPlay) and in the base template otherwise; its VIP track is the base table's.
Run it again after adding a popup key or a second-skin template; the output is kept in the repository.
"""
import json
import os
import sys
from collections import OrderedDict

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
PRODUCT = "com.tarnvell.verdanebingo"
OUT = os.path.join(RES, "Products", PRODUCT, "Popups.json")


def second_skin_path(path):
    folder, name = path.rsplit("/", 1)
    return folder + "/Verdane/" + name


def exists(path):
    return os.path.isfile(os.path.join(RES, path + ".json"))


def product_table(base):
    classic = OrderedDict()
    for key, paths in base["Classic"].items():
        classic[key] = [second_skin_path(p) if exists(second_skin_path(p)) else p for p in paths]
    return OrderedDict([("Classic", classic), ("VIP", base.get("VIP", {}))])


def main():
    with open(os.path.join(RES, "Popups.json")) as f:
        base = json.load(f, object_pairs_hook=OrderedDict)
    table = product_table(base)
    for track in table.values():
        for key, paths in track.items():
            missing = [p for p in paths if not exists(p)]
            if missing:
                sys.exit("%s: no template at %s" % (key, ", ".join(missing)))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        json.dump(table, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
