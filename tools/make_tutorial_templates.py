#!/usr/bin/env python3
"""Writes the first-run tutorial's step popups and its widget blocker into resources/Popups/Tutorial/,
and the second skin's start and complete popups (Popups/Verdane/TutorialStart and TutorialComplete,
the classic ones in the second skin's colours).

Every step popup has the same parts: a speech bubble with the guide's character (placed beside the
step's target on the side its direction names, clear of what the step shows), a pointer that rings the
target, and the step's own controller kind. Run tools/make_product_popups.py after adding a second-skin
popup."""
import json
import os

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
ROOT = os.path.join(RESOURCES, "Popups", "Tutorial")

# name, controller kind, side of the target the bubble goes to first, text. The steps name what the
# bubble keeps clear of (the card, the setup's title, the rewards, the menu's buttons) in their code.
STEPS = [
    ("TutorialPortal", "TutorialPortalPopup", "Right", "Tap the room to go in!"),
    ("TutorialPortalPlay", "TutorialPortalPlayPopup", "Top", "Press Play to join the round!"),
    # Below the cards: the setup's title and question stay readable.
    ("TutorialLetsPlay", "TutorialLetsPlayPopup", "Bottom", "Buy one card to start the round!"),
    ("TutorialCombinations", "TutorialCombinationsPopup", "Bottom", "Complete one of these lines to win. Tap Got it!"),
    ("TutorialNumber1", "TutorialNumber1Popup", "Right", "This number was called: tap it on your card!"),
    ("TutorialNumber2", "TutorialNumber1Popup", "Right", "Another one! Tap it to daub it."),
    ("TutorialNumber3", "TutorialNumber1Popup", "Right", "One more number to daub!"),
    # The power-up button stands at the screen's right edge.
    ("TutorialPowerUp", "TutorialPowerUpPopup", "Left", "Your power-up is ready: use it!"),
    ("TutorialBingo", "TutorialBingoPopup", "Right", "You have a line! Tap BINGO!"),
    # Below Collect: the reward tiles above it stay in view.
    ("TutorialWin", "TutorialWinPopup", "Bottom", "Well played! Collect your rewards."),
    ("TutorialMenu", "TutorialMenuPopup", "Bottom", "Open the menu to go back to the lobby."),
    # Beside the return button: the menu's buttons above it stay in view.
    ("TutorialSettings", "TutorialSettingsPopup", "Right", "Tap here to return to the lobby."),
    ("TutorialStandardPatterns", "TutorialStandardPatternsController", "Top", "Play the standard patterns."),
    # The second skin's last step points at its own close button, inside the bubble: the bubble stays
    # where it is placed here (direction None), above the lobby's slots strip it presents.
    ("TutorialSlots", "TutorialSlotsPopup", "None", "These are the slots! Spin them any time from the lobby."),
]


# The steps whose view highlights the target button.
HIGHLIGHTED = {"TutorialSettings"}

# The highlight's growth: "lerp" of AnimatedSizeVerdanePanel from the dot to the button's size.
HIGHLIGHT_CLIP = {
    "length": 0.4,
    "curves": [{"path": "", "property": "AnimatedSizeVerdanePanel.lerp", "keys": [[0, 0], [0.4, 1]]}],
}

BUBBLE_W, BUBBLE_H = 420, 130
GAP = 24
ACCENT = "#ffb627"
DIM = [0, 0, 0, 0.45]

