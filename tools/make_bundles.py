#!/usr/bin/env python3
"""Makes the sources of the built-in room bundles in resources/Bundles/ and lists the bundles in
resources/Configuration/Configuration.json ("localAssetBundles"), and the same for each product of
resources/Products/ (its Configuration/Configuration.json), whose rooms place their own room template
(the second product's "Rooms/VerdaneRoom", written here: the classic room with its round screen).

Every bundle address of the rooms in the built-in tag configuration ("rooms/x/portal.bundle") gets a
folder of that path without ".bundle": the room's templates and placeholder art. The build packs each
folder into the shipped folder (tools/pack_bundle.py), so the rooms load through the bundle path
without a content server. Run it again after adding a room; the output is kept in the repository.
"""
import sys
import json
import math
import os
import shutil

# The sibling scripts are imported as modules: leave no compiled copies of them in the checkout.
sys.dont_write_bytecode = True
import make_art

TOOLS = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(TOOLS, "..", "resources")
BUNDLES = os.path.join(RESOURCES, "Bundles")
EXOTIC_COLORS = ["#d4a017", "#3fa7d6", "#e8a33d", "#d9472b", "#7a5230"]


def shade_of(color, k):
    """The colour lightened (k > 0) or darkened (k < 0), as floats 0..1."""
    r, g, b = [c / 255 for c in make_art.hex_rgb(color)]
    if k >= 0:
        return (r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k)
    return (r * (1 + k), g * (1 + k), b * (1 + k))


