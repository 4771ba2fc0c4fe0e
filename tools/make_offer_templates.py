#!/usr/bin/env python3
"""Writes the built-in offer screens and the offers manager's scene objects into resources/Offers/.

Every screen is a UI tree with a root panel, the shared popup animator (its hide animation ends with
OnDisappearAnimationFinished), a dimmed background that catches taps, and a window whose parts carry
UIElement ids for the offer actions. Run it again after changing the layouts here.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "resources", "Offers")
ATLAS = "Atlases/UI"


def node(name, position=None, components=None, children=None, active=True):
    n = {"name": name, "layer": "UI"}
    if not active:
        n["active"] = False
    if position:
        n["position"] = position
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def element(element_id):
    return {"type": "UIElement", "id": element_id}


def sprite(name, width, height, color, depth, sliced=False):
    s = {"type": "UISprite", "atlas": ATLAS, "spriteName": name, "width": width, "height": height,
         "color": color, "depth": depth}
    if sliced:
        s["spriteType"] = "Sliced"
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


def button(name, element_id, text, position, color, width=300, height=80, size=32):
    return node(name, position, [sprite("button", width, height, color, 3, True), {"type": "BoxCollider"},
                                 {"type": "UIButton"}, element(element_id)],
                [node("Label", components=[label(text, size, "#ffffff", 4, bold=True), element(element_id + "Label")])])


def close_button(position):
    return node("Close", position, [sprite("close", 60, 60, "#ffffff", 5), {"type": "BoxCollider"},
                                    {"type": "UIButton"}, element("CloseButton")])


def reward_row(name, icon, text, position):
    return node(name, position, children=[
        node("Icon", [-60, 0], [sprite(icon, 64, 64, "#ffffff", 4)]),
        node("Label", [-16, 0], [label(text, 40, "#ffe27a", 4, bold=True, pivot="Left")]),
    ])


def screen(name, title, accent, window_children, height=520, width=820):
    return {
        "name": name,
        "layer": "UI",
        "components": [
            {"type": "UIPanel", "depth": 1},
            {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
        ],
        "children": [
            node("Dim", components=[sprite("white", 8, 8, [0, 0, 0, 0.65], 0) | {"anchor": {"target": ""}},
                                    {"type": "BoxCollider"}]),
            node("Window", components=[sprite("panel", width, height, "#3d4f8f", 1, True)], children=[
                node("Title", [0, height // 2 - 26], [label(title, 38, "#ffffff", 3, bold=True), element("Title")],
                     [node("Plate", components=[sprite("button", width - 80, 72, accent, 2, True)])]),
                close_button([width // 2 - 34, height // 2 - 34]),
            ] + window_children),
        ],
    }


def welcome_pack():
    return screen("WelcomePackPopup", "WELCOME PACK", "#ff7a3d", [
        node("Message", [0, 150], [label("A warm welcome to the bingo hall!", 28, "#ffffff", 3, width=700, height=44,
                                         overflow="ShrinkContent")]),
        reward_row("Coins", "coin", "20,000", [-150, 60]),
        reward_row("Bingos", "chip", "200", [140, 60]),
        node("OldPrice", [0, -30], [label("", 28, "#b8c4f0", 3), element("OldPriceLabel")]),
        button("Buy", "BuyButton", "Buy", [0, -120], "#2fbf71", width=320, height=90, size=36),
        node("Loading", [0, -120], [label("Connecting to the store...", 24, "#ffffff", 5), element("Loading")],
             active=False),
        node("Timer", [0, -205], [sprite("clock", 36, 36, "#ffffff", 3), element("Timer")], [
            node("Label", [28, 0], [label("", 26, "#ffe27a", 3, bold=True, pivot="Left"), element("TimerLabel")])]),
    ])


def coins_sale():
    return screen("CoinsSalePopup", "RUNNING LOW?", "#e0497a", [
        node("Message", [0, 150], [label("Top up and keep playing!", 30, "#ffffff", 3, width=700, height=44,
                                         overflow="ShrinkContent")]),
        reward_row("Coins", "coin", "45,000", [-40, 50]),
        node("Badge", [270, 60], [sprite("button", 150, 56, "#ffcf3d", 3, True), element("Badge")],
             [node("Label", components=[label("+50%", 30, "#3d2a00", 4, bold=True)])]),
        button("Buy", "BuyButton", "Buy", [0, -100], "#2fbf71", width=320, height=90, size=36),
        node("Loading", [0, -100], [label("Connecting to the store...", 24, "#ffffff", 5), element("Loading")],
             active=False),
    ], height=480)


def flash_sale():
    return screen("FlashSalePopup", "FLASH SALE", "#9b51e0", [
        node("Message", [0, 150], [label("A bundle that will not wait long", 28, "#ffffff", 3, width=700, height=44,
                                         overflow="ShrinkContent")]),
        reward_row("Coins", "coin", "60,000", [-150, 66]),
        reward_row("Powerups", "bolt", "10", [140, 66]),
        node("Ordinary", [0, -16], [label("Limited time only", 28, "#b8c4f0", 3), element("Ordinary")]),
        node("Clock", [0, -16], [sprite("clock", 40, 40, "#ffffff", 3), element("Clock")], [
            node("TimeLabel", [30, 0], [label("", 34, "#ffe27a", 3, bold=True, pivot="Left"), element("TimeLabel")])],
             active=False),
        node("TimeIsUp", [0, -16], [label("Time is up!", 32, "#ff8a8a", 3, bold=True), element("TimeIsUp")],
             active=False),
        button("Buy", "BuyButton", "Buy", [0, -120], "#2fbf71", width=320, height=90, size=36),
        node("SoldOut", [0, -120], [sprite("button", 320, 90, "#6b6f86", 3, True), element("DisabledButton")],
             [node("Label", components=[label("Expired", 32, "#ffffff", 4, bold=True)])], active=False),
        node("Loading", [0, -200], [label("Connecting to the store...", 24, "#ffffff", 5), element("Loading")],
             active=False),
    ])


def watch_ad_chips():
    return screen("WatchAdChipsPopup", "FREE BINGO CHIPS", "#2f9bbf", [
        node("Message", [0, 140], [label("Watch a short video and get bingo chips for free.", 28, "#ffffff", 3,
                                         width=700, height=80, overflow="ShrinkContent")]),
        reward_row("Bingos", "chip", "10", [-20, 40]),
        node("Watch", [0, -100], [sprite("button", 320, 90, "#2fbf71", 3, True), {"type": "BoxCollider"},
                                  {"type": "UIButton"}, element("WatchButton")], [
            node("Ready", components=[label("Watch", 36, "#ffffff", 4, bold=True), {"type": "RewardedVideoStateView"},
                                      element("EnabledState")]),
            node("NotReady", components=[label("Loading...", 30, "#ffffff", 4), {"type": "RewardedVideoStateView"},
                                         element("DisabledState")], active=False),
        ]),
    ], height=480)


def ad_reward_confirm():
    return screen("AdRewardConfirmPopup", "THANK YOU!", "#2fbf71", [
        node("Message", [0, 90], [label("Here is your reward:", 30, "#ffffff", 3), element("Message")]),
        node("Prize", [0, 10], [label("", 44, "#ffe27a", 3, bold=True), element("Prize")]),
        button("Collect", "CollectButton", "Collect", [0, -110], "#2fbf71"),
    ], height=440, width=700)


def offers_root():
    """The manager's scene objects: the offer popup, the input blocker and the tray timer."""
    return {
        "name": "OffersUI",
        "layer": "UI",
        "components": [{"type": "UIRoot", "manualHeight": 720}],
        "children": [
            node("WaitIcon", components=[{"type": "UIPanel", "depth": 499},
                                         sprite("white", 8, 8, [0, 0, 0, 0.01], 0) | {"anchor": {"target": ""}},
                                         {"type": "BoxCollider"}], active=False),
            node("OfferPopup", components=[{"type": "UIPanel", "depth": 500}, {"type": "OfferPopup"}]),
            node("Tray", components=[{"type": "TimerView", "timerView": "Tray/Icon", "timerButton": "Tray/Icon",
                                      "timerLabel": "Tray/Icon/Label"}], children=[
                node("Icon", components=[{"type": "UIPanel", "depth": 9}, sprite("button", 190, 64, "#9b51e0", 1, True),
                                         {"type": "BoxCollider"}, {"type": "UIButton"}], children=[
                    node("Clock", [-62, 0], [sprite("clock", 40, 40, "#ffffff", 2)]),
                    node("Label", [16, 0], [label("00:00:00", 26, "#ffffff", 2, bold=True)]),
                ], active=False),
            ]),
        ],
    }


def main():
    os.makedirs(ROOT, exist_ok=True)
    screens = [welcome_pack(), coins_sale(), flash_sale(), watch_ad_chips(), ad_reward_confirm()]
    for s in screens:
        with open(os.path.join(ROOT, s["name"] + ".json"), "w") as f:
            json.dump(s, f, indent=2)
            f.write("\n")
    with open(os.path.join(ROOT, "LocalPopups.json"), "w") as f:
        json.dump({"templates": ["Offers/" + s["name"] for s in screens]}, f, indent=2)
        f.write("\n")
    with open(os.path.join(ROOT, "OffersUI.json"), "w") as f:
        json.dump(offers_root(), f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
