#!/usr/bin/env python3
"""Makes the second skin's lobby screens and their parts: Screens/VerdaneLobby (the paged room list,
the slot-rooms strip, the bottom row, the button column and the two slots tutorials),
Screens/VerdaneLobbyVIP (the VIP rooms with the bottom bar of buttons), the portals they list
(resources/Lobby/Verdane/) and the tutorials' animators and clips (resources/Screens/Animators/,
resources/Screens/Animations/). Run it again after changing a layout; the output is kept in the
repository.
"""
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_templates import label, node, sprite  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

# The second skin's palette: cream cards on a deep violet screen.
BG = "#2a1f45"
BG_VIP = "#3b1546"
CARD = "#fdf6e3"
CARD_SOFT = "#efe4c8"
INK = "#1b2340"
SOFT_INK = "#5b6078"
PURPLE = "#8e44ad"
RASPBERRY = "#d6336c"
GOLD = "#e0a526"
WHITE = "#ffffff"

# A room list's cell: the portal and the gap to the next one.
CELL_W, CELL_H = 280, 300
PORTAL_W, PORTAL_H = 228, 292
# The room's art (Portal in the room's portal bundle) drawn at this size.
ART_W, ART_H = 192, 240
ART_Y = 22
# Half the band of whole portals: three cells on a 16:9 screen centred on a portal, four on a wider
# one centred on a boundary.
BAND = CELL_W * 3 // 2
CLIP_W = CELL_W * 4

# The nested exotic-games entry of the second skin, once it exists (None leaves its place empty).
EXOTIC_TEMPLATE = "Lobby/ExoticPortalVerdane"
# Its place in the lobby's bottom row and the box it must fit.
EXOTIC_PLACE = [-130, 150]
EXOTIC_BOX = (340, 170)


def button(name, pos, w, h, color, text, text_color=WHITE, depth=2, size=22, extra=None, active=True):
    comps = [sprite(w, h, color, "button", depth=depth), {"type": "BoxCollider"}, {"type": "UIButton"}]
    if extra:
        comps += extra
    return node(name, pos, comps, [node("Label", None, [label(text, size, text_color, depth + 1, bold=True)])],
                active)


def write(path, template):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(template, f, indent=2)
        f.write("\n")


def root(name, comps, children):
    return {"name": name, "layer": "UI", "components": comps, "children": children}


# ----- portals -----

def cover(name="Button"):
    """The portal's tap target over its whole card; a drag on it moves the list."""
    return node(name, None, [{"type": "UIWidget", "width": PORTAL_W, "height": PORTAL_H, "depth": 9},
                             {"type": "BoxCollider"}, {"type": "UIButton"}, {"type": "UIDragScrollView"}])


def frame(color=CARD):
    return node("Frame", None, [sprite(PORTAL_W, PORTAL_H, color, depth=1)])


def splash():
    return node("Splash", [0, ART_Y], [sprite(ART_W, ART_H, CARD_SOFT, depth=2)],
                [node("Text", [0, -62], [label("Loading...", 20, SOFT_INK, 3)])])