def render(w, h, shade, samples=2):
    """shade(x, y) -> (r, g, b, a); a few samples per pixel for soft edges."""
    rows = []
    step = 1 / samples
    n = samples * samples
    for j in range(h):
        row = []
        for i in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(samples):
                for si in range(samples):
                    r, g, b, a = shade(i + (si + 0.5) * step, j + (sj + 0.5) * step)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            a = acc[3] / n
            if a > 0:
                row += [round(255 * min(1, acc[0] / acc[3])), round(255 * min(1, acc[1] / acc[3])),
                        round(255 * min(1, acc[2] / acc[3])), round(255 * a)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


def write(path, w, h, shade, samples=2):
    make_art.write_png(path, w, h, render(w, h, shade, samples))


def portal_art(color, motif, w=160, h=200):
    base, light, dark = shade_of(color, 0), shade_of(color, 0.45), shade_of(color, -0.35)
    side = min(w, h)
    dots = [(w * (0.2 + 0.6 * ((k * 37) % 100) / 100), h * (0.12 + 0.3 * ((k * 61) % 100) / 100),
             side * (0.025 + 0.008 * (k % 3))) for k in range(motif + 3)]

    def shade(x, y):
        d = make_art.rounded_box(x, y, w, h, side * 0.11)
        if d > 0:
            return (0, 0, 0, 0)
        if d > -max(2, side * 0.025):
            return dark + (1,)
        if math.hypot(x - w / 2, y - h * 0.45) < side * 0.3:
            ring = math.hypot(x - w / 2, y - h * 0.45) > side * 0.24
            return (light if ring else (1, 1, 1)) + (1,)
        for cx, cy, r in dots:
            if math.hypot(x - cx, y - cy) < r:
                return light + (1,)
        if y > h * 0.78:
            return dark + (1,)
        return base + (1,)
    return shade


def splash_art(color, motif, w=640, h=360):
    sky, hill, far, sun = shade_of(color, -0.55), shade_of(color, -0.15), shade_of(color, -0.35), shade_of(color, 0.6)
    sun_x = w * (0.25 + 0.1 * (motif % 5))

    def shade(x, y):
        ground = h * 0.7 + h * 0.055 * math.sin(x / w * math.pi * (2 + motif % 3))
        if y > ground:
            return hill + (1,)
        if y > h * 0.58 + h * 0.078 * math.sin(x / w * math.pi * 3 + motif):
            return far + (1,)
        if math.hypot(x - sun_x, y - h * 0.3) < h * 0.16:
            return sun + (1,)
        return sky + (1,)
    return shade


PUZZLE_ROWS, PUZZLE_COLUMNS, PUZZLE_PART = 3, 4, 64


def puzzle_art(color, motif, w=PUZZLE_COLUMNS * PUZZLE_PART, h=PUZZLE_ROWS * PUZZLE_PART):
    """The room's puzzle picture: three rows of four parts, each part a square of its own shade."""
    a, b, mark = shade_of(color, 0.1), shade_of(color, -0.2), shade_of(color, 0.7)

    def shade(x, y):
        col, row = int(x // PUZZLE_PART), int(y // PUZZLE_PART)
        if (x % PUZZLE_PART) < 2 or (y % PUZZLE_PART) < 2:
            return shade_of(color, -0.6) + (1,)
        if math.hypot(x - w / 2, y - h / 2) < h * (0.3 + 0.04 * (motif % 3)):
            return mark + (1,)
        return (a if (col + row) % 2 == 0 else b) + (1,)
    return shade


def puzzle_bundle(folder, color, motif):
    """The whole picture ("Puzzle") and its twelve parts ("Puzzle_11" .. "Puzzle_34": row, then
    column, from the top left), each part cut from the same picture."""
    os.makedirs(folder)
    w, h = PUZZLE_COLUMNS * PUZZLE_PART, PUZZLE_ROWS * PUZZLE_PART
    pixels = render(w, h, puzzle_art(color, motif), samples=1)
    make_art.write_png(os.path.join(folder, "PuzzleArt.png"), w, h, pixels)
    # Each picture has a panel of its own, so it draws over the popup that holds it.
    tree = texture_node("Puzzle", "PuzzleArt", w, h)
    tree["components"].insert(0, {"type": "UIPanel", "depth": 0})
    write_json(os.path.join(folder, "Puzzle.template.json"), tree)
    for row in range(PUZZLE_ROWS):
        for col in range(PUZZLE_COLUMNS):
            code = f"{row + 1}{col + 1}"
            part = [line[col * PUZZLE_PART * 4:(col + 1) * PUZZLE_PART * 4]
                    for line in pixels[row * PUZZLE_PART:(row + 1) * PUZZLE_PART]]
            make_art.write_png(os.path.join(folder, f"PuzzlePiece_{code}.png"), PUZZLE_PART, PUZZLE_PART, part)
            tree = texture_node(f"Puzzle_{code}", f"PuzzlePiece_{code}", PUZZLE_PART, PUZZLE_PART)
            tree["components"].insert(0, {"type": "UIPanel", "depth": 0})
            write_json(os.path.join(folder, f"Puzzle_{code}.template.json"), tree)


def logo_art(color, w=256, h=96):
    base, edge = shade_of(color, 0), shade_of(color, 0.5)

    def shade(x, y):
        d = make_art.rounded_box(x, y, w, h, 30)
        if d > 0:
            return (0, 0, 0, 0)
        return (edge if d > -5 else base) + (1,)
    return shade


SPLASHES = {}


def write_splash(path, color, motif):
    """The room's background; the scene and the splash bundle share one picture."""
    key = (color, motif)
    if key not in SPLASHES:
        SPLASHES[key] = render(640, 360, splash_art(color, motif))
    make_art.write_png(path, 640, 360, SPLASHES[key])


def label(text, size, position, depth=2, color="#ffffff", width=None):
    component = {"type": "UILabel", "text": text, "fontSize": size, "bold": True, "color": color, "depth": depth}
    if width:
        # Long titles shrink to the width they have.
        component.update({"overflow": "ShrinkContent", "width": width, "height": size + 8})
    else:
        component["overflow"] = "ResizeFreely"
    return {"name": "Title", "position": position, "components": [component]}


def texture_node(name, texture, width, height, depth=1):
    return {"name": name, "layer": "UI",
            "components": [{"type": "UITexture", "texture": texture, "width": width, "height": height,
                            "depth": depth}]}


# Screen ratios the game is laid out for, and the scale at which the 1280x720 room picture covers the
# screen's whole width at each (the height is always 720).
BACKGROUND_RATIOS = [(4, 3), (5, 4), (1, 1), (3, 2), (16, 10), (15, 9), (16, 9), (18.5, 9), (19.5, 9)]


def background_group(texture):
    positions = []
    for w, h in BACKGROUND_RATIOS:
        scale = round(max(1.0, 720 * w / h / 1280), 3)
        positions.append({"AspectRatio": [w, h], "LocalPosition": [0, 0, 0], "Scale": [scale, scale, 1]})
    return {"name": "BgGroup", "layer": "UI",
            "components": [{"type": "AspectRatioPosition", "positions": positions}],
            "children": [texture_node("Background", texture, 1280, 720, -10)]}


def write_json(path, value):
    with open(path, "w") as f:
        json.dump(value, f, indent=2)
        f.write("\n")


def portal_bundle(folder, asset, room, color, motif, width, height):
    os.makedirs(folder)
    # Drawn at the portal's own size and proportions.
    write(os.path.join(folder, "PortalArt.png"), width, height, portal_art(color, motif, width, height))
    tree = texture_node(asset, "PortalArt", width, height)
    tree["children"] = [label(room["Title"], 20 if width < 200 else 28, [0, -height * 0.38], width=width - 16)]
    write_json(os.path.join(folder, asset + ".template.json"), tree)


def room_bundles(room, color, motif, kind, room_template=None, made=None):
    """kind -> folder name of each bundle; writes the bundle folders of one room and answers their
    addresses. A playable room's scene places its room template (the round controller and its screen)
    instead of a title. A bundle already in made (another product's, shared) is listed, not written."""
    listed = []
    for key, value in room.items():
        if not isinstance(value, dict) or "Url" not in value or not value["Url"]:
            continue
        if made is not None and value["Url"] in made:
            listed.append(value["Url"])
            continue
        url = value["Url"]
        folder = os.path.join(BUNDLES, url[: -len(".bundle")])
        title = room["Title"]
        if key == "Scene":
            os.makedirs(folder)
            write_splash(os.path.join(folder, "SplashArt.png"), color, motif)
            scene = {"name": value["Name"], "layer": "UI",
                     "components": [{"type": "UIRoot", "manualHeight": 720}, {"type": "UIPanel", "depth": 0}],
                     "children": [background_group("SplashArt"),
                                  {"name": "Room", "template": room_template} if room_template
                                  else label(title, 48, [0, 300])]}
            write_json(os.path.join(folder, value["Name"] + ".scene.json"), scene)
        elif key == "Splash":
            os.makedirs(folder)
            write_splash(os.path.join(folder, "SplashArt.png"), color, motif)
            tree = texture_node("Background", "SplashArt", 1280, 720, 0)
            tree["children"] = [label(title, 48, [0, 0])]
            write_json(os.path.join(folder, "Background.template.json"), tree)
        elif key == "Puzzle":
            puzzle_bundle(folder, color, motif)
        elif key == "Logo":
            os.makedirs(folder)
            write(os.path.join(folder, "LogoArt.png"), 256, 96, logo_art(color))
            tree = texture_node("Logo", "LogoArt", 256, 96)
            tree["children"] = [label(title, 26, [0, 0])]
            write_json(os.path.join(folder, "Logo.template.json"), tree)
        elif key == "Portal":
            portal_bundle(folder, "Portal", room, color, motif, 160, 200)
        elif key == "Portal2":
            portal_bundle(folder, "Portal2", room, color, motif, 330, 200)
        elif key == "Portal4":
            portal_bundle(folder, "Portal4", room, color, motif, 330, 410)
        elif key == "LobbyPortal":
            portal_bundle(folder, "LobbyPortal", room, color, motif, 160, 120)
        elif key == "PortalQuest":
            portal_bundle(folder, "PortalQuest", room, color, motif, 120, 150)
        else:
            raise SystemExit(f"{room['Name']}: no art for the bundle {key}")
        listed.append(url)
        if made is not None:
            made.add(url)
    return listed


def bundle_addresses(rooms):
    """The address of every bundle the rooms name, in the order room_bundles lists them: a product's
    "localAssetBundles", which tools/make_products.py writes from the same rooms."""
    return [value["Url"] for room, _, _ in rooms for value in room.values()
            if isinstance(value, dict) and value.get("Url")]


# The room template a product's rooms place, and the round screen it names, when not the classic ones.
PRODUCT_ROOMS = {
    "com.tarnvell.verdanebingo": ("Rooms/VerdaneRoom", "Screens/GameUIVerdane"),
}


def write_room_template(name, game_ui):
    """A copy of the classic room whose round controller makes the given round screen."""
    with open(os.path.join(RESOURCES, "Rooms", "ClassicRoom.json")) as f:
        room = json.load(f)
    found = False
    for component in room.get("components", []):
        if "gameUIPath" in component:
            component["gameUIPath"] = game_ui
            found = True
    if not found:
        raise SystemExit("Rooms/ClassicRoom names no gameUIPath")
    write_json(os.path.join(RESOURCES, name + ".json"), room)


def product_rooms(configuration_dir, room_template):
    """(settings, tags, [(room, colour, room template)]) of the product whose settings are there."""
    with open(os.path.join(configuration_dir, "Configuration.json")) as f:
        configuration = json.load(f)
    with open(os.path.join(configuration_dir, "TagConfig.json")) as f:
        tags = json.load(f)
    bundle_id = configuration["bundleIdentifier"]
    rooms = [(r, r.get("PortalColor") or "#5566aa", room_template) for r in tags["games_" + bundle_id]]
    rooms += [(r, r.get("PortalColor") or "#7a3fb5", room_template) for r in tags.get("vip_games_" + bundle_id, [])]
    # Each exotic room places its own game's room (tools/make_card_templates.py).
    rooms += [(r, EXOTIC_COLORS[i % len(EXOTIC_COLORS)], "Rooms/Exotic/" + r["Name"])
              for i, r in enumerate(tags["games_exotic_bingo"])]
    return configuration, rooms


def main():
    if os.path.isdir(BUNDLES):
        shutil.rmtree(BUNDLES)
    made = set()
    # The classic product's rooms, then each product's of resources/Products/ (tools/make_products.py).
    products = [(os.path.join(RESOURCES, "Configuration"), "Rooms/ClassicRoom")]
    products_dir = os.path.join(RESOURCES, "Products")
    for bundle_id in sorted(os.listdir(products_dir)) if os.path.isdir(products_dir) else []:
        folder = os.path.join(products_dir, bundle_id, "Configuration")
        if not os.path.isfile(os.path.join(folder, "TagConfig.json")):
            continue
        room_template, game_ui = PRODUCT_ROOMS.get(bundle_id, ("Rooms/ClassicRoom", None))
        if game_ui:
            write_room_template(room_template, game_ui)
        products.append((folder, room_template))

    for folder, room_template in products:
        configuration, rooms = product_rooms(folder, room_template)
        shipped = []
        # A room keeps its colour and motif in every product, so its shared art is the same.
        motifs = {}
        for room, color, template in rooms:
            motif = motifs.setdefault(room["Name"], len(motifs))
            shipped += room_bundles(room, color, motif, "room", template, made)
        if shipped != bundle_addresses(rooms):
            raise SystemExit(f"{configuration['bundleIdentifier']}: the bundles written are not the rooms' list")
        configuration["localAssetBundles"] = shipped
        write_json(os.path.join(folder, "Configuration.json"), configuration)
        print(f"{configuration['bundleIdentifier']}: {len(shipped)} bundles of {len(rooms)} rooms")


if __name__ == "__main__":
    main()
