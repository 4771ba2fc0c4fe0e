#!/usr/bin/env python3
"""Makes the templates of the room-entry popups in resources/Popups/: the room-info popup of a room
with a special pattern (the plain room-info layout with the pattern, its name and its tooltip), and
the room-loading and watch-ad-to-play popups in the classic skin and in the second skin
(Popups/Verdane/). Run it again after changing a layout or the plain room-info template; the output
is kept in the repository.
"""
import copy
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_templates import label, node, sprite  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

SKINS = {
    "classic": {"folder": "Popups", "window": "#3d4f8f", "frame": "#2c3a6b", "text": "#ffffff",
                "soft": "#c9d3f5", "button": "#2fbf71", "alt": "#e2495b", "bar": "#2c3a6b",
                "fill": "#2fbf71", "accent": "#ffb627"},
    "verdane": {"folder": "Popups/Verdane", "window": "#fdf6e3", "frame": "#efe4c8", "text": "#1b2340",
                "soft": "#5b6078", "button": "#8e44ad", "alt": "#9aa0b8", "bar": "#efe4c8",
                "fill": "#8e44ad", "accent": "#d6336c"},
}

# The room's portal art (Portal in the room's portal bundle) is 160 x 200.
ART_W, ART_H = 160, 200


def button(name, pos, w, h, color, text, text_color="#ffffff", depth=2, size=26, active=True):
    return node(name, pos, [sprite(w, h, color, "button", depth=depth), {"type": "BoxCollider"}, {"type": "UIButton"}],
                [node("Label", None, [label(text, size, text_color, depth + 1, bold=True)])], active)


def close_button(pos, depth=4):
    return node("Close", pos, [sprite(56, 56, "#ffffff", "close", "Simple", depth), {"type": "BoxCollider"},
                               {"type": "UIButton"}])


def progress_bar(name, pos, w, s, path, depth=3):
    """path: the bar's own path from the template root."""
    return node(name, pos, [sprite(w, 30, s["bar"], "button", depth=depth),
                            {"type": "UIProgressBar", "foregroundWidget": path + "/Fill"}], [
        # Pivot at its left end, which sits on the bar's left end.
        node("Fill", [-(w - 8) // 2, 0], [sprite(w - 8, 24, s["fill"], "button", "Filled", depth=depth + 1,
                                                 pivot="Left", fillDirection="Horizontal")]),
    ])


def art_place(pos, s, exotic_first):
    """The frame of the room's portal art with its two anchors, each a panel above the window, so the
    art drawn under either is never hidden by the window's own widgets."""
    anchors = [node("StandardAnchor", None, [{"type": "UIPanel", "depth": 4}]),
               node("ExoticAnchor", None, [{"type": "UIPanel", "depth": 4}])]
    if exotic_first:
        anchors.reverse()
    return [node("ArtFrame", pos, [sprite(ART_W + 20, ART_H + 20, s["frame"], depth=2)],
                 [node("Placeholder", None, [sprite(ART_W, ART_H, s["window"], depth=3)])])] + \
           [dict(a, position=pos) for a in anchors]


