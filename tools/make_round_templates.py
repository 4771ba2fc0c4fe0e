#!/usr/bin/env python3
"""Makes the second skin's round screen in resources/: the screen "Screens/GameUIVerdane" with its
animated ball strip, its own card area and its power-up button "Round/PowerUpButtonVerdane", and the
animators and clips of the strip and the button. The parts the skins share (counters, winners,
patterns panel, table of numbers, layout button, two-line panel, cell marks, top bar) are taken from
the classic screen "Screens/GameUI" (kept by hand) and given the second skin's colours, so a change
there reaches both. The art is the atlas "Atlases/UI" (tools/make_art.py). Run it again after
changing a layout or the classic screen; the output is kept in the repository.
"""
import copy
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
ATLAS = "Atlases/UI"

# The classic screen's colours and the second skin's in their place (the round popups' palette).
RECOLOUR = {
    "#2a3566": "#4a2470",  # table of numbers, unlit numbers
    "#1b2247": "#35184f",  # panels
    "#c9d3ff": "#f5d76e",  # captions
    "#3d4f8f": "#5b3585",  # buttons
    "#ffb627": "#c9a227",  # accents
}
PURPLE, DARK, CREAM, GOLD, PINK, TEAL = "#5b3585", "#35184f", "#fff6dc", "#c9a227", "#d6336c", "#3fc1c9"

# The ball strip: the newest ball on its spot over a larger copy of it (its halo), three earlier balls.
STRIP_Y = 280
CURRENT_X, CURRENT_SIZE = -558, 116
EARLIER_X, EARLIER_SIZE, EARLIER_STEP = -446, 80, 88
EARLIER_COUNT = 3
SHOW_LENGTH = 0.35
HALO_SCALE = 1.22

# The card area: two lines of two cards, a clipped vertical scroll view, as in the classic room.
CARDS_POSITION = [-100, 10]
CARDS_CLIP = [700, 404]
LINE_SCALE = 0.9
LINE_CELL = [330, 440]
LINE_STEP = 480


def node(name, pos=None, comps=None, children=None, active=True, scale=None):
    n = {"name": name, "layer": "UI"}
    if pos is not None:
        n["position"] = pos
    if scale is not None:
        n["scale"] = [scale, scale, 1]
    if not active:
        n["active"] = False
    n["components"] = comps or []
    if children:
        n["children"] = children
    return n


def sprite(w, h, color, name="panel", kind="Sliced", depth=1, **extra):
    c = {"type": "UISprite", "atlas": ATLAS, "spriteName": name, "width": w, "height": h, "color": color,
         "depth": depth}
    if kind != "Simple":
        c["spriteType"] = kind
    c.update(extra)
    return c


def label(text, size, color, depth, w, h, bold=True):
    c = {"type": "UILabel", "text": text, "fontSize": size, "color": color, "depth": depth, "alignment": "Center",
         "width": w, "height": h, "overflow": "ShrinkContent"}
    if bold:
        c["bold"] = True
    return c


def write(path, value):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(value, f, indent=2)
        f.write("\n")


def recolour(tree):
    if isinstance(tree, dict):
        for key, value in tree.items():
            if key == "color" and isinstance(value, str) and value.lower() in RECOLOUR:
                tree[key] = RECOLOUR[value.lower()]
            else:
                recolour(value)
    elif isinstance(tree, list):
        for item in tree:
            recolour(item)
    return tree


# ----- the ball strip -----

def ball_view(parent, name, pos, size, depth, active=False, scale=None, tint="#ffffff"):
    """A ball the strip fills (hidden until then): its sprite takes the ball's colour, its label the number."""
    path = parent + "/" + name
    return node(name, pos, [
        {"type": "BingoBall", "ballSprite": path, "ballNumber": path + "/Number"},
        sprite(size, size, tint, "ball_b", "Simple", depth)],
        [node("Number", [0, 0], [label("", int(size * 0.42), DARK, depth + 1, int(size * 0.8), int(size * 0.5))])],
        active, scale)


