#!/usr/bin/env python3
"""Writes the first-run tutorial's step popups into resources/Popups/Tutorial/.

Every step popup has the same parts: a speech bubble with the guide's character (placed beside the
step's target on the side its direction names), a pointer, and the step's own controller kind."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "Popups", "Tutorial")

# name, controller kind, side of the target the bubble goes to, text
STEPS = [
    ("TutorialPortal", "TutorialPortalPopup", "Right", "Tap the room to go in!"),
    ("TutorialPortalPlay", "TutorialPortalPlayPopup", "Top", "Press Play to join the round!"),
    ("TutorialLetsPlay", "TutorialLetsPlayPopup", "Top", "Buy one card to start the round!"),
    ("TutorialCombinations", "TutorialCombinationsPopup", "Bottom", "Complete one of these lines to win. Tap Got it!"),
    ("TutorialNumber1", "TutorialNumber1Popup", "Right", "This number was called: tap it on your card!"),
    ("TutorialNumber2", "TutorialNumber1Popup", "Right", "Another one! Tap it to daub it."),
    ("TutorialNumber3", "TutorialNumber1Popup", "Right", "One more number to daub!"),
    ("TutorialPowerUp", "TutorialPowerUpPopup", "Right", "Your power-up is ready: use it!"),
    ("TutorialBingo", "TutorialBingoPopup", "Right", "You have a line! Tap BINGO!"),
    ("TutorialWin", "TutorialWinPopup", "Top", "Well played! Collect your rewards."),
    ("TutorialMenu", "TutorialMenuPopup", "Bottom", "Open the menu to go back to the lobby."),
    ("TutorialSettings", "TutorialSettingsPopup", "Top", "Tap here to return to the lobby."),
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
ARROW = 40

# Where a bubble that is not placed beside its target sits on the screen, and where its pointer sits in
# it: the slots step's bubble stands above the second skin's slots strip (bottom left) and points at it.
FIXED_BUBBLE = {"TutorialSlots": ((-330, -10), (-140, -(BUBBLE_H // 2 + ARROW // 2)))}

# Where the bubble's parts sit inside the bubble group, so the whole bubble lies beyond the target's
# edge on its side.
OFFSETS = {
    "Left": (-(BUBBLE_W // 2 + GAP), 0),
    "Right": (BUBBLE_W // 2 + GAP, 0),
    "Top": (0, BUBBLE_H // 2 + GAP),
    "Bottom": (0, -(BUBBLE_H // 2 + GAP)),
}

# The pointer touches the target's edge from outside, so it hides nothing of the control.
ARROW_OFFSETS = {
    "Left": (-ARROW // 2, 0),
    "Right": (ARROW // 2, 0),
    "Top": (0, ARROW // 2),
    "Bottom": (0, -ARROW // 2),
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
    # A bubble without a side keeps its place and points down, at what lies below it.
    place, pointer = FIXED_BUBBLE.get(name, (None, (0, -(BUBBLE_H // 2 + ARROW // 2))))
    ox, oy = OFFSETS.get(side, (0, 0))
    ax, ay = ARROW_OFFSETS.get(side, pointer)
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
        # The pointer marks the target's edge, between the target and the bubble.
        node("Cursor", components=[{"type": "UIPanel", "depth": 3}], children=[
            node("Arrow", (ax, ay), [{"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "daub",
                                     "width": ARROW, "height": ARROW, "color": "#ffb627", "depth": 1}]),
        ]),
    ])
    view = {"type": "TutorialPopupView", "alertRootObject": "Bubble", "cursorPanel": "Bubble/Cursor",
            "pointerDirection": side, "characterContainer": "Bubble/Content/Character"}
    if side == "None":
        view["closeButton"] = "Bubble/Content/Close"
    children = [bubble]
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


def main():
    os.makedirs(ROOT, exist_ok=True)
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