# Where a bubble that is not placed beside its target sits on the screen: the slots step's bubble stands
# beside the second skin's slots strip (bottom left, 308 x 176 centred 470 left of the middle, 210 up
# from the screen's foot), below the room row and clear of the strip it presents.
FIXED_BUBBLE = {"TutorialSlots": (-316 + GAP + BUBBLE_W // 2, -360 + 150)}

# Where the bubble's parts sit inside the bubble group, so the whole bubble lies beyond the target's
# edge on its side.
OFFSETS = {
    "Left": (-(BUBBLE_W // 2 + GAP), 0),
    "Right": (BUBBLE_W // 2 + GAP, 0),
    "Top": (0, BUBBLE_H // 2 + GAP),
    "Bottom": (0, -(BUBBLE_H // 2 + GAP)),
}



def node(name, position=None, components=None, children=None):
    n = {"name": name, "layer": "UI"}
    if position is not None:
        n["position"] = list(position)
    n["components"] = components or []
    if children:
        n["children"] = children
    return n


def popup(name, kind, side, text):
    # A bubble without a side keeps its place.
    place = FIXED_BUBBLE.get(name)
    ox, oy = OFFSETS.get(side, (0, 0))
    content = [
        node("Back", (0, 0), [{"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "panel",
                               "width": BUBBLE_W, "height": BUBBLE_H, "color": "#fdf6e3", "depth": 1,
                               "spriteType": "Sliced"}]),
        node("Text", (62, 0), [{"type": "UILabel", "text": text, "fontSize": 24, "depth": 2,
                                "color": "#1b2340", "overflow": "ShrinkContent", "bold": True,
                                "width": 280, "alignment": "Center", "height": 110}]),
        node("Character", (-150, 0)),
    ]
    if side == "None":
        content.append(node("Close", (BUBBLE_W // 2 + 10, BUBBLE_H // 2 + 10), [
            {"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "close", "width": 56, "height": 56,
             "depth": 3},
            {"type": "BoxCollider"}, {"type": "UIButton"}]))
    bubble = node("Bubble", place, components=[{"type": "UIPanel", "depth": 2}], children=[
        node("Content", (ox, oy), children=content),
    ])
    # The pointer rings the target (the blocker places and sizes it), above the dim and the bubble.
    cursor = node("Cursor", components=[{"type": "UIPanel", "depth": 3}], children=[
        node("Ring", components=[{"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "outline",
                                  "width": 100, "height": 100, "color": ACCENT, "depth": 1,
                                  "spriteType": "Sliced"}]),
    ])
    view = {"type": "TutorialPopupView", "alertRootObject": "Bubble", "cursorPanel": "Cursor",
            "pointerDirection": side, "characterContainer": "Bubble/Content/Character"}
    if side == "None":
        view["closeButton"] = "Bubble/Content/Close"
    children = [bubble, cursor]
    if name in HIGHLIGHTED:
        # A glow that moves onto the target button and grows from a dot to the button's size.
        view["type"] = "TutorialSettingsPopupView"
        view["animatedSize"] = "Highlight"
        children.insert(0, node("Highlight", components=[
            {"type": "UIPanel", "depth": 1, "clipping": "SoftClip", "baseClipRegion": [0, 0, 20, 20]},
            {"type": "AnimatedSizeVerdanePanel", "initialSize": [20, 20], "lerp": 0},
            {"type": "Animation", "clip": "Popups/Tutorial/Animations/Highlight", "playAutomatically": True,
             "updateInRealTime": True},
        ], children=[
            node("Glow", (0, 0), [{"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "button",
                                   "width": 640, "height": 240, "color": [1, 0.71, 0.15, 0.35], "depth": 1,
                                   "spriteType": "Sliced"}]),
        ]))
    return {
        "name": name,
        "layer": "UI",
        "components": [
            {"type": "UIPanel", "depth": 1},
            {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
            {"type": kind},
            view,
        ],
        "children": children,
    }


def widget_blocker():
    """A frame of four dimmed pieces with colliders around an opening over the target, and the hole that
    rounds the opening's corners to a rounded target's shape."""
    def piece(name):
        return node(name, components=[{"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "white",
                                       "width": 8, "height": 8, "color": DIM, "depth": 1},
                                      {"type": "BoxCollider"}])
    return {
        "name": "TutorialWidgetBlocker",
        "layer": "UI",
        "components": [
            {"type": "UIPanel", "depth": 1},
            {"type": "TutorialWidgetBlocker", "blockedWidget": "Opening", "frame": ["Left", "Right", "Top", "Bottom"],
             "hole": "Hole"},
        ],
        "children": [
            node("Opening", components=[{"type": "UIWidget", "width": 100, "height": 100, "depth": 0}]),
            piece("Left"), piece("Right"), piece("Top"), piece("Bottom"),
            # No collider: the target takes its taps through it.
            dict(node("Hole", components=[{"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "hole_button",
                                           "width": 100, "height": 100, "color": DIM, "depth": 2,
                                           "spriteType": "Sliced"}]), active=False),
        ],
    }


# The second skin's colours for the start and complete popups: cream window, violet header, ink text.
VERDANE_COLOURS = {"#3d4f8f": "#fdf6e3", "#ff7a3d": "#8e44ad", "#2fbf71": "#d6336c", "#e2495b": "#9aa0b8"}
INK = "#1b2340"


def second_skin(template):
    """A classic start or complete popup in the second skin's colours; its message in ink on cream."""
    copy = json.loads(json.dumps(template))

    def walk(n):
        for c in n.get("components", []):
            if isinstance(c.get("color"), str) and c["color"] in VERDANE_COLOURS:
                c["color"] = VERDANE_COLOURS[c["color"]]
        if n.get("name") == "Message":
            for c in n.get("components", []):
                if c.get("type") == "UILabel":
                    c["color"] = INK
        for child in n.get("children", []):
            walk(child)
    walk(copy)
    return copy


def write(path, template):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(template, f, indent=2)
        f.write("\n")


def main():
    os.makedirs(ROOT, exist_ok=True)
    write(os.path.join(ROOT, "TutorialWidgetBlocker.json"), widget_blocker())
    for name in ("TutorialStart", "TutorialComplete"):
        with open(os.path.join(RESOURCES, "Popups", name + ".json")) as f:
            classic = json.load(f)
        write(os.path.join(RESOURCES, "Popups", "Verdane", name + ".json"), second_skin(classic))
    for name, kind, side, text in STEPS:
        with open(os.path.join(ROOT, name + ".json"), "w") as f:
            json.dump(popup(name, kind, side, text), f, indent=2)
            f.write("\n")
    os.makedirs(os.path.join(ROOT, "Animations"), exist_ok=True)
    with open(os.path.join(ROOT, "Animations", "Highlight.json"), "w") as f:
        json.dump(HIGHLIGHT_CLIP, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