def ball_strip():
    earlier = [ball_view("Balls/Row", "Ball" + str(i + 1), [EARLIER_X + EARLIER_STEP * i, STRIP_Y], EARLIER_SIZE, 6)
               for i in range(EARLIER_COUNT)]
    # The back runs from under the newest ball to past the last earlier one.
    back_w = (EARLIER_X + EARLIER_STEP * (EARLIER_COUNT - 1) + EARLIER_SIZE // 2 + 24) - CURRENT_X
    back_x = CURRENT_X + back_w // 2
    return node("Balls", None, [
        {"type": "AnimatedBallsView", "animator": "Balls",
         "firstBallViews": ["Balls/Current", "Balls/Halo"],
         "ballViews": ["Balls/Row/" + b["name"] for b in earlier]},
        {"type": "Animator", "controller": "Screens/Animators/AnimatedBalls"},
    ], [
        node("Back", [back_x, STRIP_Y], [sprite(back_w, EARLIER_SIZE + 24, DARK, depth=2)]),
        node("Spot", [CURRENT_X, STRIP_Y], [sprite(CURRENT_SIZE + 34, CURRENT_SIZE + 34, GOLD, "ball_spot",
                                                    "Simple", 3)]),
        ball_view("Balls", "Halo", [CURRENT_X, STRIP_Y], CURRENT_SIZE, 4, scale=HALO_SCALE,
                  tint=GOLD),
        # The clip slides the earlier balls in from the spot's side; their places are their own.
        node("Row", [0, 0], [], earlier),
        ball_view("Balls", "Current", [CURRENT_X, STRIP_Y], CURRENT_SIZE, 8),
    ])


def write_strip_animator():
    write("Screens/Animations/AnimatedBallsShow", {
        "length": SHOW_LENGTH,
        "curves": [
            {"path": "Current", "property": "localScale.x", "keys": [[0, 0.2], [0.25, 1.12], [SHOW_LENGTH, 1]]},
            {"path": "Current", "property": "localScale.y", "keys": [[0, 0.2], [0.25, 1.12], [SHOW_LENGTH, 1]]},
            {"path": "Halo", "property": "localScale.x", "keys": [[0, 2.0], [SHOW_LENGTH, HALO_SCALE]]},
            {"path": "Halo", "property": "localScale.y", "keys": [[0, 2.0], [SHOW_LENGTH, HALO_SCALE]]},
            {"path": "Row", "property": "localPosition.x", "keys": [[0, -EARLIER_STEP], [SHOW_LENGTH, 0]]},
        ]})
    # At rest: a state that leaves before its clip's end keeps the clip's last sample, so the rest
    # state puts the strip's parts back in their places.
    write("Screens/Animations/AnimatedBallsIdle", {
        "length": 0,
        "curves": [
            {"path": "Current", "property": "localScale.x", "keys": [[0, 1]]},
            {"path": "Current", "property": "localScale.y", "keys": [[0, 1]]},
            {"path": "Halo", "property": "localScale.x", "keys": [[0, HALO_SCALE]]},
            {"path": "Halo", "property": "localScale.y", "keys": [[0, HALO_SCALE]]},
            {"path": "Row", "property": "localPosition.x", "keys": [[0, 0]]},
        ]})
    write("Screens/Animators/AnimatedBalls", {
        "parameters": [{"name": "Show", "type": "Trigger"}],
        "layers": [{"default": "Idle",
                    "states": [{"name": "Idle", "length": 0, "clip": "Screens/Animations/AnimatedBallsIdle"},
                               {"name": "Show", "length": SHOW_LENGTH, "clip": "Screens/Animations/AnimatedBallsShow"}],
                    "transitions": [{"from": "Show", "to": "Idle", "exitTime": 1},
                                    {"to": "Show", "conditions": [{"parameter": "Show", "mode": "If"}]}]}]})


# ----- the card area -----

def card_area():
    lines = [node("Line" + str(i + 1), [0, -LINE_STEP * i], [
        {"type": "UIGrid", "maxPerLine": 2, "cellWidth": LINE_CELL[0], "cellHeight": LINE_CELL[1], "pivot": "Center"}])
        for i in range(2)]
    return node("Cards", CARDS_POSITION, [
        {"type": "AspectRatioPosition", "interpolation": True, "positions": [
            {"AspectRatio": [16, 9], "LocalPosition": CARDS_POSITION + [0], "Scale": [1, 1, 1]}]},
    ], [
        node("View", [0, 0], [
            {"type": "UIPanel", "depth": 1, "clipping": "SoftClip", "baseClipRegion": [0, 0] + CARDS_CLIP},
            {"type": "UIScrollView", "movement": "Vertical", "dragEffect": "MomentumAndSpring"},
        ], [node("Lines", [0, 0], [{"type": "UICenterOnChild", "springStrength": 8}], lines, scale=LINE_SCALE)]),
    ])


# ----- the power-up button -----

def progress_bar(name, w, h, color, depth):
    path = "Bars/" + name
    return node(name, [0, 0], [{"type": "UIProgressBar", "foregroundWidget": path + "/Fill", "value": 0}], [
        # Pivot at its left end, which sits on the bar's left end.
        node("Fill", [-(w // 2), 0], [sprite(w, h, color, "button", "Filled", depth, pivot="Left",
                                             fillDirection="Horizontal")]),
    ])


def write_power_up_animator():
    """The button's looks by its triggers: charging, cooling down, charged (a pulse), and no boosters
    left (the buy button in place of the caption). Each trigger has a state of its own: a trigger
    that names the state already playing would wait, set, and fire later."""
    looks = {
        "Charging": {"Button/Label": 1, "Buy": 0},
        "Cooldown": {"Button/Label": 1, "Buy": 0},
        "Charged": {"Button/Label": 1, "Buy": 0},
        "NoBoosters": {"Button/Label": 0, "Buy": 1},
    }
    states = []
    for name, shown in looks.items():
        clip = "Round/Animations/PowerUpButtonVerdane" + name
        curves = [{"path": path, "property": "active", "keys": [[0, value]]} for path, value in shown.items()]
        if name == "Charged":
            curves += [{"path": "Button", "property": "localScale." + axis, "keys": [[0, 1], [0.4, 1.08], [0.8, 1]]}
                       for axis in ("x", "y")]
            write(clip, {"length": 0.8, "curves": curves})
            states.append({"name": name, "length": 0.8, "loop": True, "clip": clip})
        else:
            curves += [{"path": "Button", "property": "localScale." + axis, "keys": [[0, 1]]} for axis in ("x", "y")]
            write(clip, {"length": 0, "curves": curves})
            states.append({"name": name, "length": 0, "clip": clip})
    triggers = {"Unfreeze": "Charging", "ActivatePowerup": "Cooldown", "FullyChargedCyclic": "Charged",
                "NoBoosters": "NoBoosters"}
    write("Round/Animators/PowerUpButtonVerdane", {
        "parameters": [{"name": t, "type": "Trigger"} for t in triggers],
        "layers": [{"default": "Charging", "states": states,
                    "transitions": [{"to": state, "conditions": [{"parameter": t, "mode": "If"}]}
                                    for t, state in triggers.items()]}]})


def power_up_button():
    bar_w, bar_h = 118, 16
    return node("PowerUp", None, [
        {"type": "UIPanel", "depth": 3},
        {"type": "PowerUpUIControllerVerdane", "button": "Button", "buyButton": "Buy", "countLabel": "Count/Value",
         "iconAnchor": "Button/Icon", "flyObjectParent": "FlyObjects",
         "activeProgressBar": "Bars/Active", "cooldownProgressBar": "Bars/Cooldown"},
        {"type": "Animator", "controller": "Round/Animators/PowerUpButtonVerdane"},
    ], [
        node("Button", None, [sprite(130, 130, PURPLE, depth=20), {"type": "BoxCollider"}, {"type": "UIButton"}], [
            node("Ring", None, [sprite(112, 112, DARK, depth=21)]),
            node("Icon"),
            node("Label", [0, 4], [label("BOOST", 26, CREAM, 23, 104, 34)]),
        ]),
        # Over the button's face while no boosters are left; it opens the shop's boosters.
        node("Buy", [0, 4], [sprite(104, 48, "#2fbf71", "button", depth=29), {"type": "BoxCollider"},
                             {"type": "UIButton"}],
             [node("Label", None, [label("BUY", 24, "#ffffff", 30, 90, 32)])], active=False),
        # The charge fills one bar, the cool-down drains the other in its place.
        node("Bars", [0, -84], [], [
            node("Back", None, [sprite(bar_w + 8, bar_h + 8, DARK, "button", depth=24)]),
            progress_bar("Active", bar_w, bar_h, PINK, 25),
            progress_bar("Cooldown", bar_w, bar_h, TEAL, 26),
        ]),
        node("Count", [52, -52], [sprite(40, 40, GOLD, "daub", "Simple", 27)],
             [node("Value", None, [label("0", 20, DARK, 28, 36, 24)])]),
        node("FlyObjects"),
    ])


# ----- the screen -----

def screen():
    with open(os.path.join(ROOT, "Screens", "GameUI.json")) as f:
        classic = json.load(f)
    tree = recolour(copy.deepcopy(classic))
    tree["name"] = "GameUIVerdane"
    fields = next(c for c in tree["components"] if c["type"] == "GameUI")
    fields = dict(fields, type="GameUIVerdane", powerUpViewPrefab="Round/PowerUpButtonVerdane",
                  animatedBallsView="Balls", cardsScroll="Cards/View",
                  cardsGrids=["Cards/View/Lines/Line1", "Cards/View/Lines/Line2"], cardsAspectRatioPosition="Cards")
    # The screen lives at the scene root, so it carries the panel its widgets draw in.
    tree["components"] = [{"type": "UIPanel", "depth": 0}, fields]
    tree["children"] = [card_area(), ball_strip()] + tree["children"]
    return tree


def main():
    write_strip_animator()
    write_power_up_animator()
    write("Round/PowerUpButtonVerdane", power_up_button())
    write("Screens/GameUIVerdane", screen())


if __name__ == "__main__":
    main()
