#!/usr/bin/env python3
"""Writes the exotic-games popup, its cells and the exotic-games tutorial into resources/Popups/."""
import json
import os

POPUPS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "Popups")
CELL_W, CELL_H = 300, 200
COLUMNS = 3


def node(name, position=None, components=None, children=None, active=None):
    n = {"name": name, "layer": "UI"}
    if position is not None:
        n["position"] = list(position)
    if active is not None:
        n["active"] = active
    n["components"] = components or []
    if children:
        n["children"] = children
    return n


def sprite(w, h, color, depth, name="panel", sliced=True):
    s = {"type": "UISprite", "atlas": "Atlases/UI", "spriteName": name, "width": w, "height": h,
         "color": color, "depth": depth}
    if sliced:
        s["spriteType"] = "Sliced"
    return s


def label(text, size, depth, color="#ffffff", width=None, height=None):
    l = {"type": "UILabel", "text": text, "fontSize": size, "depth": depth, "color": color, "bold": True}
    if width:
        l.update({"width": width, "height": height or size + 10, "overflow": "ShrinkContent",
                  "alignment": "Center"})
    else:
        l["overflow"] = "ResizeFreely"
    return l


def button(name, position, w, h, text, depth=2, color="#ffb627"):
    return node(name, position, [sprite(w, h, color, depth, "button"), {"type": "BoxCollider"}, {"type": "UIButton"}],
                [node("Label", components=[label(text, 26, depth + 1, "#1b2340")])])


def dim(alpha):
    return node("Dim", components=[
        {"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "white", "width": 8, "height": 8,
         "color": [0, 0, 0, alpha], "depth": 0, "anchor": {"target": ""}},
        {"type": "BoxCollider"}])


def cell_view(name, cells_w, cells_h):
    """A pooled cell view covering cells_w x cells_h cells; its art is centred on the block."""
    w, h = CELL_W * cells_w - 20, CELL_H * cells_h - 10
    # The item sits on the block's top-left cell.
    offset = [CELL_W * (cells_w - 1) / 2, -CELL_H * (cells_h - 1) / 2]
    return node(name, components=[{"type": "ExoticBingo.PortalItemView", "imageParent": "Block/Image",
                                    "loading": "Block/Loading", "button": "Block/Button",
                                    "progressLabel": "Block/Puzzles/Progress", "puzzlesPanel": "Block/Puzzles"}],
                children=[node("Block", offset, children=[
                    node("Loading", components=[sprite(w, h, "#3d4f8f", 3)]),
                    node("Image"),
                    node("Button", components=[{"type": "UIWidget", "width": w, "height": h, "depth": 8},
                                               {"type": "BoxCollider"}, {"type": "UIButton"},
                                               {"type": "UIDragScrollView"}]),
                    node("Puzzles", [0, -h / 2 + 22], [{"type": "UIPanel", "depth": 1}], [
                        node("Back", components=[sprite(120, 34, "#1b2340", 1)]),
                        node("Progress", components=[label("0/12", 20, 2, "#ffb627")]),
                    ]),
                ])])


def exotic_popup():
    page_w = CELL_W * COLUMNS
    return {
        "name": "ExoticBingo",
        "layer": "UI",
        "components": [
            {"type": "UIPanel", "depth": 1},
            {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
            {"type": "ExoticBingo.ExoticBingoController"},
            {"type": "ExoticBingo.ExoticBingoView", "closeButton": "Window/Close",
             "itemsParent": "Window/Scroll/Items", "scrollView": "Window/Scroll",
             "centerOnChild": "Window/Scroll/Items", "maxXAnchor": "Window/MaxX", "minXAnchor": "Window/MinX",
             "comingSoonPrefab": "Popups/Exotic/ComingSoon",
             "viewPrefab": "Popups/Exotic/PortalItemView", "viewPrefab2": "Popups/Exotic/PortalItemView2",
             "viewPrefab4": "Popups/Exotic/PortalItemView4", "itemPrefab": "Popups/Exotic/PortalItem",
             "pagePrefab": "Popups/Exotic/Page", "cellWidth": CELL_W, "cellHeight": CELL_H},
        ],
        "children": [
            dim(0.6),
            # Above the lobby's exotic-games button, which the popup keeps in view below it.
            node("Window", [0, 90], [sprite(page_w + 80, 2 * CELL_H + 100, "#2c3a6b", 1)], children=[
                node("Title", [0, CELL_H + 18], [label("EXOTIC GAMES", 30, 3, "#ffb627")]),
                button("Close", [page_w / 2 - 10, CELL_H + 18], 56, 56, "X"),
                node("MinX", [-(page_w / 2 + CELL_W), 0]),
                node("MaxX", [page_w / 2 + CELL_W, 0]),
                node("Scroll", [0, -10], [
                    {"type": "UIPanel", "depth": 2, "clipping": "SoftClip",
                     "baseClipRegion": [0, 0, page_w, 2 * CELL_H + 10], "clipSoftness": [4, 4]},
                    {"type": "UIScrollView", "movement": "Horizontal", "dragEffect": "MomentumAndSpring"},
                ], [node("Items", components=[{"type": "UICenterOnChild"}])]),
            ]),
        ],
    }


def tutorial_popup():
    return {
        "name": "TutorialExoticNewGames",
        "layer": "UI",
        "components": [
            {"type": "UIPanel", "depth": 1},
            {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
            {"type": "TutorialExoticNewGamesPopupController", "ignoreEscapeButton": True},
            {"type": "TutorialExoticNewGamesPopupView", "anchor": "Anchor", "tutorialCursorPanel": "Anchor/Cursor",
             "cursorShowDelay": 1},
        ],
        "children": [
            dim(0.55),
            node("Anchor", children=[
                node("Bubble", [0, 175], [sprite(460, 90, "#fdf6e3", 2)], [
                    node("Text", components=[label("New! Exotic bingo games: tap here to see them all!", 22, 3,
                                                   "#1b2340", 420, 70)]),
                ]),
                node("Cursor", [0, 120], [{"type": "UIPanel", "depth": 3}], [
                    node("Arrow", components=[sprite(40, 40, "#ffb627", 1, "daub", False)]),
                ]),
            ]),
        ],
    }


def write(path, tree):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(tree, f, indent=2)
        f.write("\n")


def main():
    write(os.path.join(POPUPS, "ExoticBingo.json"), exotic_popup())
    write(os.path.join(POPUPS, "TutorialExoticNewGames.json"), tutorial_popup())
    exotic = os.path.join(POPUPS, "Exotic")
    write(os.path.join(exotic, "PortalItem.json"),
          node("PortalItem", components=[{"type": "UIWidget", "width": CELL_W - 20, "height": CELL_H - 10},
                                          {"type": "ExoticBingo.PortalItem"}]))
    write(os.path.join(exotic, "PortalItemView.json"), cell_view("PortalItemView", 1, 1))
    write(os.path.join(exotic, "PortalItemView2.json"), cell_view("PortalItemView2", 1, 2))
    write(os.path.join(exotic, "PortalItemView4.json"), cell_view("PortalItemView4", 2, 2))
    write(os.path.join(exotic, "Page.json"), node("Page"))
    write(os.path.join(exotic, "ComingSoon.json"),
          node("ComingSoon", components=[sprite(CELL_W - 20, CELL_H - 10, "#3d4f8f", 3)],
               children=[node("Label", components=[label("COMING SOON", 24, 4, "#c9d3ff")])]))


if __name__ == "__main__":
    main()
