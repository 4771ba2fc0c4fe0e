#!/usr/bin/env python3
"""Writes the exotic-games popup, its cells and the exotic-games tutorial into resources/Popups/, the
second skin's popup, cells and tutorial into resources/Popups/Verdane/, and the second skin's lobby
entry (its exotic-games button with its small portals) into resources/Lobby/ExoticPortalVerdane.json,
which the second skin's lobby nests."""
import json
import os

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
POPUPS = os.path.join(RESOURCES, "Popups")
CELL_W, CELL_H = 300, 200
COLUMNS = 3

# The second skin: four columns a page, cells that hold a room's portal art (160 x 200) whole.
VERDANE = {"window": "#fdf6e3", "frame": "#efe4c8", "text": "#1b2340", "soft": "#5b6078",
           "button": "#8e44ad", "accent": "#d6336c", "cell": "#e8dcc0"}
V_CELL_W, V_CELL_H = 230, 255
V_COLUMNS = 4
# The art in the portal bundles: Portal 160 x 200, Portal2 330 x 200, Portal4 330 x 410.
ART = {1: (160, 200), 2: (330, 200), 4: (330, 410)}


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
    """A pooled cell view covering cells_w x cells_h cells; its art fills the block above the strip of the
    puzzle count, so the count never covers the game's name at the art's foot."""
    w, h = CELL_W * cells_w - 20, CELL_H * cells_h - 10
    art_w, art_h = ART[{(1, 1): 1, (1, 2): 2, (2, 2): 4}[(cells_w, cells_h)]]
    strip = 44
    scale = round(min(1.0, w / art_w, (h - strip) / art_h), 3)
    # The item sits on the block's top-left cell.
    offset = [CELL_W * (cells_w - 1) / 2, -CELL_H * (cells_h - 1) / 2]
    return node(name, components=[{"type": "ExoticBingo.PortalItemView", "imageParent": "Block/Image",
                                    "loading": "Block/Loading", "button": "Block/Button",
                                    "progressLabel": "Block/Puzzles/Progress", "puzzlesPanel": "Block/Puzzles"}],
                children=[node("Block", offset, children=[
                    node("Loading", components=[sprite(w, h, "#3d4f8f", 3)]),
                    dict(node("Image", [0, strip / 2]), scale=[scale, scale, 1]),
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


def verdane_cell_view(name, size):
    """A pooled cell view of the second skin: a block of one cell (size 1), one column of two cells
    (size 2) or two columns of two (size 4), the art scaled down to fit the block when it is wider."""
    cells_w, cells_h = {1: (1, 1), 2: (1, 2), 4: (2, 2)}[size]
    w, h = V_CELL_W * cells_w - 14, V_CELL_H * cells_h - 14
    art_w, art_h = ART[size]
    scale = round(min(1.0, (w - 8) / art_w, (h - 50) / art_h), 3)
    offset = [V_CELL_W * (cells_w - 1) / 2, -V_CELL_H * (cells_h - 1) / 2]
    c = VERDANE
    return node(name, components=[{"type": "ExoticBingo.PortalItemView", "imageParent": "Block/Image",
                                    "loading": "Block/Loading", "button": "Block/Button",
                                    "progressLabel": "Block/Puzzles/Progress", "puzzlesPanel": "Block/Puzzles"}],
                children=[node("Block", offset, children=[
                    # Below the art, whose widgets draw at depth 1 in the cell's panel.
                    node("Frame", components=[sprite(w, h, c["cell"], 0)]),
                    node("Loading", [0, 18], [sprite(int(art_w * scale), int(art_h * scale), c["frame"], 3)],
                         [node("Label", components=[label("...", 26, 4, c["soft"])])]),
                    dict(node("Image", [0, 18]), scale=[scale, scale, 1]),
                    node("Button", components=[{"type": "UIWidget", "width": w, "height": h, "depth": 8},
                                               {"type": "BoxCollider"}, {"type": "UIButton"},
                                               {"type": "UIDragScrollView"}]),
                    node("Puzzles", [0, -h / 2 + 20], [{"type": "UIPanel", "depth": 1}], [
                        node("Back", components=[sprite(120, 30, c["button"], 1)]),
                        node("Progress", components=[label("0/12", 20, 2, "#ffffff")]),
                    ]),
                ])])


def verdane_exotic_popup():
    c = VERDANE
    page_w, page_h = V_CELL_W * V_COLUMNS, 2 * V_CELL_H
    window_w, window_h = page_w + 110, page_h + 150
    top = window_h / 2
    arrow_x = page_w / 2 + 30
    scroll_y = -25
    bar_y = scroll_y - page_h / 2 - 22

    def arrow(name, x, text):
        return node(name, [x, -10], [sprite(44, 96, c["button"], 6, "button"), {"type": "BoxCollider"},
                                     {"type": "UIButton"}],
                    [node("Label", components=[label(text, 30, 7, "#ffffff")])])

    return {
        "name": "ExoticBingo",
        "layer": "UI",
        "components": [
            {"type": "UIPanel", "depth": 1},
            {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
            {"type": "ExoticBingo.ExoticBingoControllerVerdane"},
            {"type": "ExoticBingo.ExoticBingoViewVerdane", "closeButton": "Window/Close",
             "itemsParent": "Window/Scroll/Items", "scrollView": "Window/Scroll",
             "centerOnChild": "Window/Scroll/Items", "maxXAnchor": "Window/MaxX", "minXAnchor": "Window/MinX",
             "buttons": "Window/Paging",
             "comingSoonPrefab": "Popups/Verdane/Exotic/ComingSoon",
             "viewPrefab": "Popups/Verdane/Exotic/PortalItemView",
             "viewPrefab2": "Popups/Verdane/Exotic/PortalItemView2",
             "viewPrefab4": "Popups/Verdane/Exotic/PortalItemView4", "itemPrefab": "Popups/Verdane/Exotic/PortalItem",
             "pagePrefab": "Popups/Verdane/Exotic/Page", "cellWidth": V_CELL_W, "cellHeight": V_CELL_H},
        ],
        "children": [
            dim(0.6),
            node("Window", components=[sprite(window_w, window_h, c["window"], 1)], children=[
                node("Header", [0, top - 38], [sprite(window_w - 24, 56, c["button"], 2)]),
                node("Title", [0, top - 38], [label("EXOTIC GAMES", 30, 3, "#ffffff")]),
                node("Close", [window_w / 2 - 40, top - 38],
                     [sprite(56, 56, "#ffffff", 4, "close", False), {"type": "BoxCollider"}, {"type": "UIButton"}]),
                node("MinX", [-(page_w / 2 + V_CELL_W), 0]),
                node("MaxX", [page_w / 2 + V_CELL_W, 0]),
                node("Scroll", [0, scroll_y], [
                    {"type": "UIPanel", "depth": 2, "clipping": "SoftClip",
                     "baseClipRegion": [0, 0, page_w, page_h + 10], "clipSoftness": [4, 4]},
                    {"type": "UIScrollView", "movement": "Horizontal", "dragEffect": "MomentumAndSpring",
                     "horizontalScrollBar": "Window/Bar"},
                ], [node("Items", components=[{"type": "UICenterOnChild", "springStrength": 12,
                                                "nextPageThreshold": 60}])]),
                # Before the bar: the paging starts first, so the bar's first value already hides an arrow.
                node("Paging", [0, scroll_y], [
                    {"type": "ScrollButtons", "leftButton": "Window/Paging/Left", "rightButton": "Window/Paging/Right",
                     "centerOnChild": "Window/Scroll/Items", "scrollView": "Window/Scroll",
                     "scrollBar": "Window/Bar"}], [
                    arrow("Left", -arrow_x, "<"), arrow("Right", arrow_x, ">")]),
                # Follows the scrolling; the arrows show and hide by it at either end.
                node("Bar", [0, bar_y], [
                    {"type": "UIScrollBar", "foregroundWidget": "Window/Bar/Thumb",
                     "backgroundWidget": "Window/Bar/Back", "fillDirection": "LeftToRight"}], [
                    node("Back", components=[sprite(320, 10, c["frame"], 5, "white", False)]),
                    node("Thumb", components=[sprite(160, 10, c["button"], 6, "white", False)])]),
            ]),
        ],
    }


def verdane_tutorial_popup():
    c = VERDANE
    return {
        "name": "TutorialExoticNewGames",
        "layer": "UI",
        "components": [
            {"type": "UIPanel", "depth": 1},
            {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
            {"type": "TutorialExoticNewGamesPopupController", "ignoreEscapeButton": True},
            {"type": "TutorialVerdaneExoticNewGamesPopupView", "anchor": "Anchor",
             "tutorialCursorPanel": "Anchor/Cursor", "cursorShowDelay": 1},
        ],
        "children": [
            dim(0.55),
            # The anchor sits on the button's clickable part (its title): the bubble above, the cursor on it.
            node("Anchor", children=[
                node("Bubble", [0, 132], [sprite(470, 96, c["window"], 2)], [
                    node("Frame", components=[sprite(458, 84, c["frame"], 3)]),
                    node("Text", components=[label("New! Exotic bingo games: tap here to see them all!", 22, 4,
                                                   c["text"], 400, 70)]),
                ]),
                node("Cursor", [0, 52], [{"type": "UIPanel", "depth": 3}], [
                    node("Arrow", components=[sprite(44, 44, c["accent"], 1, "daub", False)]),
                ]),
            ]),
        ],
    }


# The lobby entry of the second skin: a card with the button's title on top and three small portals,
# sized for its place in the lobby's bottom row (340 x 170).
ENTRY_W, ENTRY_H = 340, 170
ENTRY_ART_SCALE = 0.6


def verdane_lobby_entry():
    c = VERDANE
    art_w, art_h = int(ART[1][0] * ENTRY_ART_SCALE), int(ART[1][1] * ENTRY_ART_SCALE)
    spacing = art_w + 10

    def portal(i):
        name = "Portal%d" % i
        return node(name, [(i - 1) * spacing, -ENTRY_H / 2 + art_h / 2 + 7], [
            {"type": "ExoticBingo.LobbyExoticPortalVerdane", "imageParent": name + "/Image",
             "loading": name + "/Loading", "trigger": name + "/Trigger"}], [
            node("Loading", components=[sprite(art_w, art_h, c["cell"], 3)]),
            dict(node("Image"), scale=[ENTRY_ART_SCALE, ENTRY_ART_SCALE, 1]),
            node("Trigger", components=[{"type": "UIWidget", "width": art_w, "height": art_h, "depth": 8},
                                        {"type": "BoxCollider"}, {"type": "UIButton"}]),
        ])

    return node("ExoticPortalVerdane", components=[
        {"type": "UIPanel", "depth": 2},
        sprite(ENTRY_W, ENTRY_H, c["window"], 0),
        {"type": "AssetBundlesLoadersQueue"},
        {"type": "ExoticBingo.ExoticBingoButtonVerdane", "button": "Title",
         "portals": ["Portal0", "Portal1", "Portal2"], "loadersQueue": "", "depth": 4},
    ], children=[
        node("Title", [0, ENTRY_H / 2 - 20], [sprite(ENTRY_W - 16, 32, c["button"], 2, "button"),
                                              {"type": "BoxCollider"}, {"type": "UIButton"}],
             [node("Label", components=[label("EXOTIC GAMES  >", 20, 3, "#ffffff")])]),
        portal(0), portal(1), portal(2),
    ])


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

    verdane = os.path.join(POPUPS, "Verdane")
    write(os.path.join(verdane, "ExoticBingo.json"), verdane_exotic_popup())
    write(os.path.join(verdane, "TutorialExoticNewGames.json"), verdane_tutorial_popup())
    cells = os.path.join(verdane, "Exotic")
    write(os.path.join(cells, "PortalItem.json"),
          node("PortalItem", components=[{"type": "UIWidget", "width": V_CELL_W - 14, "height": V_CELL_H - 14},
                                          {"type": "ExoticBingo.PortalItem"}]))
    write(os.path.join(cells, "PortalItemView.json"), verdane_cell_view("PortalItemView", 1))
    write(os.path.join(cells, "PortalItemView2.json"), verdane_cell_view("PortalItemView2", 2))
    write(os.path.join(cells, "PortalItemView4.json"), verdane_cell_view("PortalItemView4", 4))
    write(os.path.join(cells, "Page.json"), node("Page"))
    write(os.path.join(cells, "ComingSoon.json"),
          node("ComingSoon", components=[sprite(V_CELL_W - 14, V_CELL_H - 14, VERDANE["frame"], 3)],
               children=[node("Label", components=[label("COMING SOON", 22, 4, VERDANE["soft"])])]))
    write(os.path.join(RESOURCES, "Lobby", "ExoticPortalVerdane.json"), verdane_lobby_entry())


if __name__ == "__main__":
    main()
