#!/usr/bin/env python3
"""Makes the resource overlay of the second product (resources/Products/<bundle id>/): its built-in
settings (Configuration/Configuration.json), its tag configuration (Configuration/TagConfig.json),
its store catalogue (Store/IAPProductCatalog.json) and the texts that name the game (Localization/),
derived from the classic product's so both stay
in step: the tags that end in the bundle id, the store product ids and the application's name are the
second product's own, and its rooms are the classic rooms played in its own room scenes.

Its settings list the rooms' built-in bundles ("localAssetBundles") as tools/make_bundles.py names
them, so the tree is consistent after this script alone; run make_bundles.py after it when the rooms
changed, to write the bundles themselves. The output is kept in the repository.
"""
import copy
import json
import os
import sys

sys.dont_write_bytecode = True
import make_bundles

TOOLS = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(TOOLS, "..", "resources")
CLASSIC_ID = "com.tarnvell.gloamfestbingo"
CLASSIC_NAME = "Gloamfest Bingo"

# The second product: the Verdane skin.
VERDANE = {
    "id": "com.tarnvell.verdanebingo",
    "name": "Verdane Bingo",
    "supportMail": "support@verdane.example",
    "configFileName": "TagConfig-builtin-verdane-1.0.zip",
    # Where its room scenes live; the other room bundles (portal, splash, puzzle, logo) are shared.
    "scenes": "verdane/rooms",
    # Rooms released from the first launch on, and the level each room opens at: its lobby pages three
    # or four portals at a time, so a new player finds open rooms beyond the first page.
    "startGamesCount": 8,
    "roomLevels": [1, 1, 1, 1, 1, 3, 5, 8],
}


def read(path):
    with open(os.path.join(RESOURCES, path)) as f:
        return json.load(f)


def write(path, value):
    full = os.path.join(RESOURCES, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(value, f, indent=2, ensure_ascii=False)
        f.write("\n")


def renamed(value, product):
    """The value with the classic bundle id and name replaced by the product's, in keys and texts."""
    text = json.dumps(value, ensure_ascii=False)
    text = text.replace(CLASSIC_ID, product["id"]).replace(CLASSIC_NAME, product["name"])
    return json.loads(text)


def own_scenes(rooms, product):
    """The rooms with scene bundles of the product's own (a new address and bundle name)."""
    rooms = copy.deepcopy(rooms)
    for room in rooms:
        scene = room["Scene"]
        scene["Url"] = "%s/%s/scene.bundle" % (product["scenes"], scene["Id"])
    return rooms


def main():
    product = VERDANE
    overlay = os.path.join("Products", product["id"])

    configuration = renamed(read("Configuration/Configuration.json"), product)
    configuration["applicationNameForDialogs"] = product["name"]
    configuration["supportMail"] = product["supportMail"]
    configuration["configFileName"] = product["configFileName"]

    tags = read("Configuration/TagConfig.json")
    classic_rooms = tags["games_" + CLASSIC_ID]
    classic_vip_rooms = tags.get("vip_games_" + CLASSIC_ID, [])
    tags = renamed(tags, product)
    tags["mail_" + product["id"]] = product["supportMail"]
    tags["games_" + product["id"]] = own_scenes(classic_rooms, product)
    tags["vip_games_" + product["id"]] = own_scenes(classic_vip_rooms, product)
    levels = product["roomLevels"]
    if len(levels) != len(tags["rooms_config"]):
        raise SystemExit("one level per room: %d levels for %d rooms" % (len(levels), len(tags["rooms_config"])))
    for room, level in zip(tags["rooms_config"], levels):
        room["LevelRequiredToUnlockRoom"] = level
    tags["start_games_count"] = product["startGamesCount"]

    write(os.path.join(overlay, "Configuration", "TagConfig.json"), tags)
    # The bundles its rooms name, as make_bundles.py writes them.
    configuration["localAssetBundles"] = []
    write(os.path.join(overlay, "Configuration", "Configuration.json"), configuration)
    room_template = make_bundles.PRODUCT_ROOMS.get(product["id"], ("Rooms/ClassicRoom", None))[0]
    _, rooms = make_bundles.product_rooms(os.path.join(RESOURCES, overlay, "Configuration"), room_template)
    configuration["localAssetBundles"] = make_bundles.bundle_addresses(rooms)
    write(os.path.join(overlay, "Configuration", "Configuration.json"), configuration)
    write(os.path.join(overlay, "Store", "IAPProductCatalog.json"), renamed(read("Store/IAPProductCatalog.json"), product))
    # The texts that name the game name this product.
    for name in sorted(os.listdir(os.path.join(RESOURCES, "Localization"))):
        with open(os.path.join(RESOURCES, "Localization", name)) as f:
            text = f.read()
        target = os.path.join(RESOURCES, overlay, "Localization", name)
        if CLASSIC_NAME not in text:
            if os.path.exists(target):
                os.remove(target)
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w") as f:
            f.write(text.replace(CLASSIC_NAME, product["name"]))
    print("%s: %d rooms, %d VIP rooms" % (product["id"], len(tags["games_" + product["id"]]),
                                           len(tags["vip_games_" + product["id"]])))


if __name__ == "__main__":
    main()
