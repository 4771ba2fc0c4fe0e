#!/usr/bin/env python3
"""Packs folders into the game's asset bundles (a zip archive with a manifest).

    pack_bundle.py FOLDER OUT.bundle [--name NAME]   one folder into one bundle
    pack_bundle.py --tree ROOT OUTDIR                every bundle folder under ROOT, keeping the layout:
                                                     ROOT/rooms/x/portal/ -> OUTDIR/rooms/x/portal.bundle

A bundle folder is a folder that holds files. Its files become the bundle's assets by their names:
    NAME.template.json  a template        NAME.scene.json  a scene (loadable by NAME while open)
    NAME.atlas.json     an atlas          NAME.png / .jpg  a texture
    anything else       a text asset named by the file name without its extension
Names keep their sub-folders ("Icons/Star.png" is the texture "Icons/Star"). The bundle's name is
--name, or the folder's path under ROOT. The archive is the same, byte for byte, for the same files,
so an unchanged bundle keeps its checksum (printed as "crc" with --verbose).
"""
import argparse
import json
import os
import sys
import zipfile
import zlib

SUFFIXES = [(".template.json", "Template"), (".scene.json", "Scene"), (".atlas.json", "Atlas"),
            (".png", "Texture"), (".jpg", "Texture"), (".jpeg", "Texture")]
FIXED_DATE = (1980, 1, 1, 0, 0, 0)


def asset_of(entry):
    for suffix, kind in SUFFIXES:
        if entry.lower().endswith(suffix):
            return entry[: -len(suffix)], kind
    stem, _ = os.path.splitext(entry)
    return stem, "Text"


def files_of(folder):
    found = []
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            full = os.path.join(base, name)
            entry = os.path.relpath(full, folder).replace(os.sep, "/")
            if entry == "manifest.json":
                sys.exit(f"{folder}: manifest.json is written by the packer")
            found.append((entry, full))
    return found


def pack(folder, out, name):
    assets, scenes, seen = [], [], set()
    entries = files_of(folder)
    if not entries:
        sys.exit(f"{folder}: no files to pack")
    for entry, _ in entries:
        asset, kind = asset_of(entry)
        key = (asset, "Scene" if kind == "Scene" else "Asset")
        if key in seen:
            sys.exit(f"{folder}: two files give the asset {asset}")
        seen.add(key)
        if kind == "Scene":
            scenes.append({"name": asset, "entry": entry})
        else:
            assets.append({"name": asset, "kind": kind, "entry": entry})
    manifest = {"format": 1, "name": name, "assets": assets, "scenes": scenes}
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    temporary = out + ".tmp"
    with zipfile.ZipFile(temporary, "w") as archive:
        def add(entry, data):
            info = zipfile.ZipInfo(entry, FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data, compresslevel=9)
        add("manifest.json", json.dumps(manifest, indent=2) + "\n")
        for entry, full in entries:
            with open(full, "rb") as f:
                add(entry, f.read())
    os.replace(temporary, out)
    with open(out, "rb") as f:
        return zlib.crc32(f.read()) & 0xFFFFFFFF


def bundle_folders(root):
    for base, dirs, files in os.walk(root):
        dirs.sort()
        if files:
            dirs[:] = []  # a bundle's sub-folders belong to it
            yield base


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source")
    parser.add_argument("out")
    parser.add_argument("--name")
    parser.add_argument("--tree", action="store_true")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--stamp", help="a file touched when the whole tree is packed")
    args = parser.parse_args()
    if args.tree:
        made = set()
        for folder in bundle_folders(args.source):
            name = os.path.relpath(folder, args.source).replace(os.sep, "/")
            out = os.path.join(args.out, name + ".bundle")
            crc = pack(folder, out, name)
            made.add(os.path.abspath(out))
            if args.verbose:
                print(f"{name}.bundle crc {crc}")
        # Bundles whose folder is gone are not shipped any more.
        for base, _, files in os.walk(args.out):
            for file in files:
                path = os.path.abspath(os.path.join(base, file))
                if file.endswith(".bundle") and path not in made:
                    os.remove(path)
        if args.stamp:
            with open(args.stamp, "w") as f:
                f.write(f"{len(made)} bundles\n")
    else:
        name = args.name or os.path.basename(os.path.normpath(args.source))
        crc = pack(args.source, args.out, name)
        if args.verbose:
            print(f"{os.path.basename(args.out)} crc {crc}")


if __name__ == "__main__":
    main()
