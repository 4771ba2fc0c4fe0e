#!/usr/bin/env python3
"""Writes the templates of the shop, the purchase popups, the need-more popups and the VIP club popups
into resources/Popups/Shop/ (with their animator and clips).

Every popup is a UI tree with a root panel, an animator whose hide animation ends with
OnDisappearAnimationFinished, a dimmed background that catches taps and a window. The shop's items are
item templates whose parts carry UIElement ids for the offer actions. Run it again after changing the
layouts here.
"""
import json
import math
import os

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
SHOP = os.path.join(RES, "Popups", "Shop")
ATLAS = "Atlases/UI"

BLUE = "#3d4f8f"
DARK = "#2c3a6b"
GREEN = "#2fbf71"
ORANGE = "#ff7a3d"
GOLD = "#ffb627"
PINK = "#e2495b"
PURPLE = "#8e44ad"
WHITE = "#ffffff"
YELLOW = "#ffe27a"
# The second skin's window and text.
VERDANE_CREAM = "#fdf6e3"
VERDANE_INK = "#1b2340"


def node(name, position=None, components=None, children=None, active=True, rotation=None, scale=None):
    n = {"name": name, "layer": "UI"}
    if not active:
        n["active"] = False
    if position:
        n["position"] = position
    if rotation is not None:
        n["rotation"] = rotation
    if scale:
        n["scale"] = scale
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def element(element_id):
    return {"type": "UIElement", "id": element_id}


def sprite(name, width, height, color, depth, sliced=False, **extra):
    s = {"type": "UISprite", "atlas": ATLAS, "spriteName": name, "width": width, "height": height,
         "color": color, "depth": depth}
    if sliced:
        s["spriteType"] = "Sliced"
    s.update(extra)
    return s


def label(text, size, color, depth, bold=False, width=None, height=None, overflow="ResizeFreely", pivot=None):
    l = {"type": "UILabel", "text": text, "fontSize": size, "overflow": overflow, "color": color, "depth": depth}
    if bold:
        l["bold"] = True
    if width:
        l["width"] = width
        l["height"] = height
        l["alignment"] = "Center"
    if pivot:
        l["pivot"] = pivot
    return l


def button(name, text, position, color, width=260, height=76, size=30, extra=None, depth=3):
    components = [sprite("button", width, height, color, depth, True), {"type": "BoxCollider"}, {"type": "UIButton"}]
    if extra:
        components += extra
    return node(name, position, components,
                [node("Label", components=[label(text, size, WHITE, depth + 1, bold=True)])])


def dim():
    return node("Dim", components=[sprite("white", 8, 8, [0, 0, 0, 0.65], 0) | {"anchor": {"target": ""}},
                                   {"type": "BoxCollider"}])


def popup(name, controller, view, window, animator="Popups/Animators/Popup", width=760, height=520, color=BLUE):
    """A popup: root panel, animator, the controller and view components, dim, window."""
    components = [{"type": "UIPanel", "depth": 1},
                  {"type": "Animator", "controller": animator, "updateInRealTime": True}, controller]
    if view:
        components.append(view)
    return {"name": name, "layer": "UI", "components": components,
            "children": [dim(), node("Window", components=[sprite("panel", width, height, color, 1, True)],
                                     children=window)]}