def popup_root(name, controller, view, window, children):
    return {
        "name": name, "layer": "UI",
        "components": [{"type": "UIPanel", "depth": 1},
                       {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
                       controller, view],
        "children": [
            node("Dim", None, [sprite(8, 8, [0, 0, 0, 0.6], "white", "Simple", 0, anchor={"target": ""}),
                               {"type": "BoxCollider"}]),
            node("Window", None, [sprite(window[0], window[1], window[2], "panel", depth=1)], children),
        ],
    }


def room_loading(skin):
    s = SKINS[skin]
    art_x = -190
    right = 100
    children = art_place([art_x, 0], s, False) + [
        node("Title", [right, 90], [label("Loading the room...", 34, s["text"], 5, bold=True, w=340, h=60,
                                          overflow="ShrinkContent", alignment="Center")]),
        progress_bar("Bar", [right, 10], 340, s, "Window/Bar"),
        button("Close", [right, -96], 220, 68, s["alt"], "Cancel"),
    ]
    view = {"type": "RoomLoadingPopupView", "closeButton": "Window/Close", "loadingGameProgressBar": "Window/Bar",
            "standardPortalAnchor": "Window/StandardAnchor", "exoticPortalAnchor": "Window/ExoticAnchor",
            "title": "Window/Title", "titleTextForSlots": "Loading the slots..."}
    return popup_root("RoomLoading", {"type": "RoomLoadingPopupController"}, view, (640, 320, s["window"]), children)


def watch_ad_to_play(skin):
    s = SKINS[skin]
    art_x = -220
    right = 110
    children = art_place([art_x, 0], s, True) + [
        close_button([326, 156]),
        node("Title", [right, 118], [label("A new game!", 36, s["text"], 5, bold=True, w=380, h=56,
                                           overflow="ShrinkContent", alignment="Center")]),
        node("Text", [right, 46], [label("Watch a short video to play this room,\nor join the VIP club to play it "
                                         "whenever you like.", 22, s["soft"], 5, w=380, h=80,
                                         overflow="ShrinkContent", alignment="Center")]),
        node("Loading", [right, -46], [], [
            node("Caption", [0, 28], [label("Loading the room...", 20, s["soft"], 5)]),
            progress_bar("Bar", None, 340, s, "Window/Loading/Bar"),
        ], active=False),
        button("WatchAd", [right - 100, -118], 180, 68, s["button"], "WATCH AD", active=False),
        button("Vip", [right + 100, -118], 180, 68, "#c9a227", "VIP club"),
    ]
    view = {"type": "WatchAdToPlayExoticPopupView", "closeButton": "Window/Close",
            "loadingGameProgressBar": "Window/Loading/Bar", "standardPortalAnchor": "Window/StandardAnchor",
            "exoticPortalAnchor": "Window/ExoticAnchor", "title": "Window/Title",
            "titleTextForSlots": "Loading the slots...", "loadingGroup": "Window/Loading",
            "vipClubButton": "Window/Vip", "watchAdToPlayButton": "Window/WatchAd"}
    return popup_root("WatchAdToPlayExotic", {"type": "WatchAdToPlayExoticPopupController"}, view,
                      (720, 380, s["window"]), children)


def portal_info_tabbed():
    """The plain room-info popup with the room's special pattern below the puzzle: the pattern's dots
    and progress, its name, and a button that opens the tooltip telling what the pattern mode is."""
    with open(os.path.join(ROOT, "Popups", "PortalInfo.json")) as f:
        base = json.load(f)
    t = copy.deepcopy(base)
    t["name"] = "PortalInfoTabbed"
    view = next(c for c in t["components"] if c["type"] == "PortalInfoPopupView")
    view["type"] = "PortalInfoPopupViewTabbed"
    view.update({"patternTooltipPanel": "Window/PatternTooltip",
                 "patternTooltipButton": "Window/Pattern/Info",
                 "patternTooltipCloseButton": "Window/PatternTooltip/Close",
                 "patternView": "Window/Pattern/View",
                 "patternNameLabel": "Window/Pattern/Name",
                 "patternTooltipLabel": "Window/PatternTooltip/Text"})
    window = next(c for c in t["children"] if c["name"] == "Window")
    accent, soft, text = "#ffb627", "#c9d3f5", "#ffffff"
    cell = 14
    # Below the puzzle and its reward row, inside the window's lower edge.
    pattern = node("Pattern", [320, -154], [], [
        node("Back", None, [sprite(200, 124, "#2c3a6b", depth=5)]),
        node("Name", [0, 44], [label("Pattern", 20, accent, 6, bold=True, w=180, h=26, overflow="ShrinkContent",
                                     alignment="Center")]),
        node("Grid", [-30, -12], [sprite(5 * cell + 6, 5 * cell + 6, "#1b2340", "white", "Simple", 6)]),
        node("View", [-30, -12], [{"type": "PatternView", "grid": "Window/Pattern/View/Dots", "xSize": cell,
                                   "ySize": cell, "dotPrefab": "Popups/Items/PortalInfoPatternDot",
                                   "progressLabel": "Window/Pattern/View/Progress"}], [
            node("Dots", [-2 * cell, 2 * cell], []),
            node("Progress", [74, 14], [label("0/0", 22, text, 6, bold=True)]),
        ]),
        node("Info", [66, -34], [sprite(40, 40, accent, "button", depth=6), {"type": "BoxCollider"},
                                 {"type": "UIButton"}],
             [node("Label", None, [label("?", 24, "#1b2340", 7, bold=True)])]),
    ])
    # Over the puzzle and the pattern, inside the window's right edge.
    tooltip = node("PatternTooltip", [296, -40], [{"type": "UIPanel", "depth": 8}], [
        node("Back", None, [sprite(300, 250, "#1b2340", depth=1), {"type": "BoxCollider"}]),
        node("Text", [0, 24], [label("", 20, soft, 2, w=260, h=160, overflow="ShrinkContent",
                                     alignment="Center")]),
        node("Close", [0, -88], [sprite(120, 44, accent, "button", depth=2), {"type": "BoxCollider"},
                                 {"type": "UIButton"}],
             [node("Label", None, [label("Got it", 20, "#1b2340", 3, bold=True)])]),
    ], active=False)
    window["children"] += [pattern, tooltip]
    return t


def pattern_dot():
    return {"name": "PortalInfoPatternDot", "layer": "UI",
            "components": [sprite(12, 12, "#ffb627", "ball_o", "Simple", 7), {"type": "PoolableObject"}]}


def write(path, template):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(template, f, indent=2)
        f.write("\n")


def main():
    for skin, s in SKINS.items():
        write(s["folder"] + "/RoomLoading", room_loading(skin))
        write(s["folder"] + "/WatchAdToPlayExotic", watch_ad_to_play(skin))
    write("Popups/PortalInfoTabbed", portal_info_tabbed())
    write("Popups/Items/PortalInfoPatternDot", pattern_dot())


if __name__ == "__main__":
    main()