def room_portal():
    locked = node("Locked", [0, ART_Y], [
        sprite(ART_W, ART_H, [0.1, 0.06, 0.2, 0.62], "white", "Simple", 6),
        {"type": "VerdanePortalLockedView", "lockedLevelRequiredLabel": "Locked/Level",
         "tooltipPrefab": "Lobby/Verdane/PortalTooltip", "tooltipAnchor": "TooltipAnchor"},
    ], [
        # Above the room's title, which the art carries in its lower part.
        node("Caption", [0, 72], [label("LEVEL", 20, GOLD, 7, bold=True)]),
        node("Level", [0, 30], [label("1", 44, WHITE, 7, bold=True)]),
        # The view's own unlock control: above the portal's tap target, it asks for the keys at once.
        node("Keys", [0, -20], [sprite(124, 44, RASPBERRY, "button", depth=10), {"type": "BoxCollider"},
                                {"type": "UIButton", "onClick": [{"target": "Locked", "method": "OnUnlockClick"}]}], [
            node("Icon", [-30, 0], [sprite(30, 30, WHITE, "key", "Simple", 11)]),
            node("Price", [16, 0], [label("0x", 22, WHITE, 11, bold=True)]),
        ]),
    ])
    # Beside the locked face rather than in it, so the bubble is not drawn through the face's shade.
    tooltip_anchor = node("TooltipAnchor", [0, ART_Y + 8])
    progress = node("Progress", [0, -112], [
        sprite(ART_W, 10, CARD_SOFT, "white", "Simple", 3),
        {"type": "UIProgressBar", "foregroundWidget": "Progress/Fill", "backgroundWidget": "Progress", "value": 0},
    ], [node("Fill", [-ART_W // 2, 0], [sprite(ART_W, 10, PURPLE, "white", "Simple", 4, pivot="Left")])])
    puzzle = node("Puzzle", [-58, -132], [{"type": "PortalPuzzleView", "countPartsPuzzleUILabel": "Puzzle/Label"}], [
        node("Icon", [-26, 0], [sprite(20, 20, PURPLE, "puzzle_piece", "Simple", 4)]),
        node("Label", [8, 0], [label("0/12", 18, INK, 4, bold=True)]),
    ])
    pattern = node("Pattern", [46, -132], [
        {"type": "PatternView", "grid": "Pattern/Dots", "xSize": 5, "ySize": 5, "dotPrefab": "Lobby/PortalPatternDot",
         "progressLabel": "Pattern/Progress"},
    ], [
        node("Grid", None, [sprite(27, 27, INK, "white", "Simple", 3)]),
        node("Dots", [-10, 10]),
        node("Progress", [36, 0], [label("0/0", 18, RASPBERRY, 4, bold=True)]),
    ], active=False)
    return root("Portal", [
        {"type": "UIWidget", "width": CELL_W - 40, "height": CELL_H, "depth": 0},
        {"type": "VerdanePortal", "artAnchor": "Art", "defaultSplash": "Splash", "lockedView": "Locked",
         "button": "Button", "roomProgress": "Progress", "unlockPriceLabel": "Locked/Keys/Price",
         "puzzleView": "Puzzle", "pattern": "Pattern"},
    ], [
        frame(), splash(),
        node("Art", [0, ART_Y], [{"type": "VerdanePortalAnchor", "portalWidth": ART_W, "portalHeight": ART_H}]),
        cover(), locked, tooltip_anchor, progress, puzzle, pattern,
    ])


def portal_tooltip():
    """The bubble over a locked portal's art, inside its card, drawn above the card's own widgets."""
    return root("PortalTooltip", [
        {"type": "TooltipView", "tooltipLabel": "Text", "tooltipUnlockKeyLabel": "Unlock/Label",
         "unlockKeyButton": "Unlock", "duration": 5},
    ], [
        node("Back", None, [sprite(212, 184, INK, depth=12), {"type": "BoxCollider"}]),
        node("Text", [0, 34], [label("", 20, WHITE, 13, bold=True, w=196, h=92, overflow="ShrinkContent",
                                     alignment="Center")]),
        node("Unlock", [0, -54], [sprite(184, 50, RASPBERRY, "button", depth=13), {"type": "BoxCollider"},
                                  {"type": "UIButton"}], [
            node("Icon", [-68, 0], [sprite(26, 26, WHITE, "key", "Simple", 14)]),
            node("Label", [12, 0], [label("Unlock with 0x", 20, WHITE, 14, bold=True, w=140, h=30,
                                          overflow="ShrinkContent")]),
        ]),
    ])


def page_marker():
    """An invisible place on the boundary between two portals, a centring target of four-portal pages."""
    return {"name": "PageMarker", "layer": "UI"}


def coming_soon_portal():
    return root("ComingSoon", [
        {"type": "UIWidget", "width": CELL_W - 40, "height": CELL_H, "depth": 0},
        {"type": "ComingSoonPortal", "comingSoonTimer": "Timer", "comingSoonWithoutTimer": "WithoutTimer"},
    ], [
        frame(CARD_SOFT),
        node("Title", [0, 56], [label("COMING\nSOON", 32, PURPLE, 3, bold=True, alignment="Center")]),
        node("Timer", [0, -56], [{"type": "ComingSoonTimer", "timer": "Timer/Label"}],
             [node("Label", None, [label("", 26, INK, 3, bold=True)])]),
        node("WithoutTimer", [0, -44], [{"type": "PortalLevelView", "openedLevelLabel": "WithoutTimer/Level"}], [
            node("Caption", None, [label("AT LEVEL", 18, SOFT_INK, 3)]),
            node("Level", [0, -36], [label("", 34, INK, 3, bold=True)]),
        ], active=False),
        cover(),
    ])


def vip_lobby_portal():
    return root("VIPLobby", [
        {"type": "UIWidget", "width": CELL_W - 40, "height": CELL_H, "depth": 0},
        {"type": "PortalToVIPLobby", "button": "Button"},
    ], [
        frame(PURPLE),
        node("Title", [0, 20], [label("VIP\nLOBBY", 34, GOLD, 3, bold=True, alignment="Center")]),
        node("Caption", [0, -96], [label("Club rooms", 20, CARD, 3)]),
        cover(),
    ])


def application_portal():
    return root("ApplicationPortal", [
        {"type": "UIWidget", "width": CELL_W - 40, "height": CELL_H, "depth": 0},
        {"type": "ApplicationPortal", "artAnchor": "Art", "defaultSplash": "Splash", "buttonPlay": "Button"},
    ], [
        frame(), splash(), node("Art", [0, ART_Y]),
        node("Caption", [0, -124], [label("NEW GAME", 22, RASPBERRY, 4, bold=True)]),
        node("Button", None, [{"type": "UIWidget", "width": PORTAL_W, "height": PORTAL_H, "depth": 9},
                              {"type": "BoxCollider"},
                              {"type": "UIButton", "onClick": [{"target": "", "method": "OnClick"}]},
                              {"type": "UIDragScrollView"}]),
    ])


# ----- the lobby's parts -----

def background(color):
    return node("Background", None, [sprite(8, 8, color, "white", "Simple", -10, anchor={"target": ""})])


def rooms(list_type, extra, arrows):
    """The room list between its band's edges; list_type's own values in extra."""
    values = {"type": list_type, "lobbyScrollView": "Rooms/Scroll", "comingSoonPortal": "Lobby/Verdane/ComingSoonPortal",
              "portalsGrid": "Rooms/Scroll/Grid", "portalTemplates": ["Lobby/Verdane/Portal"],
              "leftAnchor": "Rooms/Left", "rightAnchor": "Rooms/Right", "boundsController": "Rooms"}
    values.update(extra)
    grid = [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": CELL_W, "cellHeight": CELL_H}]
    if arrows:
        grid.append({"type": "UICenterOnChild"})
    children = [
        node("Left", [-BAND, 0]),
        node("Right", [BAND, 0]),
        node("Scroll", None, [
            {"type": "UIPanel", "depth": 1, "clipping": "SoftClip", "baseClipRegion": [0, 0, CLIP_W, CELL_H + 20],
             "clipSoftness": [4, 4]},
            {"type": "UIScrollView", "movement": "Horizontal", "dragEffect": "MomentumAndSpring"},
            values,
        ], [node("Grid", None, grid)]),
    ]
    if arrows:
        for side, x, text in (("LeftArrow", -(CLIP_W // 2 + 44), "<"), ("RightArrow", CLIP_W // 2 + 44, ">")):
            children.append(node(side, [x, 0], [sprite(60, 132, PURPLE, "button", depth=5), {"type": "BoxCollider"},
                                                {"type": "PressingScrollButton"}],
                                 [node("Label", [0, 2], [label(text, 44, WHITE, 6, bold=True)])]))
    return node("Rooms", [0, 95], [{"type": "ScrollBoundsController", "leftAnchor": "Rooms/Left",
                                    "rightAnchor": "Rooms/Right"}], children)


def spin_group(path, pos):
    return node("SpinGroup", pos, [
        {"type": "SpinGroupVerdaneController", "spinTimerLabel": path + "/Timer/Label",
         "spinButtonGroupObject": path + "/Spin", "nextSpinTimerGroupObject": path + "/Timer",
         "spinSprite": path + "/Spin/Wheel"},
    ], [
        node("Spin", None, [sprite(196, 76, RASPBERRY, "button", depth=2), {"type": "BoxCollider"},
                            {"type": "UIButton"}], [
            node("Wheel", [-72, 0], [sprite(40, 40, WHITE, "ball_o", "Simple", 3)]),
            node("Label", [26, 0], [label("Free spin!", 22, WHITE, 3, bold=True)]),
        ]),
        node("Timer", None, [sprite(196, 76, INK, "button", depth=2)], [
            node("Caption", [0, 14], [label("Next spin in", 18, CARD_SOFT, 3)]),
            node("Label", [0, -12], [label("00:00:00", 24, GOLD, 3, bold=True)]),
        ], active=False),
    ])


def badge(pos, path):
    return node("Badge", pos, [sprite(34, 34, RASPBERRY, "daub", "Simple", 5)],
                [node("Count", None, [label("0", 18, WHITE, 6, bold=True)])], active=False)


def additional_buttons(path, w, h, vip=False):
    """The sale, tasks, friends, gifts and quest buttons under path, each w x h; the VIP lobby's tasks icon
    offers the club to a player outside it."""
    def face(name, color, text, comps, children=None):
        return node(name, None, [sprite(w, h, color, "button", depth=2), {"type": "BoxCollider"},
                                 {"type": "UIButton"}] + comps,
                    [node("Label", None, [label(text, 20, WHITE, 4, bold=True)])] + (children or []))
    corner = [w // 2 - 9, h // 2 - 5]
    return {
        "Sale": node("Sale", None, [{"type": "AssetBundlesLoadersQueue"},
                                    {"type": "SaleButton", "assetBundlesLoadersQueue": path + "/Sale",
                                     "offerButtonAnchor": path + "/Sale/Icon", "depth": 5}], [node("Icon")]),
        "DailyTasks": face("DailyTasks", GOLD, "TASKS", [
            {"type": "VerdaneDailyTaskIconView", "button": path + "/DailyTasks",
             "taskCountLabel": path + "/DailyTasks/Count", "checkMark": path + "/DailyTasks/Done",
             "taskCountBackground": path + "/DailyTasks/Count/Background"},
            {"type": "VIPLobbyDailyTaskIconController" if vip else "DailyTaskIconController"}], [
            node("Count", corner, [label("0", 18, WHITE, 6, bold=True)],
                 [node("Background", None, [sprite(34, 34, RASPBERRY, "daub", "Simple", 5)])], active=False),
            node("Done", corner, [{"type": "UISprite", "atlas": "Atlases/Hud", "spriteName": "star", "width": 30,
                                   "height": 30, "depth": 5}], active=False),
        ]),
        "Friends": face("Friends", "#3a8f7c", "FRIENDS", [
            {"type": "FriendsButton", "friendsButton": path + "/Friends", "badge": path + "/Friends/Badge",
             "badgeLabel": path + "/Friends/Badge/Count", "view": path + "/Friends"}], [badge(corner, path)]),
        "Gifts": face("Gifts", PURPLE, "GIFTS", [
            {"type": "GiftsButton", "button": path + "/Gifts", "badge": path + "/Gifts/Badge",
             "badgeLabel": path + "/Gifts/Badge/Count", "timer": path + "/Gifts/Timer", "view": path + "/Gifts"}], [
            badge(corner, path),
            node("Timer", [0, -h // 2 + 7], [label("", 13, CARD, 4, bold=True)]),
        ]),
        # On, as its object is: switching itself off when the screen starts, it has its row laid out again.
        "Quest": face("Quest", INK, "QUEST", [{"type": "QuestButtonController", "button": path + "/Quest",
                                                "state": True}]),
    }


def exotic_place(path_name, pos):
    if EXOTIC_TEMPLATE:
        return {"template": EXOTIC_TEMPLATE, "name": path_name, "position": pos}
    return node(path_name, pos)


def slots_strip():
    """The slot rooms the lobby shows but does not list itself: fixed tiles in a dragged strip."""
    names = ["Lucky Reels", "Gem Rush", "Wild West", "Star Fruits", "Pirate Gold"]
    tiles = []
    for i, name in enumerate(names):
        tiles.append(node("Slot" + str(i), None, [
            sprite(124, 112, CARD, depth=2), {"type": "BoxCollider"}, {"type": "UIDragScrollView"},
        ], [
            node("Reels", [0, 14], [sprite(100, 56, PURPLE, depth=3)], [
                node("Label", None, [label("7 7 7", 24, GOLD, 4, bold=True)])]),
            node("Name", [0, -30], [label(name, 17, INK, 4, bold=True, w=112, h=22, overflow="ShrinkContent")]),
            node("Soon", [0, -48], [label("soon", 14, SOFT_INK, 4)]),
        ]))
    return node("Slots", [-470, 150], [
        {"type": "VerdaneLobbySlotScrollController", "lobbyScrollView": "Bottom/Slots/View"},
    ], [
        node("Back", None, [sprite(308, 176, INK, depth=1)]),
        node("Title", [0, 72], [label("SLOTS", 20, GOLD, 3, bold=True)]),
        node("View", [0, -12], [
            {"type": "UIPanel", "depth": 3, "clipping": "SoftClip", "baseClipRegion": [0, 0, 292, 124],
             "clipSoftness": [4, 4]},
            {"type": "UIScrollView", "movement": "Horizontal", "dragEffect": "MomentumAndSpring"},
        ], [node("Grid", [-68, 0], [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": 136,
                                     "cellHeight": 120}], tiles)]),
    ])


def tutorial_panel():
    """Above the room list, whose panels draw by sorting order, and above the top bar."""
    return {"type": "UIPanel", "depth": 20, "useSortingOrder": True, "sortingOrder": 20}


def bingo_slots_tutorial():
    """The slots' introduction: a bubble over the strip that comes and goes by itself."""
    return node("BingoSlotsTutorial", None, [
        tutorial_panel(),
        {"type": "Animator", "controller": "Screens/Animators/LobbyBingoSlotsTutorial"},
        {"type": "LobbyBingoSlotsTutorial", "animator": "BingoSlotsTutorial"},
    ], [
        # Between the rooms' cards and the strip's title, over the strip's side of the screen.
        node("Content", None, [], [
            node("Bubble", [-470, -90], [sprite(312, 58, CARD, depth=2)], [
                node("Text", None, [label("New! Slot rooms are coming.\nDrag the strip to see them.", 17, INK,
                                          3, bold=True, w=296, h=48, overflow="ShrinkContent", alignment="Center")]),
            ]),
        ], active=False),
    ])


def slots_upgrade_tutorial():
    """The notice after an update: a dimmed screen under the lifted slots strip, and two ways out."""
    return node("SlotsUpgradeTutorial", None, [
        tutorial_panel(),
        {"type": "Animator", "controller": "Screens/Animators/LobbySlotsUpgradeTutorial"},
        {"type": "LobbySlotsUpgradeTutorial", "_closeButton": "SlotsUpgradeTutorial/Content/Window/Close",
         "_mainButton": "SlotsUpgradeTutorial/Content/Window/Main", "animator": "SlotsUpgradeTutorial"},
    ], [
        node("Content", None, [], [
            node("Dim", None, [sprite(8, 8, [0, 0, 0, 0.7], "white", "Simple", 0, anchor={"target": ""}),
                               {"type": "BoxCollider"}]),
            node("Window", [110, 40], [sprite(560, 250, CARD, depth=1)], [
                node("Title", [0, 82], [label("Slot rooms are here!", 32, PURPLE, 3, bold=True)]),
                node("Text", [0, 22], [label("This update brings the slot rooms.\nFind them in the strip below.",
                                             21, INK, 3, w=500, h=64, overflow="ShrinkContent", alignment="Center")]),
                button("Main", [0, -70], 240, 64, RASPBERRY, "Let's see!", depth=3, size=24),
                node("Close", [252, 98], [sprite(48, 48, WHITE, "close", "Simple", 4), {"type": "BoxCollider"},
                                          {"type": "UIButton"}]),
            ]),
        ], active=False),
    ])


def column_buttons():
    path = "Buttons"
    b = additional_buttons(path, 150, 46)
    order = ["Sale", "DailyTasks", "Friends", "Gifts", "Quest"]
    return node("Buttons", [555, -130], [
        {"type": "ScalableLobbyAdditionalButtons", "saleButton": path + "/Sale", "dailyTaskIcon": path + "/DailyTasks",
         "friendsButton": path + "/Friends", "giftsButton": path + "/Gifts", "questButton": path + "/Quest",
         "items": [path + "/" + k for k in order], "itemHeight": 54, "itemStartPosition": 0, "itemsScale": 1},
    ], [b[k] for k in order])


def lobby():
    bottom_children = [
        slots_strip(),
        exotic_place("Exotic", EXOTIC_PLACE),
        spin_group("Bottom/SpinGroup", [170, 170]),
        button("VipButton", [380, 188], 170, 64, PURPLE, "VIP LOBBY"),
        button("FreeCoins", [380, 112], 170, 56, "#3a8f7c", "FREE COINS"),
    ]
    controller = {"type": "VerdaneLobbyController", "lobbyScroll": "Rooms/Scroll", "vipButton": "Bottom/VipButton",
                  "freeCoins": "Bottom/FreeCoins", "spinGroupUIController": "Bottom/SpinGroup",
                  "spinButton": "Bottom/SpinGroup/Spin", "additionalButtons": "Buttons", "slotsScroll": "Bottom/Slots",
                  "lobbyBingoSlotsTutorial": "BingoSlotsTutorial", "lobbySlotsUpgradeTutorial": "SlotsUpgradeTutorial"}
    if EXOTIC_TEMPLATE:
        controller["exoticBingoButton"] = "Bottom/Exotic"
    return root("VerdaneLobby", [{"type": "UIRoot", "manualHeight": 720}, {"type": "UIPanel", "depth": 0}, controller], [
        background(BG),
        {"template": "Hud/Hud", "position": [0, 318]},
        rooms("VerdaneLobbyScrollController", {
            "applicationPortal": "Lobby/Verdane/ApplicationPortal", "vipPortal": "Lobby/Verdane/VIPLobbyPortal",
            "centerOnChild": "Rooms/Scroll/Grid", "leftScrollButton": "Rooms/LeftArrow",
            "rightScrollButton": "Rooms/RightArrow", "emptyPortal": "Lobby/Verdane/PageMarker",
            "borderAspectRatio": [2, 1]}, arrows=True),
        # The bottom row keeps to the screen's lower edge (its children sit above it), a little lower
        # while there is no quest button.
        node("Bottom", [0, -360], [
            {"type": "UIAnchor", "side": "Bottom"},
            {"type": "BottomUIAnchor", "anchor": "Bottom", "questButton": "Buttons/Quest",
             "questDisabledOffset": [0, -0.01]},
        ], bottom_children),
        column_buttons(),
        bingo_slots_tutorial(),
        slots_upgrade_tutorial(),
    ])


def vip_lobby():
    path = "Bottom/Bar/Grid"
    b = additional_buttons(path, 150, 50, vip=True)
    sale_parent = node("SaleParent", None, [{"type": "UIWidget", "width": 150, "height": 50, "depth": 2}],
                       [dict(b["Sale"])], active=False)
    # The sale button sits inside its parent, so its paths go one step deeper.
    sale_parent["children"][0] = json.loads(json.dumps(b["Sale"]).replace(path + "/Sale", path + "/SaleParent/Sale"))
    bar = node("Bar", [0, 52], [
        {"type": "VerdaneVIPBottomButtons", "saleButton": path + "/SaleParent/Sale",
         "dailyTaskIcon": path + "/DailyTasks", "friendsButton": path + "/Friends", "giftsButton": path + "/Gifts",
         "questButton": path + "/Quest", "grid": path, "background": "Bottom/Bar/Background",
         "additionalBackgroundWidth": 60, "saleButtonParent": path + "/SaleParent"},
    ], [
        node("Background", None, [sprite(660, 66, CARD, depth=1)]),
        node("Grid", None, [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": 164, "cellHeight": 56,
                             "pivot": "Center"}],
             [sale_parent, b["DailyTasks"], b["Friends"], b["Gifts"], b["Quest"]]),
    ])
    controller = {"type": "VIPLobbyController", "lobbyScroll": "Rooms/Scroll", "backToLobbyButton": "Bottom/BackButton",
                  "offerButton": "Bottom/OfferButton", "spinGroupUIController": "Bottom/SpinGroup",
                  "spinButton": "Bottom/SpinGroup/Spin", "exoticBingoGroup": "Bottom/ExoticGroup",
                  "additionalButtons": "Bottom/Bar"}
    if EXOTIC_TEMPLATE:
        controller["exoticBingoButton"] = "Bottom/ExoticGroup/Exotic"
    return root("VerdaneLobbyVIP", [{"type": "UIRoot", "manualHeight": 720}, {"type": "UIPanel", "depth": 0},
                                    controller], [
        background(BG_VIP),
        {"template": "Hud/Hud", "position": [0, 318]},
        rooms("VerdaneBingoVipLobbyScrollController", {}, arrows=False),
        node("Bottom", [0, -360], [
            {"type": "UIAnchor", "side": "Bottom"},
            {"type": "BottomUIAnchor", "anchor": "Bottom", "questButton": path + "/Quest",
             "questDisabledOffset": [0, -0.01]},
        ], [
            node("ExoticGroup", [-330, 180], [], [exotic_place("Exotic", [0, 0])]),
            spin_group("Bottom/SpinGroup", [60, 180]),
            button("OfferButton", [350, 216], 268, 60, GOLD, "JOIN THE VIP CLUB", text_color=INK, size=20),
            button("BackButton", [350, 146], 268, 60, PURPLE, "CLASSIC LOBBY"),
            bar,
        ]),
    ])


# ----- the tutorials' animation -----

def clip(path, length, curves):
    write("Screens/Animations/" + path, {"length": length, "curves": curves})
    return "Screens/Animations/" + path


def alpha(path, keys):
    return {"path": path, "property": "UIPanel.alpha", "keys": keys}


def active(path, keys):
    return {"path": path, "property": "active", "keys": keys}


def animators():
    # The introduction: it fades in, stays a while and fades out, then reports its end.
    idle = clip("LobbyBingoSlotsIdle", 0, [active("Content", [[0, 0]])])
    show_length = 4.0
    show = clip("LobbyBingoSlotsShow", show_length, [
        active("Content", [[0, 1]]),
        alpha("", [[0, 0], [0.3, 1], [show_length - 0.4, 1], [show_length, 0]]),
        {"path": "Content/Bubble", "property": "localScale.x", "keys": [[0, 1], [0.5, 1.04], [1, 1], [1.5, 1.04], [2, 1]]},
        {"path": "Content/Bubble", "property": "localScale.y", "keys": [[0, 1], [0.5, 1.04], [1, 1], [1.5, 1.04], [2, 1]]},
    ])
    write("Screens/Animators/LobbyBingoSlotsTutorial", {
        "parameters": [{"name": "Show", "type": "Trigger"}],
        "layers": [{
            "default": "Idle",
            "states": [
                {"name": "Idle", "length": 0, "clip": idle},
                {"name": "Show", "length": show_length, "clip": show,
                 "events": [{"time": show_length, "function": "Animation_Finish"}]},
            ],
            "transitions": [
                {"from": "Idle", "to": "Show", "conditions": [{"parameter": "Show", "mode": "If"}]},
                {"from": "Show", "to": "Idle", "exitTime": 1},
            ],
        }],
    })
    # The upgrade notice: a popup's appear and disappear on the bool "show".
    hidden = clip("LobbySlotsUpgradeHidden", 0, [active("Content", [[0, 0]]), alpha("", [[0, 0]])])
    appear = clip("LobbySlotsUpgradeAppear", 0.25, [
        active("Content", [[0, 1]]), alpha("", [[0, 0], [0.15, 1]]),
        {"path": "Content/Window", "property": "localScale.x", "keys": [[0, 0.8], [0.18, 1.04], [0.25, 1]]},
        {"path": "Content/Window", "property": "localScale.y", "keys": [[0, 0.8], [0.18, 1.04], [0.25, 1]]},
    ])
    disappear = clip("LobbySlotsUpgradeDisappear", 0.2, [active("Content", [[0, 1]]), alpha("", [[0, 1], [0.2, 0]])])
    write("Screens/Animators/LobbySlotsUpgradeTutorial", {
        "parameters": [{"name": "show", "type": "Bool"}],
        "layers": [{
            "default": "Hidden",
            "states": [
                {"name": "Hidden", "length": 0, "clip": hidden},
                {"name": "Appear", "length": 0.25, "clip": appear},
                {"name": "Disappear", "length": 0.2, "clip": disappear,
                 "events": [{"time": 0.2, "function": "OnDisappearAnimationFinished"}]},
            ],
            "transitions": [
                {"from": "Hidden", "to": "Appear", "conditions": [{"parameter": "show", "mode": "If"}]},
                {"from": "Appear", "to": "Disappear", "conditions": [{"parameter": "show", "mode": "IfNot"}]},
                {"from": "Disappear", "to": "Hidden", "exitTime": 1},
            ],
        }],
    })


def main():
    write("Lobby/Verdane/Portal", room_portal())
    write("Lobby/Verdane/PortalTooltip", portal_tooltip())
    write("Lobby/Verdane/PageMarker", page_marker())
    write("Lobby/Verdane/ComingSoonPortal", coming_soon_portal())
    write("Lobby/Verdane/VIPLobbyPortal", vip_lobby_portal())
    write("Lobby/Verdane/ApplicationPortal", application_portal())
    animators()
    write("Screens/VerdaneLobby", lobby())
    write("Screens/VerdaneLobbyVIP", vip_lobby())


if __name__ == "__main__":
    main()