def header(title, color, width, height):
    return node("Header", [0, height // 2 - 6], [sprite("button", width - 100, 70, color, 2, True)],
                [node("Title", components=[label(title, 34, WHITE, 3, bold=True)])])


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


# ----- reward rows -----

def amount_row(name, icon, text="0", size=34, icon_size=52, depth=4, color=YELLOW):
    return node(name, children=[
        node("Icon", components=[sprite(icon, icon_size, icon_size, WHITE, depth)]),
        node("Label", [icon_size // 2 + 10, 0], [label(text, size, color, depth, bold=True, pivot="Left")]),
    ])


def reward_view(path, kinds=("Coins", "Bingos", "Powerups", "DaubHints", "AutoDaubs", "Keys", "ExtraTime"),
                max_width=0, padding=18, depth=4, color=YELLOW):
    """A table of amounts (RewardView) whose rows are named like the kinds; color is the amounts' ink
    (a dark one on a light window)."""
    icons = {"Coins": "coin", "Bingos": "chip", "Powerups": "bolt", "DaubHints": "daub", "AutoDaubs": "daub",
             "Keys": "key", "ExtraTime": "clock"}
    fields = {"Coins": "coins", "Bingos": "bingos", "Powerups": "powerups", "DaubHints": "daubHints",
              "AutoDaubs": "autoDaubs", "Keys": "keys", "ExtraTime": "extraTime"}
    view = {"type": "RewardView", "table": path}
    if max_width:
        view["maxWidth"] = max_width
    rows = []
    for kind in kinds:
        field = fields[kind]
        view[field] = path + "/" + kind
        view[field + "Label"] = path + "/" + kind + "/Label"
        rows.append(amount_row(kind, icons[kind], depth=depth, color=color))
    return [{"type": "UITable", "pivot": "Center", "cellAlignment": "Left", "padding": [padding, 0]}, view], rows


# ----- the purchase-successful popup -----

def wheel(sector_count=4, radius=124, size=300):
    labels = []
    for i in range(sector_count):
        angle = math.radians(i * 360 / sector_count)
        labels.append(node("Sector%d" % (i + 1), [round(radius * math.sin(angle)), round(radius * math.cos(angle))],
                           [label("x%d" % (i + 1), 24, WHITE, 7, bold=True)]))
    lines = [node("Line%d" % i, components=[sprite("white", 6, size - 20, [1, 1, 1, 0.8], 6)],
                  rotation=45 + i * 90) for i in range(2)]
    return node("Wheel", [0, -20], active=False, children=[
        node("Title", [0, 215], [label("Spin for a bonus!", 30, WHITE, 5, bold=True)]),
        node("Disc", [0, 10], [sprite("ball_n", size, size, WHITE, 5)], lines + labels),
        node("Pointer", [0, 10 + size // 2 + 2], [sprite("daub", 36, 36, GOLD, 8)]),
        button("Spin", "Spin!", [0, -190], ORANGE, width=240, height=72),
    ])


def purchase_successful(name, title):
    width, height = 780, 560
    comps, rows = reward_view("Window/Bonus/Reward", ("Coins", "Bingos", "Powerups"))
    view = {"type": "PurchaseSuccessfulPopupView",
            "continueButton": "Window/Reward/Continue", "spinButton": "Window/Wheel/Spin",
            "singleRewardView": "Window/Reward/Single", "multiRewardView": "Window/Reward/Multi",
            "sectorLabels": ["Window/Wheel/Disc/Sector%d" % (i + 1) for i in range(4)],
            "collectButton": "Window/Bonus/Collect", "rewardView": "Window/Bonus/Reward"}
    single = node("Single", [0, 40], [
        {"type": "SingleRewardView", "imageParent": "Window/Reward/Single/Image",
         "localPrefabs": ["Popups/Shop/Icons/" + i for i in ICONS],
         "rewardLabel": "Window/Reward/Single/Label", "frameView": "Window/Reward/Single/Frame"}], [
        node("Image", [0, 40]),
        node("Frame", [0, 40], [{"type": "FrameView", "loading": "Window/Reward/Single/Frame/Loading",
                                 "texture": "Window/Reward/Single/Frame/Picture"}], [
            node("Picture", components=[{"type": "UITexture", "width": 150, "height": 150, "depth": 4}],
                 active=False),
            node("Loading", components=[label("Loading...", 24, WHITE, 4)]),
        ], active=False),
        node("Label", [0, -70], [label("", 44, YELLOW, 4, bold=True)]),
    ])
    multi_rows = []
    for kind, icon in (("Coins", "coin"), ("Bingos", "chip"), ("Powerups", "bolt")):
        multi_rows.append(node(kind, children=[
            node("Icon", [0, 30], [sprite(icon, 84, 84, WHITE, 4)]),
            node("Label", [0, -40], [label("0", 34, YELLOW, 4, bold=True)])]))
        multi_rows.append(node(kind + "Line", components=[sprite("white", 4, 110, [1, 1, 1, 0.35], 4)]))
    multi_rows.append(node("Frame", children=[
        node("Picture", [0, 30], [{"type": "FrameView", "loading": "Window/Reward/Multi/Grid/Frame/Picture/Loading",
                                   "texture": "Window/Reward/Multi/Grid/Frame/Picture/Texture"}], [
            node("Texture", components=[{"type": "UITexture", "width": 90, "height": 90, "depth": 4}], active=False),
            node("Loading", components=[label("...", 24, WHITE, 4)])]),
        node("Label", [0, -40], [label("", 30, YELLOW, 4, bold=True)])]))
    multi = node("Multi", [0, 40], [
        {"type": "MultiRewardView", "coins": "Window/Reward/Multi/Grid/Coins",
         "bingos": "Window/Reward/Multi/Grid/Bingos", "powerups": "Window/Reward/Multi/Grid/Powerups",
         "frame": "Window/Reward/Multi/Grid/Frame", "coinsLine": "Window/Reward/Multi/Grid/CoinsLine",
         "bingosLine": "Window/Reward/Multi/Grid/BingosLine", "powerupsLine": "Window/Reward/Multi/Grid/PowerupsLine",
         "coinsLabel": "Window/Reward/Multi/Grid/Coins/Label", "bingosLabel": "Window/Reward/Multi/Grid/Bingos/Label",
         "powerupsLabel": "Window/Reward/Multi/Grid/Powerups/Label", "frameLabel": "Window/Reward/Multi/Grid/Frame/Label",
         "grid": "Window/Reward/Multi/Grid", "frameView": "Window/Reward/Multi/Grid/Frame/Picture"}], [
        node("Grid", [0, 0], [{"type": "UIGrid", "arrangement": "Horizontal", "pivot": "Center", "cellWidth": 130,
                               "cellHeight": 200}], multi_rows)])
    reward = node("Reward", children=[
        node("Thanks", [0, 190], [label("Thank you for your purchase!", 30, WHITE, 3, bold=True)]),
        single, multi,
        button("Continue", "Continue", [0, -195], GREEN, width=260, height=76),
    ])
    bonus = node("Bonus", active=False, children=[
        node("Title", [0, 150], [label("BONUS!", 56, GOLD, 4, bold=True)]),
        node("Reward", [0, 40], comps, rows),
        button("Collect", "Collect", [0, -195], GREEN, width=260, height=76),
    ])
    return popup(name, {"type": "PurchaseSuccessfulPopupController"}, view,
                 [header(title, GREEN, width, height), reward, wheel(), bonus],
                 animator="Popups/Animators/PurchaseSuccessful", width=width, height=height)


ICONS = {"IconCoins": "coin", "IconBingos": "chip", "IconPowerups": "bolt", "IconKeys": "key",
         "IconExtraTime": "clock", "IconDaubs": "daub"}


def icon(name, sprite_name):
    return {"name": name, "layer": "UI", "components": [sprite(sprite_name, 150, 150, WHITE, 4)]}


def purchase_successful_animator():
    clips = {
        "PurchaseSuccessfulReward": [("Window/Reward", 1), ("Window/Wheel", 0), ("Window/Bonus", 0)],
        "PurchaseSuccessfulWheel": [("Window/Reward", 0), ("Window/Wheel", 1), ("Window/Bonus", 0)],
        "PurchaseSuccessfulBonus": [("Window/Reward", 0), ("Window/Wheel", 0), ("Window/Bonus", 1)],
    }
    for name, states in clips.items():
        write(os.path.join(RES, "Popups", "Animations", name + ".json"), {
            "length": 0,
            "curves": [{"path": p, "property": "active", "keys": [[0, v]]} for p, v in states]})
    states = [
        {"name": "Reward", "length": 0, "clip": "Popups/Animations/PurchaseSuccessfulReward"},
        {"name": "Wheel", "length": 0.3, "clip": "Popups/Animations/PurchaseSuccessfulWheel"},
        {"name": "Bonus", "length": 0.3, "clip": "Popups/Animations/PurchaseSuccessfulBonus"},
    ]
    transitions = [{"from": "Reward", "to": "Wheel", "conditions": [{"parameter": "show_mini_wheel", "mode": "If"}]}]
    parameters = [{"name": "show", "type": "Bool"}, {"name": "show_mini_wheel", "type": "Trigger"}]
    for i in range(4):
        sector = "Sector%d" % (i + 1)
        # Three turns and then the sector under the pointer.
        end = 3 * 360 + i * 90
        write(os.path.join(RES, "Popups", "Animations", "PurchaseSuccessful" + sector + ".json"), {
            "length": 2.4,
            "curves": [{"path": "Window/Wheel", "property": "active", "keys": [[0, 1]]},
                       {"path": "Window/Reward", "property": "active", "keys": [[0, 0]]},
                       {"path": "Window/Bonus", "property": "active", "keys": [[0, 0]]},
                       {"path": "Window/Wheel/Disc", "property": "rotation.z",
                        "keys": [[0, 0], [0.6, 420], [1.4, end - 120], [2.1, end - 8], [2.4, end]]}]})
        states.append({"name": sector, "length": 2.4, "clip": "Popups/Animations/PurchaseSuccessful" + sector})
        parameters.append({"name": sector, "type": "Trigger"})
        transitions.append({"from": "Wheel", "to": sector, "conditions": [{"parameter": sector, "mode": "If"}]})
        transitions.append({"from": sector, "to": "Bonus", "exitTime": 1})
    with open(os.path.join(RES, "Popups", "Animators", "Popup.json")) as f:
        base = json.load(f)["layers"][0]
    write(os.path.join(RES, "Popups", "Animators", "PurchaseSuccessful.json"), {
        "parameters": parameters,
        "layers": [base, {"name": "Wheel", "default": "Reward", "states": states, "transitions": transitions}]})


# ----- the VIP club -----

def welcome_vip(name, bonus):
    width, height = 720, 480 if bonus else 420
    window = [
        header("WELCOME TO THE VIP CLUB!", PURPLE, width, height),
        node("Crown", [0, 95 if bonus else 70], [sprite("ball_o", 120, 120, WHITE, 3)],
             [node("Star", components=[label("VIP", 36, "#3d2a00", 4, bold=True)])]),
        node("Message", [0, -5 if bonus else -30],
             [label("Your own lobby, bigger rewards\nand infinite extra time are yours!", 28, WHITE, 3,
                    width=620, height=90, overflow="ShrinkContent")]),
    ]
    controller = {"type": "WelcomeToVIPClubController", "oKButton": "Window/Ok", "closeButton": "Window/Close"}
    if bonus:
        window.append(node("Gift", [0, -85], children=[
            node("Icon", [-60, 0], [sprite("bolt", 56, 56, WHITE, 4)]),
            node("Label", [-20, 0], [label("0", 40, YELLOW, 4, bold=True, pivot="Left")]),
            node("Text", [60, 0], [label("boosters", 28, WHITE, 4, pivot="Left")])]))
        controller["powerUpsLabel"] = "Window/Gift/Label"
    window.append(button("Ok", "Great!", [0, -height // 2 + 60], GREEN))
    window.append(node("Close", [width // 2 - 36, height // 2 - 36],
                       [sprite("close", 56, 56, WHITE, 5), {"type": "BoxCollider"}, {"type": "UIButton"}]))
    return popup(name, controller, {"type": "PopupView"}, window, width=width, height=height)


# ----- the thank-you popup of the need-more ads -----

def thank_you():
    width, height = 620, 400
    window = [
        header("THANK YOU!", ORANGE, width, height),
        node("Message", [0, 90], [label("For watching, you get", 30, WHITE, 3)]),
        node("Amount", [0, 0], children=[
            node("BingosIcon", [-70, 0], [sprite("chip", 72, 72, WHITE, 4)]),
            node("ExtraTimeIcon", [-70, 0], [sprite("clock", 72, 72, WHITE, 4)], active=False),
            node("Count", [-20, 0], [label("0", 54, YELLOW, 4, bold=True, pivot="Left")])]),
        button("Ok", "Ok", [0, -height // 2 + 60], GREEN, extra=None),
    ]
    view = {"type": "ThankYouForWatchingAdPopupView", "bingosCount": "Window/Amount/Count",
            "bingosIcon": "Window/Amount/BingosIcon", "extraTimeIcon": "Window/Amount/ExtraTimeIcon",
            "closeButton": "Window/Ok"}
    return popup("ThankYouForWatchingAd", {"type": "ThankYouForWatchingAdPopupController"}, view, window,
                 width=width, height=height)


def thank_you_verdane():
    """The second skin's thank-you: the amount in a reward table (bingo chips or extra time)."""
    width, height = 620, 400
    comps, rows = reward_view("Window/Amount", ("Bingos", "ExtraTime"), depth=4)
    window = [
        header("THANK YOU!", PURPLE, width, height),
        node("Message", [0, 90], [label("For watching, you get", 30, VERDANE_INK, 3)]),
        node("Amount", [0, 0], comps, rows),
        button("Ok", "Ok", [0, -height // 2 + 60], PURPLE, extra=None),
    ]
    view = {"type": "ThankYouForWatchingAdPopupVerdaneView", "bingosCount": "Window/Amount",
            "closeButton": "Window/Ok"}
    return popup("ThankYouForWatchingAd", {"type": "ThankYouForWatchingAdPopupController"}, view, window,
                 width=width, height=height, color=VERDANE_CREAM)


# ----- the shop -----

ITEM_W, ITEM_H = 210, 270
SHOP_ITEMS = {
    # template name: (icon sprite, card colour, caption)
    "ShopItemPowerups": ("bolt", PURPLE, "boosters"),
    "ShopItemBingos": ("chip", PINK, "bingo chips"),
    "ShopItemCoins": ("coin", DARK, "coins"),
    "ShopItemDaubHints": ("daub", DARK, "daub hints"),
    "ShopItemAutoDaubs": ("daub", DARK, "auto-daub"),
    "ShopItemKeys": ("key", DARK, "keys"),
    "ShopItemExtraTime": ("clock", DARK, "extra time"),
    "ShopItemVIP": ("ball_o", PURPLE, "VIP club"),
}


def shop_item(name, icon_name, color, caption):
    """One product card: the amount, an icon, the price button; ids as the shop configuration names them."""
    return {"name": name, "layer": "UI", "components": [sprite("panel", ITEM_W - 14, ITEM_H - 14, color, 3, True)],
            "children": [
                node("Icon", [0, 50], [sprite(icon_name, 96, 96, WHITE, 4)]),
                node("Amount", [0, -22], [label("", 32, YELLOW, 5, bold=True), element("AmountLabel")]),
                node("Caption", [0, -54], [label(caption, 20, WHITE, 5)]),
                node("Buy", [0, -100], [sprite("button", 170, 56, GREEN, 4, True), {"type": "BoxCollider"},
                                        {"type": "UIButton"}, element("BuyButton")],
                     [node("Price", components=[label("", 24, WHITE, 5, bold=True), element("PriceLabel")])]),
            ]}


def shop_item_loader():
    """The place of an item whose template is in a content bundle, with its loading sign."""
    return {"name": "ShopItemLoader", "layer": "UI", "components": [{"type": "ShopItemLoader", "loading": "Loading"}],
            "children": [
                node("Loading", components=[sprite("panel", ITEM_W - 14, ITEM_H - 14, DARK, 3, True)],
                     children=[node("Label", components=[label("Loading...", 24, WHITE, 5)])], active=False),
            ]}


LOADER = "Popups/Shop/Items/ShopItemLoader"


def shop():
    width, height = 1200, 600
    view_w = 1120
    sections = [  # (section, grid field, item count, title)
        ("Boosters", "boostersGrid", 2, "BOOSTERS"),
        ("Bingos", "bingosGrid", 3, "BINGO CHIPS"),
        ("Coins", "coinsGrid", 4, "COINS"),
        ("DaubHints", "daubHintsGrid", 1, "DAUBS"),
        ("AutoDaubs", "autoDaubsGrid", 1, None),
        ("Keys", "keysGrid", 1, None),
        ("ExtraTime", "extraTimeGrid", 1, None),
        ("Subscriptions", "subscriptionsGrid", 1, "VIP"),
    ]
    strip_children = []
    anchors = {}
    x = 0
    gap = 40
    for section, grid, count, title in sections:
        start = x
        end = x + count * ITEM_W
        anchors[section] = (start, end)
        if title:
            strip_children.append(node(section + "Title", [start + 10, 150],
                                       [label(title, 28, WHITE, 4, bold=True, pivot="Left")]))
        strip_children.append(node(section + "Grid", [start + ITEM_W // 2, -30],
                                   [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": ITEM_W,
                                     "cellHeight": ITEM_H}]))
        strip_children.append(node(section + "Start", [start, 0]))
        strip_children.append(node(section + "End", [end, 0]))
        x = end + (gap if title or section == "ExtraTime" else 0)
    strip = "Window/Scroll/Strip/"
    toggles = {"type": "ShopToggles", "scaledParent": "Window/Scroll/Strip", "scrollView": "Window/Scroll",
               "tabsTable": "Window/Tabs", "springStrength": 8, "firstTimeBoostersOffset": 0, "panelWidth": view_w}
    names = {"Boosters": "boosters", "Bingos": "bingos", "Coins": "coins", "DaubHints": "daubHints",
             "AutoDaubs": "autoDaubs", "Keys": "keys", "ExtraTime": "extraTime", "Subscriptions": "subscriptions"}
    for section, field in names.items():
        toggles[field + "Start"] = strip + section + "Start"
        toggles[field + "End"] = strip + section + "End"
    toggles.update({"bingosTitle": strip + "BingosTitle", "coinsTitle": strip + "CoinsTitle",
                    "daubsTitle": strip + "DaubHintsTitle", "subscriptionsTitle": strip + "SubscriptionsTitle"})
    tabs = []
    for i, (field, text) in enumerate((("boostersToggle", "Boosters"), ("bingosToggle", "Bingo Chips"),
                                       ("coinsToggle", "Coins"), ("daubsToggle", "Daubs"),
                                       ("subscriptionsToggle", "VIP"))):
        name = text.replace(" ", "")
        tabs.append(node(name, [-420 + i * 210, 0], [sprite("button", 196, 54, DARK, 3, True), {"type": "BoxCollider"},
                                                     {"type": "UIToggle", "group": 7, "activeSprite": "Window/Tabs/" + name + "/On"}],
                         [node("On", components=[sprite("button", 196, 54, ORANGE, 4, True)]),
                          node("Label", components=[label(text, 24, WHITE, 5, bold=True)])]))
        toggles[field] = "Window/Tabs/" + name
    view = {"type": "ShopPopupView", "titleLabel": "Window/Header/Title", "closeButton": "Window/Close",
            "shopToggles": "Window/Tabs", "handTooltip": "Window/Hand", "loaderPrefab": LOADER,
            "localPrefabs": ["Popups/Shop/Items/" + n for n in SHOP_ITEMS]}
    for section, grid, _, _ in sections:
        view[grid] = strip + section + "Grid"
    window = [
        header("SHOP", ORANGE, width, height),
        node("Tabs", [0, 195], [toggles], tabs),
        node("Scroll", [0, -50], [{"type": "UIPanel", "depth": 2, "clipping": "SoftClip",
                                   "baseClipRegion": [0, 0, view_w, 400], "clipSoftness": [8, 0]},
                                  {"type": "UIScrollView", "movement": "Horizontal", "dragEffect": "MomentumAndSpring"}],
             [node("Strip", [0, 0], children=strip_children)]),
        node("Hand", [0, -50], [{"type": "HandTooltip", "target": "Window/Scroll", "position": 200}],
             [node("Finger", components=[sprite("daub", 64, 64, WHITE, 9)])], active=False),
        node("Close", [width // 2 - 36, height // 2 - 36],
             [sprite("close", 56, 56, WHITE, 5), {"type": "BoxCollider"}, {"type": "UIButton"}]),
    ]
    return popup("Shop", {"type": "ShopPopupController"}, view, window, width=width, height=height)


# ----- the need-more popups -----

NEED_MORE_ITEMS = {"NeedMoreBingos": ("chip", PINK, "bingo chips"), "NeedMoreKeys": ("key", DARK, "keys"),
                   "NeedMoreExtraTime": ("clock", DARK, "extra time")}


def card(name, position, title, body, button_name, button_text, color, active=True, extra=None):
    children = [node("Title", [0, 95], [label(title, 26, WHITE, 5, bold=True)]),
                node("Body", [0, 20], [label(body, 22, WHITE, 5, width=180, height=90, overflow="ShrinkContent")])]
    if extra:
        children += extra
    children.append(button(button_name, button_text, [0, -100], color, width=170, height=56, size=24, depth=5))
    return node(name, position, [sprite("panel", ITEM_W - 14, ITEM_H - 14, DARK, 3, True)], children, active=active)


def need_more_chips():
    width, height = 920, 520
    view = {"type": "YouNeedMoreBingoChipsPopupView", "closeButton": "Window/Close",
            "freeCard": "Window/Free", "adCard": "Window/Ad", "adRewardLabel": "Window/Ad/Amount",
            "grid": "Window/Grid", "playFreeButton": "Window/Free/Play", "adButton": "Window/Ad/Watch",
            "loaderPrefab": LOADER, "localPrefabs": ["Popups/Shop/Items/NeedMoreBingos"]}
    window = [
        header("YOU NEED MORE BINGO CHIPS", PINK, width, height),
        node("Grid", [-300, -20], [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": ITEM_W,
                                    "cellHeight": ITEM_H}]),
        card("Free", [300, -20], "FREE CARD", "Play one card for free this time", "Play", "Play", GREEN),
        card("Ad", [300, -20], "WATCH A VIDEO", "and get", "Watch", "Watch", ORANGE, active=False,
             extra=[node("Amount", [0, -30], [label("0", 34, YELLOW, 5, bold=True)])]),
        node("Close", [width // 2 - 36, height // 2 - 36],
             [sprite("close", 56, 56, WHITE, 5), {"type": "BoxCollider"}, {"type": "UIButton"}]),
    ]
    return popup("YouNeedMoreBingoChips", {"type": "YouNeedMoreBingoChipsPopupController"}, view, window,
                 width=width, height=height)


def need_more_keys():
    width, height = 600, 500
    view = {"type": "YouNeedMoreKeysPopupView", "closeButton": "Window/Close", "grid": "Window/Grid",
            "loaderPrefab": LOADER, "localPrefabs": ["Popups/Shop/Items/NeedMoreKeys"]}
    window = [
        header("YOU NEED MORE KEYS", ORANGE, width, height),
        node("Grid", [0, -20], [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": ITEM_W,
                                 "cellHeight": ITEM_H}]),
        node("Close", [width // 2 - 36, height // 2 - 36],
             [sprite("close", 56, 56, WHITE, 5), {"type": "BoxCollider"}, {"type": "UIButton"}]),
    ]
    return popup("YouNeedMoreKeys", {"type": "YouNeedMoreKeysPopupController"}, view, window, width=width,
                 height=height)


def need_more_extra_time():
    width, height = 920, 520
    view = {"type": "YouNeedMoreExtraTimePopupView", "closeButton": "Window/Close", "adCard": "Window/Grid/Ad",
            "shopCard": "Window/Grid/Shop", "vipCard": "Window/Grid/Vip", "adRewardLabel": "Window/Grid/Ad/Amount",
            "grid": "Window/Grid", "adButton": "Window/Grid/Ad/Watch", "vipButton": "Window/Grid/Vip/Join"}
    shop_card = shop_item("Shop", "clock", DARK, "extra time")
    window = [
        header("MORE TIME?", ORANGE, width, height),
        node("Grid", [-ITEM_W - 20, -20], [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": ITEM_W + 20,
                                            "cellHeight": ITEM_H}], [
            card("Ad", None, "WATCH A VIDEO", "and get extra time", "Watch", "Watch", ORANGE,
                 extra=[node("Amount", [0, -30], [label("0", 34, YELLOW, 5, bold=True)])]),
            shop_card,
            card("Vip", None, "VIP CLUB", "Infinite extra time for members", "Join", "Join", PURPLE),
        ]),
        node("Close", [width // 2 - 36, height // 2 - 36],
             [sprite("close", 56, 56, WHITE, 5), {"type": "BoxCollider"}, {"type": "UIButton"}]),
    ]
    return popup("YouNeedMoreExtraTime", {"type": "YouNeedMoreExtraTimePopupController"}, view, window,
                 width=width, height=height)


def main():
    for name, sprite_name in ICONS.items():
        write(os.path.join(SHOP, "Icons", name + ".json"), icon(name, sprite_name))
    purchase_successful_animator()
    write(os.path.join(SHOP, "PurchaseSuccessful.json"), purchase_successful("PurchaseSuccessful", "PURCHASE SUCCESSFUL!"))
    write(os.path.join(SHOP, "PurchaseRestored.json"), purchase_successful("PurchaseRestored", "PURCHASE RESTORED"))
    write(os.path.join(SHOP, "WelcomeToTheVIPClub.json"), welcome_vip("WelcomeToTheVIPClub", False))
    write(os.path.join(SHOP, "WelcomeToTheVIPClubBonus.json"), welcome_vip("WelcomeToTheVIPClubBonus", True))
    write(os.path.join(SHOP, "ThankYouForWatchingAd.json"), thank_you())
    write(os.path.join(SHOP, "Verdane", "ThankYouForWatchingAd.json"), thank_you_verdane())
    for name, (icon_name, color, caption) in SHOP_ITEMS.items():
        write(os.path.join(SHOP, "Items", name + ".json"), shop_item(name, icon_name, color, caption))
    write(os.path.join(SHOP, "Items", "ShopItemLoader.json"), shop_item_loader())
    write(os.path.join(SHOP, "Shop.json"), shop())
    for name, (icon_name, color, caption) in NEED_MORE_ITEMS.items():
        write(os.path.join(SHOP, "Items", name + ".json"), shop_item(name, icon_name, color, caption))
    write(os.path.join(SHOP, "YouNeedMoreBingoChips.json"), need_more_chips())
    write(os.path.join(SHOP, "YouNeedMoreKeys.json"), need_more_keys())
    write(os.path.join(SHOP, "YouNeedMoreExtraTime.json"), need_more_extra_time())


if __name__ == "__main__":
    main()
