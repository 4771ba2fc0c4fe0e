#!/usr/bin/env python3
"""Makes the templates of the menu, profile and support popups in resources/Popups/, in the classic
skin and in the second skin (Popups/Verdane/). Run it again after changing a layout; the output is
kept in the repository.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
ATLAS = "Atlases/UI"
FLAGS = "Atlases/Flags"

SKINS = {
    "classic": {"folder": "Popups", "window": "#3d4f8f", "header": "#ff7a3d", "text": "#ffffff",
                "button": "#2fbf71", "alt": "#e2495b", "soft": "#2c3a6b", "accent": "#ffb627", "row": "#4a5ea3"},
    "verdane": {"folder": "Popups/Verdane", "window": "#fdf6e3", "header": "#8e44ad", "text": "#1b2340",
                "button": "#8e44ad", "alt": "#9aa0b8", "soft": "#efe4c8", "accent": "#d6336c", "row": "#f4ead0"},
}


def node(name, pos=None, comps=None, children=None, active=True):
    n = {"name": name, "layer": "UI"}
    if pos:
        n["position"] = pos
    if not active:
        n["active"] = False
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def sprite(w, h, color, name="panel", kind="Sliced", depth=1, atlas=ATLAS, **extra):
    c = {"type": "UISprite", "atlas": atlas, "spriteName": name, "width": w, "height": h, "color": color,
         "depth": depth}
    if kind != "Simple":
        c["spriteType"] = kind
    c.update(extra)
    return c


def label(text, size, color, depth=3, bold=False, w=None, h=None, overflow="ResizeFreely", **extra):
    c = {"type": "UILabel", "text": text, "fontSize": size, "overflow": overflow, "color": color, "depth": depth}
    if bold:
        c["bold"] = True
    if w:
        c["width"] = w
    if h:
        c["height"] = h
    c.update(extra)
    return c


def text_node(name, pos, text, size, color, depth=3, **extra):
    return node(name, pos, [label(text, size, color, depth, **extra)])


def button(name, pos, w, h, color, text=None, size=26, text_color="#ffffff", depth=2, active=True, extra=None):
    children = [text_node("Label", None, text, size, text_color, depth + 1, bold=True)] if text is not None else None
    comps = [sprite(w, h, color, "button", depth=depth), {"type": "BoxCollider"}, {"type": "UIButton"}]
    if extra:
        comps += extra
    return node(name, pos, comps, children, active)


def close_button(pos, depth=4):
    return node("Close", pos, [sprite(56, 56, "#ffffff", "close", "Simple", depth), {"type": "BoxCollider"},
                               {"type": "UIButton"}])


def popup(name, controller, view, width, height, skin, title, children, controller_values=None):
    s = SKINS[skin]
    window_children = [
        node("Header", [0, height // 2 - 6], [sprite(width - 80, 66, s["header"], "button", depth=2)],
             [text_node("Title", None, title, 34, "#ffffff", 3, bold=True)]),
        close_button([width // 2 - 24, height // 2 - 20]),
    ] + children
    ctrl = {"type": controller}
    if controller_values:
        ctrl.update(controller_values)
    view = dict(view)
    view.setdefault("closeButton", "Window/Close")
    return {
        "name": name, "layer": "UI",
        "components": [{"type": "UIPanel", "depth": 1},
                       {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
                       ctrl, view],
        "children": [
            node("Dim", None, [sprite(8, 8, [0, 0, 0, 0.6], "white", "Simple", 0, anchor={"target": ""}),
                               {"type": "BoxCollider"}]),
            node("Window", None, [sprite(width, height, s["window"], "panel", depth=1)], window_children),
        ],
    }


def avatar_view(kind, name, pos, size, depth, path, extra=None):
    """An avatar with its frame and loading state: the default figure stands in until the picture comes
    (a picture that never loads, offline, leaves the figure, not a mark over its face). path: the view's
    own path from the template root."""
    values = {"type": kind, "avatarTexture": path + "/Avatar", "frameTexture": path + "/Frame",
              "loadingObject": path + "/Loading"}
    if extra:
        values.update(extra)
    return node(name, pos, [values], [
        node("Loading", None, [sprite(size, size, "#ffffff", "avatar_default", "Simple", depth)]),
        node("Avatar", None, [{"type": "UITexture", "width": size, "height": size, "depth": depth + 1}]),
        node("Frame", None, [{"type": "UITexture", "width": size + 16, "height": size + 16, "depth": depth + 2}]),
        node("Ring", None, [sprite(size + 14, size + 14, "#ffffff", "frame_ring", "Simple", depth + 3)]),
    ])


def bar(name, pos, w, color, back, path, depth=3, value=0.5):
    return node(name, pos, [{"type": "UIProgressBar", "foregroundWidget": path + "/Fill",
                             "backgroundWidget": path + "/Back", "value": value}], [
        node("Back", None, [sprite(w, 22, back, "button", depth=depth)]),
        # Pivot at its left end, which sits on the back's left end.
        # Filled: cut at the value, a short fill keeps the rounded end of its bar.
        node("Fill", [-(w // 2), 0], [sprite(w, 22, color, "button", "Filled", depth=depth + 1, pivot="Left",
                                             fillDirection="Horizontal")]),
    ])


def write(skin, name, template):
    path = os.path.join(ROOT, SKINS[skin]["folder"], name + ".json")
    with open(path, "w") as f:
        json.dump(template, f, indent=1)
        f.write("\n")


# ----- game speed -----

def game_speed(skin):
    s = SKINS[skin]
    marks = []
    for i in range(5):
        x = -200 + i * 100
        marks.append(button("Speed%d" % (i + 1), [x, 10], 84, 84, s["soft"], None, depth=2,
                            extra=None))
        marks[-1]["children"] = [node("Mark", None, [sprite(56, 56, "#ffffff", "bolt", "Simple", 4)]),
                                 text_node("Number", [0, -58], str(i + 1), 22, s["text"], 4, bold=True)]
    view = {"type": "GameSpeedPopupView", "buttonMinus": "Window/Minus", "buttonPlus": "Window/Plus",
            "buttonOk": "Window/Ok", "titleButton": "Window/Header",
            "foreground": ["Window/Speed%d/Mark" % i for i in range(1, 6)]}
    for i in range(1, 6):
        view["speedButton%d" % i] = "Window/Speed%d" % i
    children = [text_node("Caption", [0, 120], "How fast are the balls called?", 26, s["text"], 3)]
    children += marks
    children += [button("Minus", [-310, 10], 64, 64, s["alt"], "-", 40),
                 button("Plus", [310, 10], 64, 64, s["button"], "+", 40),
                 button("Ok", [0, -140], 240, 72, s["button"], "Ok", 30)]
    template = popup("GameSpeed", "GameSpeedPopupController", view, 760, 420, skin, "Game Speed", children)
    # the header doubles as the title button
    template["children"][1]["children"][0]["components"] += [{"type": "BoxCollider"}, {"type": "UIButton"}]
    # The developer panel's button sequence.
    template["components"].append({"type": "CheatCode", "gameSpeedPopupView": ""})
    write(skin, "GameSpeed", template)


# ----- country list -----

def country_item(skin, width):
    s = SKINS[skin]
    return {
        "name": "CountryItem", "layer": "UI",
        "components": [sprite(width, 100, s["row"], "button", depth=5), {"type": "BoxCollider"},
                       {"type": "UIToggle", "group": 31, "activeSprite": "Check"},
                       {"type": "UIDragScrollView"},
                       {"type": "CountryToogleItem", "countryFlag": "Flag", "countryName": "Name", "toogle": ""}],
        "children": [
            node("Flag", [-width // 2 + 60, 0], [sprite(72, 48, "#ffffff", "00", "Simple", 6, atlas=FLAGS)]),
            node("Name", [-width // 2 + 110, 0], [label("Country", 28, s["text"], 6, pivot="Left")]),
            node("Check", [width // 2 - 50, 0], [sprite(48, 48, "#ffffff", "toggle_on", "Simple", 6)]),
        ],
    }


def select_country(skin):
    s = SKINS[skin]
    verdane = skin == "verdane"
    item_w = 980 if verdane else 620
    item_path = "Popups/Items/CountryItem" + ("Verdane" if verdane else "")
    with open(os.path.join(ROOT, item_path + ".json"), "w") as f:
        json.dump(country_item(skin, item_w), f, indent=1)
        f.write("\n")
    width = 1100 if verdane else 720
    view = {"type": "SelectCountryVerdanePopupView" if verdane else "SelectCountryPopupView",
            "okBtn": "Window/Ok", "countryTemplate": item_path, "scrollBar": "Window/ScrollBar",
            "scrollView": "Window/List", "table": "Window/List/Table"}
    # two columns are drawn at half size so both fit the window
    table_pos = [-245, 150] if verdane else [0, 190]
    table_scale = [0.5, 0.5, 1] if verdane else None
    table = node("Table", table_pos, [{"type": "UIWidget", "width": 2, "height": 2}])
    if table_scale:
        table["scale"] = table_scale
    children = [
        node("List", [0, 20], [{"type": "UIPanel", "depth": 2, "clipping": "SoftClip",
                                "baseClipRegion": [0, 0, width - 80, 420], "clipSoftness": [4, 4]},
                               {"type": "UIScrollView", "movement": "Vertical", "dragEffect": "MomentumAndSpring"}],
             [table]),
        node("ScrollBar", [width // 2 - 30, 20], [{"type": "UIScrollBar", "foregroundWidget": "Window/ScrollBar/Thumb",
                                                   "backgroundWidget": "Window/ScrollBar/Back",
                                                   "fillDirection": "TopToBottom"}], [
            node("Back", None, [sprite(14, 420, s["soft"], "button", depth=3)]),
            node("Thumb", None, [sprite(14, 100, s["accent"], "button", depth=4)]),
        ]),
        button("Ok", [0, -240], 240, 72, s["button"], "Ok", 30),
    ]
    write(skin, "ProfileSettingsFlag", popup("ProfileSettingsFlag", "SelectCountryPopupController", view, width,
                                             600, skin, "Choose your Country", children))


# ----- avatar list -----

def avatar_item(skin):
    s = SKINS[skin]
    return {
        "name": "AvatarItem", "layer": "UI",
        "components": [sprite(120, 120, s["row"], "panel", depth=5), {"type": "BoxCollider"},
                       {"type": "UIToggle", "group": 32, "activeSprite": "Selected"},
                       {"type": "UIDragScrollView"},
                       {"type": "AvatarToogleItem", "loadingObject": "Loading", "avatarTexture": "Picture",
                        "toogle": "", "frame": "Selected"}],
        "children": [
            node("Loading", None, [sprite(96, 96, "#ffffff", "avatar_default", "Simple", 6)]),
            node("Picture", None, [{"type": "UITexture", "width": 100, "height": 100, "depth": 7}]),
            node("Selected", None, [sprite(132, 132, s["accent"], "frame_ring", "Simple", 8)]),
        ],
    }


def avatar_select(skin):
    s = SKINS[skin]
    item_path = "Popups/Items/AvatarItem" + ("Verdane" if skin == "verdane" else "")
    with open(os.path.join(ROOT, item_path + ".json"), "w") as f:
        json.dump(avatar_item(skin), f, indent=1)
        f.write("\n")
    view = {"type": "ProfileSettingsAvatarPopupView", "grid": "Window/List/Grid", "itemTemplate": item_path,
            "okBtn": "Window/Ok", "scrollBar": "Window/ScrollBar", "scrollView": "Window/List"}
    children = [
        node("List", [0, 20], [{"type": "UIPanel", "depth": 2, "clipping": "SoftClip",
                                "baseClipRegion": [0, 0, 700, 420], "clipSoftness": [4, 4]},
                               {"type": "UIScrollView", "movement": "Vertical", "dragEffect": "MomentumAndSpring"}],
             [node("Grid", [-280, 140], [{"type": "UIGrid", "cellWidth": 140, "cellHeight": 140, "maxPerLine": 5}])]),
        node("ScrollBar", [370, 20], [{"type": "UIScrollBar", "foregroundWidget": "Window/ScrollBar/Thumb",
                                       "backgroundWidget": "Window/ScrollBar/Back", "fillDirection": "TopToBottom"}], [
            node("Back", None, [sprite(14, 420, s["soft"], "button", depth=3)]),
            node("Thumb", None, [sprite(14, 100, s["accent"], "button", depth=4)]),
        ]),
        button("Ok", [0, -240], 240, 72, s["button"], "Ok", 30),
    ]
    write(skin, "ProfileSettingsAvatar", popup("ProfileSettingsAvatar", "ProfileSettingsAvatarPopupController", view,
                                               800, 600, skin, "Choose your Avatar", children))


# ----- profile -----

def stat(name, pos, caption, value_ref, s):
    return node(name, pos, [sprite(200, 96, s["soft"], "panel", depth=2)], [
        text_node("Value", [0, 14], "0", 34, s["accent"], 3, bold=True),
        text_node("Caption", [0, -26], caption, 18, s["text"], 3),
    ])


def profile(skin):
    s = SKINS[skin]
    view = {"type": "ProfilePopupView", "userNameInput": "Window/Name",
            "userNameChangeButton": "Window/Name/Edit", "facebookConnectButton": "Window/Facebook",
            "avatarButton": "Window/AvatarButton", "playerView": "Window/AvatarButton/Player",
            "cardsPlayedLabel": "Window/Stats/Cards/Value", "collectionsCompletedLabel": "Window/Stats/Collections/Value",
            "completedRoomsLabel": "Window/Stats/Rooms/Value", "totalBingosLabel": "Window/Stats/Bingos/Value",
            "flagButton": "Window/FlagButton", "flagSprite": "Window/FlagButton/Flag",
            "justMeToogle": "Window/Privacy/JustMe", "publicToogle": "Window/Privacy/Public",
            "levelLabel": "Window/Levels/Classic/Level", "levelProgressBar": "Window/Levels/Classic/Bar",
            "levelLabelVIP": "Window/Levels/VIP/Level", "levelProgressBarVIP": "Window/Levels/VIP/Bar",
            "vipLevelGroup": "Window/Levels/VIP", "memberSinceDaysLabel": "Window/Member/Days",
            "daysLabel": "Window/Member/DaysWord", "memberSinceLabel": "Window/Member/Since",
            "userId": "Window/UserId"}

    def privacy_toggle(name, pos, text):
        return node(name, pos, [sprite(180, 56, s["soft"], "button", depth=2), {"type": "BoxCollider"},
                                {"type": "UIToggle", "group": 33, "activeSprite": "Window/Privacy/" + name + "/On"}], [
            node("On", None, [sprite(180, 56, s["button"], "button", depth=3)]),
            text_node("Label", None, text, 22, "#ffffff" if skin == "classic" else s["text"], 4, bold=True),
        ])

    children = [
        node("AvatarButton", [-300, 130], [{"type": "UIWidget", "width": 150, "height": 150},
                                           {"type": "BoxCollider"}, {"type": "UIButton"}],
             [avatar_view("PlayerView", "Player", None, 130, 3, "Window/AvatarButton/Player")]),
        node("Name", [40, 185], [sprite(430, 66, s["soft"], "button", depth=2), {"type": "BoxCollider"},
                                 {"type": "UIInput", "label": "Window/Name/Text", "characterLimit": 24}], [
            text_node("Text", None, "Guest", 30, s["text"], 4, bold=True),
            button("Edit", [245, 0], 56, 56, s["header"], "Edit", 16),
        ]),
        node("FlagButton", [-90, 110], [{"type": "UIWidget", "width": 90, "height": 60},
                                        {"type": "BoxCollider"}, {"type": "UIButton"}],
             [node("Flag", None, [sprite(84, 56, "#ffffff", "00", "Simple", 4, atlas=FLAGS)])]),
        text_node("UserId", [120, 110], "", 18, s["text"], 3),
        node("Member", [200, 60], None, [
            text_node("Caption", [-80, 0], "Member since", 18, s["text"], 3),
            text_node("Since", [40, 0], "01.01.24", 18, s["accent"], 3, bold=True),
            text_node("Days", [110, 0], "0", 18, s["accent"], 3, bold=True),
            text_node("DaysWord", [150, 0], "Days", 18, s["text"], 3),
        ]),
        node("Levels", [0, 10], None, [
            node("Classic", [-170, 0], None, [text_node("Caption", [-150, 0], "Level", 20, s["text"], 3),
                                              text_node("Level", [-100, 0], "1", 24, s["accent"], 3, bold=True),
                                              bar("Bar", [30, 0], 180, s["button"], s["soft"], "Window/Levels/Classic/Bar")]),
            node("VIP", [170, 0], None, [text_node("Caption", [-150, 0], "VIP", 20, s["text"], 3),
                                         text_node("Level", [-100, 0], "1", 24, s["accent"], 3, bold=True),
                                         bar("Bar", [30, 0], 180, s["header"], s["soft"], "Window/Levels/VIP/Bar")]),
        ]),
        node("Stats", [0, -95], None, [
            stat("Bingos", [-330, 0], "Total bingos", None, s),
            stat("Cards", [-110, 0], "Cards played", None, s),
            stat("Rooms", [110, 0], "Rooms opened", None, s),
            stat("Collections", [330, 0], "Collections", None, s),
        ]),
        node("Privacy", [-110, -200], None, [privacy_toggle("Public", [-95, 0], "Public"),
                                             privacy_toggle("JustMe", [95, 0], "Just me")]),
        button("Facebook", [260, -200], 240, 60, "#3b5998", "Connect Facebook", 20),
    ]
    # The identity page sits a little lower, under the tab strip.
    for child in children:
        child["position"] = [child["position"][0], child["position"][1] - 20]
    tabs, pages = profile_tabs(skin, [c["name"] for c in children])
    template = popup("Profile", "ProfilePopupController", view, 1000, 600, skin, "Profile",
                     children + [tabs] + pages)
    write(skin, "Profile", template)


# ----- profile tabs: collections, patterns, daubers, frames -----

PROFILE_TABS = [("Profile", "Profile"), ("Collections", "Collections"), ("Patterns", "Patterns"),
                ("Daubers", "Daubers"), ("Frames", "Frames")]
# The pages' visible area in the window.
PAGE_W, PAGE_H, PAGE_Y = 940, 470, -55


def write_item(skin, name, template):
    path = "Popups/Items/" + name + ("Verdane" if skin == "verdane" else "")
    with open(os.path.join(ROOT, path + ".json"), "w") as f:
        json.dump(template, f, indent=1)
        f.write("\n")
    return path


def item_root(name, kind, w, h, extra=None):
    comps = [{"type": "UIWidget", "width": w, "height": h}, {"type": kind}]
    return {"name": name, "layer": "UI", "components": comps + (extra or [])}


def drag_button(name, pos, w, h, color, text, size, depth, text_color="#ffffff"):
    return button(name, pos, w, h, color, text, size, text_color, depth, extra=[{"type": "UIDragScrollView"}])


def scroll_page(path, content, extra_children=None):
    """A clipped vertical scroll area of the page with its content and the band's anchors (half an item
    beyond the clip, so items sliding in already have their views)."""
    return [
        # The panel rests at zero (a scroll reset puts it there); the clip region carries the place.
        node("Scroll", None, [{"type": "UIPanel", "depth": 3, "clipping": "SoftClip",
                               "baseClipRegion": [0, PAGE_Y, PAGE_W, PAGE_H], "clipSoftness": [4, 4]},
                                     {"type": "UIScrollView", "movement": "Vertical",
                                      "dragEffect": "MomentumAndSpring"}], content),
        node("Drag", [0, PAGE_Y], [{"type": "UIWidget", "width": PAGE_W, "height": PAGE_H, "depth": 1},
                                   {"type": "BoxCollider"},
                                   {"type": "UIDragScrollView", "scrollView": path + "/Scroll"}]),
        node("MaxY", [0, PAGE_Y + PAGE_H // 2 + 130]),
        node("MinY", [0, PAGE_Y - PAGE_H // 2 - 130]),
    ] + (extra_children or [])


def group_header(path, title, s, collapsed):
    return node("Header", None, [sprite(PAGE_W - 40, 56, s["header"], "button", depth=4), {"type": "BoxCollider"},
                                 {"type": "UIToggle", "startsActive": collapsed},
                                 {"type": "UIToggledObjects", "deactivate": [path + "/Items"],
                                  "activate": [path + "/Header/Closed"]},
                                 {"type": "UIDragScrollView"}], [
        text_node("Title", [-(PAGE_W - 40) // 2 + 24, 0], title, 26, "#ffffff", 5, bold=True, pivot="Left"),
        text_node("Progress", [(PAGE_W - 40) // 2 - 90, 0], "0/0", 26, "#ffffff", 5, bold=True),
        text_node("Open", [(PAGE_W - 40) // 2 - 30, 0], "-", 30, "#ffffff", 5, bold=True),
        node("Closed", [(PAGE_W - 40) // 2 - 30, 0], [label("+", 30, s["header"], 6, bold=True)],
             [node("Back", None, [sprite(30, 30, "#ffffff", "button", "Simple", 5)])]),
    ])


def collection_item_view(skin):
    s = SKINS[skin]
    return {"name": "CollectionItemView", "layer": "UI",
            "components": [{"type": "CollectionItemView", "unlockedState": "Unlocked", "lockedState": "Locked",
                            "progressLabel": "Unlocked/Progress", "progressBar": "Unlocked/Bar",
                            "imageParent": "Image", "loading": "Loading", "button": "Button",
                            "portalScale": 0.8}],
            "children": [
                node("Back", None, [sprite(196, 206, s["soft"], "panel", depth=5)]),
                node("Image", [0, 18]),
                node("Loading", [0, 18], [sprite(48, 48, s["accent"], "loading", "Simple", 7)]),
                node("Unlocked", [0, -78], None, [
                    bar("Bar", [0, 0], 160, s["button"], s["row"], "Unlocked/Bar", depth=8, value=0),
                    text_node("Progress", [0, 0], "0/12", 20, "#ffffff" if skin == "classic" else s["text"], 10,
                              bold=True),
                ]),
                node("Locked", [0, -78], None, [
                    node("Lock", [-52, 0], [sprite(30, 30, "#ffffff", "key", "Simple", 9)]),
                    text_node("Label", [14, 0], "Locked", 22, s["text"], 9, bold=True),
                ], active=False),
                node("Button", None, [{"type": "UIWidget", "width": 196, "height": 206, "depth": 11},
                                      {"type": "BoxCollider"}, {"type": "UIButton"}, {"type": "UIDragScrollView"}]),
            ]}


def pattern_item_view(skin):
    s = SKINS[skin]
    # Drawn in the group's scale (0.4): the numbers are the full-size layout of 455 x 640 per pattern.
    return {"name": "PatternItemView", "layer": "UI",
            "components": [{"type": "PatternItemView", "unlockedState": "Unlocked", "lockedState": "Locked",
                            "completedState": "Completed", "titleLabel": "Title", "patternView": "Pattern",
                            "button": "Button"}],
            "children": [
                node("Back", None, [sprite(430, 600, s["soft"], "panel", depth=5)]),
                text_node("Title", [0, 240], "Pattern", 52, s["text"], 8, bold=True),
                node("Pattern", [-164, 160], [{"type": "PatternView", "grid": "Pattern/Dots", "xSize": 82,
                                               "ySize": 82, "dotPrefab": "Popups/Items/ProfilePatternDot" + ("Verdane" if skin == "verdane" else ""),
                                               "progressLabel": "Unlocked/Progress",
                                               "completedCheckmark": "Completed"}],
                     [node("Dots")]),
                node("Grid", [0, -10], [sprite(410, 410, s["row"], "panel", depth=6)]),
                node("Unlocked", [0, -250], None, [text_node("Progress", None, "0/0", 48, s["accent"], 9, bold=True)]),
                node("Completed", [0, -250], None, [text_node("Label", None, "Completed!", 48, s["button"], 9,
                                                              bold=True)], active=False),
                node("Locked", [0, -250], None, [text_node("Label", None, "Locked", 48, s["alt"], 9, bold=True)],
                     active=False),
                node("Button", None, [{"type": "UIWidget", "width": 430, "height": 600, "depth": 11},
                                      {"type": "BoxCollider"}, {"type": "UIButton"}, {"type": "UIDragScrollView"}]),
            ]}


def price_group(s, depth):
    return [
        node("Coins", [-46, 0], [sprite(30, 30, "#ffffff", "coin", "Simple", depth + 2)]),
        node("Bingo", [-46, 0], [sprite(30, 30, "#ffffff", "chip", "Simple", depth + 2)]),
        text_node("Price", [10, 0], "0", 22, "#ffffff", depth + 2, bold=True),
    ]


def choice_view(skin, kind, picture, extra_children, extra_fields):
    """The shared shape of a dauber's and a frame's view: picture, then one of four state groups."""
    s = SKINS[skin]
    fields = {"type": kind, "activeState": "Active", "tryThisState": "TryThis", "lockedState": "Locked",
              "buyState": "Buy", "lockedLabel": "Locked/Label", "coinsSprite": "Buy/Button/Coins",
              "bingoSprite": "Buy/Button/Bingo", "virtualMoneyLabel": "Buy/Button/Price",
              "tryThisButton": "TryThis/Button", "buyButton": "Buy/Button"}
    fields.update(extra_fields)
    buy = drag_button("Button", None, 150, 44, s["button"], None, 20, 8)
    buy["children"] = price_group(s, 8)
    return {"name": kind, "layer": "UI", "components": [fields], "children": [
        node("Back", None, [sprite(176, 190, s["soft"], "panel", depth=5)]),
        picture,
    ] + extra_children + [
        node("Active", [0, -66], None, [text_node("Label", None, "Selected", 22, s["accent"], 8, bold=True)]),
        node("TryThis", [0, -66], None, [drag_button("Button", None, 150, 44, s["header"], "Try this", 20, 8)]),
        node("Locked", [0, -66], None, [node("Lock", [-56, 0], [sprite(26, 26, "#ffffff", "key", "Simple", 8)]),
                                        text_node("Label", [10, 0], "Level 1", 20, s["text"], 8, bold=True)]),
        node("Buy", [0, -66], None, [buy]),
        node("Drag", None, [{"type": "UIWidget", "width": 190, "height": 190, "depth": 4}, {"type": "BoxCollider"},
                            {"type": "UIDragScrollView"}]),
    ]}


def dauber_item_view(skin):
    s = SKINS[skin]
    picture = node("Sprite", [0, 22], [sprite(96, 96, "#ffffff", "daub-1-1", "Simple", 7, atlas="Atlases/Daubers")])
    return choice_view(skin, "DauberItemView", picture,
                       [text_node("Standard", [0, 22], "Standard", 22, s["text"], 8, bold=True)],
                       {"sprite": "Sprite", "standardLabel": "Standard"})


def frame_item_view(skin):
    s = SKINS[skin]
    picture = node("Texture", [0, 22], [{"type": "UITexture", "width": 110, "height": 110, "depth": 7}])
    extra = [node("Loading", [0, 22], [sprite(44, 44, s["accent"], "loading", "Simple", 8)]),
             text_node("None", [0, 22], "No frame", 24, s["text"], 8, bold=True)]
    view = choice_view(skin, "FrameItemView", picture, extra,
                       {"loading": "Loading", "texture": "Texture", "noneLabel": "None",
                        "realMoneyLabel": "Buy/Button/RealPrice"})
    buy = view["children"][-2]["children"][0]
    buy["children"].append(text_node("RealPrice", [0, 0], "$ 0", 22, "#ffffff", 10, bold=True))
    return view


def profile_tabs(skin, profile_children):
    s = SKINS[skin]
    verdane = skin == "verdane"
    suffix = "Verdane" if verdane else ""
    w = "Window/Pages/"
    items = {
        "collection_view": write_item(skin, "CollectionItemView", collection_item_view(skin)),
        "collection": write_item(skin, "CollectionItem", item_root("CollectionItem", "CollectionItem", 196, 206,
                                                                     [{"type": "UIDragScrollView"}])),
        "pattern_view": write_item(skin, "PatternItemView", pattern_item_view(skin)),
        "pattern": write_item(skin, "PatternItem", item_root("PatternItem", "PatternItem", 430, 600)),
        "dauber_view": write_item(skin, "DauberItemView", dauber_item_view(skin)),
        "dauber": write_item(skin, "DauberItem", item_root("DauberItem", "DauberItem", 190, 190,
                                                             [{"type": "UIDragScrollView"}])),
        "frame_view": write_item(skin, "FrameItemView", frame_item_view(skin)),
        "frame": write_item(skin, "FrameItem", item_root("FrameItem", "FrameItem", 190, 190,
                                                           [{"type": "UIDragScrollView"}])),
    }
    write_item(skin, "ProfilePatternDot", {"name": "ProfilePatternDot", "layer": "UI", "components": [
        sprite(64, 64, s["accent"], "ball_o" if not verdane else "button", "Simple", 7), {"type": "PoolableObject"}]})

    # The strip: one radio toggle per page; the identity page is made of the window's own children.
    toggles = []
    for i, (name, text) in enumerate(PROFILE_TABS):
        pages = ["Window/" + c for c in profile_children] if name == "Profile" else [w + name]
        toggles.append(node(name, [-380 + 190 * i, 0], [
            sprite(180, 48, s["soft"], "button", depth=2), {"type": "BoxCollider"},
            {"type": "UIToggle", "group": 34, "startsActive": name == "Profile",
             "activeSprite": "Window/Tabs/" + name + "/On"},
            {"type": "UIToggledObjects", "activate": pages}], [
            node("On", None, [sprite(180, 48, s["button"], "button", depth=3)]),
            text_node("Label", None, text, 22, "#ffffff" if not verdane else s["text"], 4, bold=True),
        ]))
    tabs = node("Tabs", [0, 232], None, toggles)

    def collections_group(name, title, collapsed):
        path = w + "Collections/Scroll/Table/" + name
        return node(name, None, [{"type": "CollectionsSubTab", "itemsParent": path + "/Items",
                                  "toogle": path + "/Header", "progressLabel": path + "/Header/Progress",
                                  "titleLabel": path + "/Header/Title", "dragScrollView": path + "/Header"}], [
            group_header(path, title, s, collapsed),
            node("Items", [-330, -150], [{"type": "UIGrid", "cellWidth": 220, "cellHeight": 226, "maxPerLine": 4}]),
        ])

    def patterns_group(name, title, collapsed):
        path = w + "Patterns/Scroll/Table/" + name
        items_node = node("Items", [-182, -180])
        items_node["scale"] = [0.4, 0.4, 1]
        # The header sits above the patterns; the patterns' own parent is laid out by the group.
        return node(name, None, [{"type": "PatternsSubTab", "patternsParent": path + "/Items",
                                  "toogle": path + "/Header", "progressLabel": path + "/Header/Progress",
                                  "titleLabel": path + "/Header/Title", "dragScrollView": path + "/Header"}], [
            group_header(path, title, s, collapsed), items_node,
        ])

    table = {"type": "UITable", "columns": 1, "padding": [0, 8], "pivot": "Top", "cellAlignment": "Top"}
    collections = node("Collections", None, [
        {"type": "CollectionTab", "viewPrefab": items["collection_view"], "itemPrefab": items["collection"],
         "viewPrefabExoticBingo": items["collection_view"], "itemPrefabExoticBingo": items["collection"],
         "maxYAnchor": w + "Collections/MaxY", "minYAnchor": w + "Collections/MinY",
         "classicSubTab": w + "Collections/Scroll/Table/Classic", "vipSubTab": w + "Collections/Scroll/Table/VIP",
         "exoticBingoSubTab": w + "Collections/Scroll/Table/Exotic", "table": w + "Collections/Scroll/Table",
         "loadersQueue": w + "Collections", "dragScrollView": w + "Collections/Drag",
         "coloredGrayShader": "Unlit/Transparent Colored Gray"},
        {"type": "AssetBundlesLoadersQueue"}],
        scroll_page(w + "Collections", [node("Table", [0, PAGE_Y + PAGE_H // 2 - 10], [table], [
            collections_group("Classic", "Collections", False),
            collections_group("VIP", "VIP Collections", True),
            collections_group("Exotic", "Exotic Games", True),
        ])]), active=False)
    patterns = node("Patterns", None, [
        {"type": "PatternsTab", "patternItemViewPrefab": items["pattern_view"], "patternItem": items["pattern"],
         "maxYAnchor": w + "Patterns/MaxY", "minYAnchor": w + "Patterns/MinY",
         "classicPatterns": w + "Patterns/Scroll/Table/Classic", "vipPatterns": w + "Patterns/Scroll/Table/VIP",
         "table": w + "Patterns/Scroll/Table", "scrollView": w + "Patterns/Scroll",
         "dragScrollView": w + "Patterns/Drag"}],
        scroll_page(w + "Patterns", [node("Table", [0, PAGE_Y + PAGE_H // 2 - 10], [table], [
            patterns_group("Classic", "Special Patterns", False),
            patterns_group("VIP", "VIP Patterns", True),
        ])]), active=False)

    colours = []
    for i in range(5):
        colours.append(node("Color%d" % (i + 1), [-120 + 60 * i, 0], [
            sprite(48, 48, "#ffffff", "daub-1-%d" % (i + 1), "Simple", 4, atlas="Atlases/Daubers"),
            {"type": "BoxCollider"},
            {"type": "UIToggle", "group": 35, "startsActive": i == 0,
             "activeSprite": w + "Daubers/Colors/Color%d/On" % (i + 1)}], [
            node("On", None, [sprite(58, 58, s["accent"], "frame_ring", "Simple", 5)])]))
    daubers = node("Daubers", None, [
        {"type": "DaubersTab", "grid": w + "Daubers/Scroll/Grid", "maxYAnchor": w + "Daubers/MaxY",
         "minYAnchor": w + "Daubers/MinY", "viewPrefab": items["dauber_view"], "itemPrefab": items["dauber"],
         "colorToggles": [w + "Daubers/Colors/Color%d" % (i + 1) for i in range(5)]}],
        scroll_page(w + "Daubers", [node("Grid", [-368, PAGE_Y + PAGE_H // 2 - 196], [
            {"type": "UIGrid", "cellWidth": 184, "cellHeight": 200, "maxPerLine": 5}])],
            [node("Colors", [0, PAGE_Y + PAGE_H // 2 - 30], None,
                  [text_node("Caption", [-240, 0], "Colour", 24, s["text"], 4, bold=True)] + colours)]),
        active=False)
    # The colour row takes the top of the daubers' page.
    daubers["children"][0]["components"][0]["baseClipRegion"] = [0, PAGE_Y - 36, PAGE_W, PAGE_H - 72]
    frames = node("Frames", None, [
        {"type": "FramesTab", "grid": w + "Frames/Scroll/Grid", "maxYAnchor": w + "Frames/MaxY",
         "minYAnchor": w + "Frames/MinY", "viewPrefab": items["frame_view"], "itemPrefab": items["frame"],
         "imageLoadersQueue": w + "Frames"},
        {"type": "ImageLoadersQueue"}],
        scroll_page(w + "Frames", [node("Grid", [-368, PAGE_Y + PAGE_H // 2 - 110], [
            {"type": "UIGrid", "cellWidth": 184, "cellHeight": 200, "maxPerLine": 5}])]), active=False)
    return tabs, [node("Pages", None, None, [collections, patterns, daubers, frames])]


# ----- support, delete account, rate us -----

def support(skin):
    s = SKINS[skin]
    view = {"type": "SupportPopupView", "titleLabel": "Window/Header/Title", "descriptionLabel": "Window/Description",
            "contactUsBtnTitleLabel": "Window/Contact/Label", "contactUsButton": "Window/Contact",
            "cleanCacheButton": "Window/Clean"}
    children = [
        text_node("Description", [0, 40], "Write to us", 28, s["text"], 3, w=500, h=120, overflow="ShrinkContent",
                  alignment="Center"),
        button("Contact", [-130, -100], 230, 72, s["button"], "Contact us", 26),
        button("Clean", [130, -100], 230, 72, s["alt"], "Clean cache", 26),
    ]
    write(skin, "Support", popup("Support", "SupportPopupController", view, 620, 360, skin, "Support", children))


def delete_account(skin):
    s = SKINS[skin]
    view = {"type": "DeleteAccountPopupView", "deleteButton": "Window/Delete", "cancelButton": "Window/Cancel"}
    children = [
        text_node("Description", [0, 40], "Delete your account and all your progress?\nWe will ask you by mail.",
                  26, s["text"], 3, w=520, h=120, overflow="ShrinkContent", alignment="Center"),
        button("Delete", [-130, -100], 230, 72, "#e2495b", "Delete", 28),
        button("Cancel", [130, -100], 230, 72, s["alt"] if skin == "classic" else s["button"], "Cancel", 28),
    ]
    write(skin, "DeleteAccount", popup("DeleteAccount", "DeleteAccountPopupController", view, 640, 360, skin,
                                       "Delete Account", children))


def rate_us(skin):
    s = SKINS[skin]
    view = {"type": "RateUsPopupView",
            "doYouLikeQuestionGroup": "Window/Question", "doYouLikeQuestionLabel": "Window/Header/Title",
            "doYouLikeQuestionDescriptionLabel": "Window/Question/Description",
            "doYouLikeQuestionYesBtn": "Window/Question/Yes", "doYouLikeQuestionNoBtn": "Window/Question/No",
            "connectWithUsGroup": "Window/Connect", "connectWithUsDescriptionLabel": "Window/Connect/Description",
            "connectWithUsBtnTitleLabel": "Window/Connect/Button/Label", "connectWithUsBtn": "Window/Connect/Button",
            "shareAchGroup": "Window/Share", "shareAchDescription1Label": "Window/Share/Description1",
            "shareAchDescription2Label": "Window/Share/Description2",
            "rateOnGoogleBtnTitleLabel": "Window/Share/Rate/Label", "rateUsBtn": "Window/Share/Rate",
            "thankGroup": "Window/Thank", "thankDescriptionLabel": "Window/Thank/Description",
            "thankOkBtnTitleLabel": "Window/Thank/Ok/Label"}

    def desc(name, pos, text):
        return text_node(name, pos, text, 26, s["text"], 3, w=540, h=90, overflow="ShrinkContent", alignment="Center")

    children = [
        node("Question", None, None, [desc("Description", [0, 40], ""),
                                      button("Yes", [-130, -100], 230, 72, s["button"], "Yes", 28),
                                      button("No", [130, -100], 230, 72, s["alt"], "No", 28)]),
        node("Connect", None, None, [desc("Description", [0, 40], ""),
                                     button("Button", [0, -100], 280, 72, s["button"], "", 28)], active=False),
        node("Share", None, None, [desc("Description1", [0, 70], ""), desc("Description2", [0, 0], ""),
                                   button("Rate", [0, -100], 280, 72, s["button"], "", 28)], active=False),
        node("Thank", None, None, [desc("Description", [0, 40], ""),
                                   button("Ok", [0, -100], 230, 72, s["button"], "", 28)], active=False),
    ]
    write(skin, "RateUs", popup("RateUs", "RateUsPopupController", view, 640, 380, skin, "Rate us", children))


# ----- settings -----

def switch(name, pos, caption, skin):
    """A sound switch: the classic look slides, the second skin animates."""
    s = SKINS[skin]
    path = "Window/Sounds/" + name
    if skin == "classic":
        comps = [{"type": "ToggleWithSlider", "off": path + "/Off", "on": path + "/On", "slider": path + "/Slider",
                  "button": path}]
        kids = [
            # On is the slider's 0: filled from the right, the knob sits right when on.
            node("Slider", None, [{"type": "UISlider", "foregroundWidget": path + "/Slider/Fill",
                                   "thumb": path + "/Slider/Knob", "backgroundWidget": path + "/Slider/Track",
                                   "fillDirection": "RightToLeft"}], [
                node("Track", None, [sprite(100, 44, s["button"], "button", depth=3)]),
                # Filled, so an empty fill draws nothing and a short one keeps the track's rounded end.
                node("Fill", [50, 0], [sprite(100, 44, "#6b7280", "button", "Filled", depth=4, pivot="Right",
                                              fillDirection="Horizontal")]),
                node("Knob", None, [sprite(40, 40, "#ffffff", "knob", "Simple", 5)]),
            ]),
            node("On", [0, -44], [label("On", 18, s["accent"], 4, bold=True)]),
            node("Off", [0, -44], [label("Off", 18, "#c3c8d8", 4, bold=True)]),
        ]
    else:
        comps = [{"type": "Animator", "controller": "Popups/Animators/Toggle", "updateInRealTime": True},
                 {"type": "AnimatedToggle", "animator": path, "button": path}]
        kids = [
            node("Track", None, [sprite(100, 44, s["alt"], "button", depth=3)]),
            node("Fill", None, [sprite(100, 44, s["button"], "button", depth=4, alpha=0)]),
            node("Knob", [-22, 0], [sprite(40, 40, "#ffffff", "knob", "Simple", 5)]),
        ]
    comps = [{"type": "UIWidget", "width": 110, "height": 50}, {"type": "BoxCollider"}, {"type": "UIButton"}] + comps
    return node(name, pos, comps, kids + [text_node("Caption", [0, 42], caption, 20, s["text"], 3)])


SETTINGS_BUTTONS = [
    ("GameSpeed", "Game speed", "gameSpeedButton"), ("Profile", "Profile", "profileButton"),
    ("HowToPlay", "How to play", "howToPlayButton"), ("Support", "Support", "supportButton"),
    ("FacebookLogin", "Log in with Facebook", "loginToFacebook"),
    ("FacebookLogout", "Log out of Facebook", "logoutToFacebook"),
    ("FacebookMore", "Facebook", "additionalFacebookButton"), ("Apple", "Sign in with Apple", "signInWithAppleButton"),
    ("InviteFriends", "Invite friends", "inviteFriendsButton"),
    ("PrivacyPolicy", "Privacy policy", "privacyPolicyButton"), ("Terms", "Terms of use", "termsOfUseButton"),
    ("Restore", "Restore purchases", "restorePurchasesButton"),
    ("PrivacyOptions", "Privacy options", "privacyOptionsButton"),
    ("DoNotSell", "Do not sell my data", "doNotSellMyDataButton"),
    ("DeleteAccount", "Delete my account", "deleteMyAccountButton"),
]


def settings(skin):
    s = SKINS[skin]
    verdane = skin == "verdane"
    view = {"type": "SettingsPopupViewVerdane" if verdane else "SettingsPopupView",
            "playerView": "Window/Player/Avatar", "flagSprite": "Window/Player/Flag",
            "returnToLobbyButtonWidget": "Window/ReturnToLobby",
            "musicToggle": "Window/Sounds/Music", "soundToggle": "Window/Sounds/Sound",
            "voiceToggle": "Window/Sounds/Voice", "rhymesToggle": "Window/Sounds/Rhymes",
            "buttonsGrid": "Window/Buttons/Grid"}
    grid_children = []
    for name, text, field in SETTINGS_BUTTONS:
        if verdane and field == "inviteFriendsButton":
            continue
        color = "#3b5998" if name.startswith("Facebook") else ("#1b2340" if name == "Apple" else s["row"])
        text_color = "#ffffff" if (skin == "classic" or name.startswith("Facebook") or name == "Apple") else s["text"]
        grid_children.append(button(name, None, 300, 64, color, text, 22, text_color, depth=3,
                                    extra=[{"type": "UIDragScrollView"}]))
        view[field] = "Window/Buttons/Grid/" + name
    player = [avatar_view("PlayerView", "Avatar", [-60, 0], 96, 3, "Window/Player/Avatar"),
              node("Flag", [30, -30], [sprite(54, 36, "#ffffff", "00", "Simple", 7, atlas=FLAGS)])]
    if not verdane:
        for track, color, y in (("Classic", s["button"], 0), ("VIP", s["header"], 0)):
            player.append(node(track + "XP", [150, y], [{"type": "XPView", "xpProgressBar": "Window/Player/" + track + "XP/Bar",
                                                        "levelLabel": "Window/Player/" + track + "XP/Level"}], [
                text_node("Caption", [-70, 24], "VIP level" if track == "VIP" else "Level", 18, s["text"], 3),
                node("Level", [-70, -6], [label("1", 28, s["accent"], 4, bold=True)]),
                bar("Bar", [40, -6], 160, color, s["soft"], "Window/Player/" + track + "XP/Bar"),
            ]))
        view.update({"classicXPView": "Window/Player/ClassicXP", "vipXPView": "Window/Player/VIPXP",
                     "scroll": "Window/Buttons", "inviteFriendsButton": "Window/Buttons/Grid/InviteFriends"})
    sounds = [switch("Music", [-240, 0], "Music", skin), switch("Sound", [-80, 0], "Sound", skin),
              switch("Voice", [80, 0], "Voice", skin), switch("Rhymes", [240, 0], "Rhymes", skin)]
    children = [
        node("Player", [-150, 185], None, player),
        node("Sounds", [0, 70], None, sounds),
        node("Buttons", [0, -120], [{"type": "UIPanel", "depth": 2, "clipping": "SoftClip",
                                     "baseClipRegion": [0, 0, 660, 230], "clipSoftness": [4, 4]},
                                    {"type": "UIScrollView", "movement": "Vertical", "dragEffect": "MomentumAndSpring"}],
             [node("Grid", [-160, 80], [{"type": "UIGrid", "cellWidth": 320, "cellHeight": 76, "maxPerLine": 2}],
                   grid_children)]),
        button("ReturnToLobby", [0, -290], 300, 66, s["header"], "Return to lobby", 24),
    ]
    write(skin, "Settings", popup("Settings", "SettingsPopupControllerVerdane" if verdane else "SettingsPopupController",
                                  view, 760, 640, skin, "Settings", children))


# ----- the room's puzzle (nested in the room-info and puzzle-info popups) -----

PUZZLE_PART = 64  # the parts' size in the room bundles (tools/make_bundles.py)


def puzzle_view(skin):
    """A room's twelve-part puzzle: three rows of four slots, each with the parent of its part
    ("Parts/11" .. "Parts/34": row, then column, from the top left), the whole picture's parent, the
    "collected/total" counter and the rewards for completing it."""
    s = SKINS[skin]
    parts, data = [], []
    for row in range(3):
        for col in range(4):
            code = (row + 1) * 10 + col + 1
            pos = [int((col - 1.5) * PUZZLE_PART), int((1 - row) * PUZZLE_PART)]
            parts.append(node(str(code), pos, children=[
                node("Slot", None, [sprite(PUZZLE_PART - 6, PUZZLE_PART - 6, s["row"], "button", depth=3)])]))
            data.append({"coordinate": code, "puzzlePartParent": "Parts/" + str(code)})
    view = {"puzzlePartsParentsData": data, "puzzleParent": "Picture", "countPuzzlePartsLabel": "Count"}
    if skin == "classic":
        view["type"] = "PuzzleView"
        view["collectionCompletionRewardsTable"] = "Rewards"
        rewards = node("Rewards", [0, -132], [{"type": "UITable", "pivot": "Center", "cellAlignment": "Left",
                                              "padding": [10, 0]}], [
            node("Row", None, children=[
                node("Icon", None, [sprite(36, 36, "#ffffff", "icon_money", "Simple", 4)]),
                text_node("Label", [26, 0], "0", 24, s["text"], 4, bold=True, pivot="Left")])])
    else:
        view["type"] = "PuzzleViewVerdane"
        view["rewardView"] = "Reward"

        def item(name, icon):
            return node(name, None, children=[
                node("Icon", None, [sprite(36, 36, "#ffffff", icon, "Simple", 4)]),
                text_node("Label", [26, 0], "0", 24, s["text"], 4, bold=True, pivot="Left")])
        rewards = node("Reward", [0, -132], [
            {"type": "UITable", "pivot": "Center", "cellAlignment": "Left", "padding": [10, 0]},
            {"type": "RewardView", "coins": "Reward/Coins", "coinsLabel": "Reward/Coins/Label",
             "bingos": "Reward/Bingos", "bingosLabel": "Reward/Bingos/Label",
             "powerups": "Reward/Powerups", "powerupsLabel": "Reward/Powerups/Label", "table": "Reward"}],
            [item("Coins", "icon_money"), item("Bingos", "icon_bingo"), item("Powerups", "icon_powerup")])
    template = node("PuzzleView", None, [view], [
        node("Board", None, [sprite(4 * PUZZLE_PART + 16, 3 * PUZZLE_PART + 16, s["soft"], depth=2)]),
        node("Parts", None, children=parts),
        node("Picture"),
        text_node("Count", [0, 126], "", 26, s["text"], 4, bold=True),
        rewards,
    ])
    name = "PuzzleView" if skin == "classic" else "PuzzleViewVerdane"
    with open(os.path.join(ROOT, "Popups", "Items", name + ".json"), "w") as f:
        json.dump(template, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    for skin in SKINS:
        game_speed(skin)
        select_country(skin)
        avatar_select(skin)
        profile(skin)
        support(skin)
        delete_account(skin)
        rate_us(skin)
        settings(skin)
        puzzle_view(skin)
