#!/usr/bin/env python3
"""Writes the quest screens: the quest popups into resources/Popups/Quest/ (the progress block they share
in Popups/Quest/Items/), the quest lobby into resources/Screens/Quest/ and the developer scene that
opens them all into resources/Screens/Test/TestQuestPopups.json.

The game has no quest: nothing of its own flow opens these; the test scene does, with sample values.
Every popup is the shared popup shape (root panel, the shared animator, a dimmed background, a window).
Run it again after changing a layout here; the output is kept in the repository.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shop_templates import (BLUE, DARK, GOLD, GREEN, ORANGE, PINK, PURPLE, WHITE, YELLOW, button, dim,  # noqa
                                 header, label, node, reward_view, sprite, write)
from make_progression_templates import description  # noqa: E402

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
OUT = os.path.join(RES, "Popups", "Quest")
SCREENS = os.path.join(RES, "Screens")
SOFT = "#c9d3f5"
INK = "#1b2340"
TICK = "PuzzlePartAppear"


def popup(name, controller, view, window, width, height, back_panel=False):
    """The shared popup shape; with back_panel the window's background has a panel of its own below the
    window's, so room art can be drawn between the two (the room-info popup's splash)."""
    components = [{"type": "UIPanel", "depth": 1},
                  {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
                  controller, view]
    back = sprite("panel", width, height, BLUE, 1, True)
    if back_panel:
        window_node = node("Window", components=[{"type": "UIPanel", "depth": 3}],
                           children=[node("Back", components=[{"type": "UIPanel", "depth": 1}, back])] + window)
    else:
        window_node = node("Window", components=[{"type": "UIPanel", "depth": 2}, back], children=window)
    return {"name": name, "layer": "UI", "components": components, "children": [dim(), window_node]}


def close_button(width, height):
    return node("Close", [width // 2 - 36, height // 2 - 36],
                [sprite("close", 56, 56, WHITE, 6), {"type": "BoxCollider"}, {"type": "UIButton"}])


def fill(width, height, color, depth):
    return sprite("button", width, height, color, depth, spriteType="Filled", pivot="Left", fillDirection="Horizontal")


def bar(path, position, width, color=GOLD, value=0):
    """A progress bar whose fill is its foreground widget."""
    return node(path.split("/")[-1], position, [
        sprite("button", width, 26, DARK, 4, True),
        {"type": "UIProgressBar", "foregroundWidget": path + "/Fill", "value": value}], [
        node("Fill", [-(width - 8) // 2, 0], [fill(width - 8, 20, color, 5)])])


def amazing():
    return popup("QuestAmazing", {"type": "QuestAmazingPopupController"},
                 {"type": "QuestAmazingPopupView", "closeButton": "Window/Continue"},
                 notice_window("AMAZING!", "You opened a new quest section!", ORANGE, "key"), 640, 460)


def amazing_completed():
    return popup("QuestAmazingCompleted", {"type": "QuestAmazingCompletedController"},
                 {"type": "QuestAmazingCompletedView", "closeButton": "Window/Continue"},
                 notice_window("AMAZING!", "Every room of this section is completed!", PURPLE, "icon_puzzle"), 640, 460)


def completed():
    return popup("QuestCompleted", {"type": "QuestCompletedPopupController"},
                 {"type": "QuestCompletedPopupView", "closeButton": "Window/Continue"},
                 notice_window("QUEST COMPLETED!", "You finished every mission of the quest.", GREEN, "icon_bingo"),
                 640, 460)


def notice_window(title, text, color, icon, width=640, height=460):
    return [header(title, color, width, height),
            node("Icon", [0, 60], [sprite(icon, 150, 150, WHITE, 5)]),
            node("Text", [0, -80], [label(text, 26, WHITE, 4, width=520, height=70, overflow="ShrinkContent")]),
            button("Continue", "Continue", [0, -height // 2 + 60], GREEN, depth=4)]


def loading():
    width, height = 640, 320
    window = [header("QUEST", ORANGE, width, height),
              node("Caption", [0, 30], [label("Loading the quest...", 28, WHITE, 4, bold=True)]),
              bar("Window/Bar", [0, -40], 480, GREEN),
              close_button(width, height)]
    return popup("QuestLoading", {"type": "QuestLoadingController"},
                 {"type": "QuestLoadingView", "loadingProgressBar": "Window/Bar", "closeButton": "Window/Close"},
                 window, width, height)


def progress_block(base, position, text):
    """One task of the progress block: its text, its bar with "n/m" and the star of a done task."""
    return node(base.split("/")[-1], position, [
        {"type": "QuestProgressBlockView", "taskProgressBar": base + "/Bar", "taskProgressCount": base + "/Bar/Count",
         "taskDescription": base + "/Description", "taskCompleteStar": base + "/Star", "fillTickSound": TICK}], [
        description(base + "/Description", [-80, 0], WHITE, width=190),
        node("Bar", [110, 0], [sprite("button", 170, 26, DARK, 4, True),
                               {"type": "UIProgressBar", "foregroundWidget": base + "/Bar/Fill", "value": 0}], [
            node("Fill", [-81, 0], [fill(162, 20, GOLD, 5)]),
            node("Count", components=[label("0/0", 18, WHITE, 6, bold=True)])]),
        node("Star", [220, 0], [sprite("daub", 30, 30, GOLD, 5)], active=False),
    ])


def progress_info():
    """The quest progress block (QuestProgressInfoView): the quest's icon and three task bars."""
    blocks = []
    for i, text in enumerate(["Win 3 bingos", "Daub 40 numbers", "Collect 2 chests"]):
        block = progress_block("Blocks/Task%d" % i, [40, 50 - 50 * i], text)
        # The description's sample text (a quest provider would set it).
        block["children"][0]["children"][0]["components"][0]["text"] = text
        blocks.append(block)
    return {"name": "QuestProgressInfo", "layer": "UI", "components": [
        {"type": "UIWidget", "width": 560, "height": 170},
        {"type": "QuestProgressInfoView", "iconAnchor": "Icon", "loading": "Icon/Loading",
         "questProgressBlocks": ["Blocks/Task%d" % i for i in range(3)]}], "children": [
        node("Back", components=[sprite("panel", 600, 180, DARK, 1, True)]),
        node("Icon", [-245, 0], children=[node("Loading", components=[sprite("loading", 56, 56, WHITE, 3)])]),
        node("Blocks", children=blocks),
    ]}


def mission():
    """The room-info popup of a quest room with the mission's tasks below it."""
    width, height = 960, 640
    view = {"type": "QuestMissionPopupView", "closeButton": "Window/Close", "titleUILabel": "Window/Title",
            "cardCostTextUILabel": "Window/Content/CardCost", "priceUILabel": "Window/Content/Price",
            "playersCountUILabel": "Window/Content/Players/Count", "playUIButton": "Window/Play",
            "loadingGroup": "Window/Loading", "loadingGameProgressBar": "Window/Loading/Bar",
            "lockGroup": "Window/Lock", "lockedTextUILabel": "Window/Lock/Text",
            "levelRequredUILabel": "Window/Lock/Level", "splashParent": "Window/Splash", "portalPanel": "Window",
            "vipClubButtonParent": "Window/VipParent", "content": "Window/Content",
            "contentPositionWithVIPButton": [-140, 110, 0], "puzzleView": "Window/Solo/Puzzle",
            "puzzlePanel": "Window/Solo/PuzzleFrame", "missionPanel": "Window/Mission", "tabbedInfo": "Window/Tabbed",
            "soloInfo": "Window/Solo", "tabbedPuzzleView": "Window/Tabbed/Puzzle",
            "tabbedPuzzlePanel": "Window/Tabbed/PuzzleFrame", "taskInfoControllers": ["Window/Mission/Progress"]}
    controller = {"type": "QuestMissionPopupController", "moreInfoButton": "Window/Mission/MoreInfo"}
    left = -140
    window = [
        node("Splash", [left, 170], [{"type": "UIPanel", "depth": 2, "clipping": "SoftClip",
                                      "baseClipRegion": [0, 0, 1000, 260]}], scale=[0.5, 0.5, 1]),
        node("Title", [left, 270], [label("Mission", 38, WHITE, 5, bold=True, width=560, height=54,
                                          overflow="ShrinkContent")]),
        node("Content", [left, 70], children=[
            node("CardCost", [-120, 0], [label("Card cost", 24, SOFT, 5)]),
            node("Chip", [20, 0], [sprite("chip", 40, 40, WHITE, 5)]),
            node("Price", [80, 0], [label("0", 30, WHITE, 5, bold=True)]),
            node("Players", [0, -40], children=[
                node("Caption", [-120, 0], [label("Players", 24, SOFT, 5)]),
                node("Count", [60, 0], [label("0", 30, WHITE, 5, bold=True)])])]),
        node("Loading", [left, -30], active=False, children=[
            node("Caption", [0, 26], [label("Loading the room...", 22, SOFT, 5)]),
            bar("Window/Loading/Bar", [0, 0], 420, GREEN)]),
        button("Play", "PLAY", [left - 90, -40], GREEN, width=220, height=68, size=28, depth=4),
        button("Close", "Close", [left + 150, -40], PINK, width=160, height=68, size=28, depth=4),
        node("Lock", [left, 20], [sprite("panel", 560, 130, [0.1, 0.12, 0.25, 0.95], 7, True)], active=False,
             children=[node("Text", [0, 20], [label("Unlocks at level {0}", 26, WHITE, 8, bold=True)]),
                       node("Level", [0, -30], [label("1", 24, GOLD, 8, bold=True)])]),
        node("VipParent", [left, -100]),
        # One room's puzzle; the tabbed layout (rooms in tabs) has its own.
        node("Solo", [330, 130], children=[
            {"name": "Puzzle", "template": "Popups/Items/PuzzleView", "scale": [0.55, 0.55, 1]},
            node("PuzzleFrame", components=[{"type": "UIPanel", "depth": 6}])]),
        node("Tabbed", [330, 130], active=False, children=[
            {"name": "Puzzle", "template": "Popups/Items/PuzzleView", "scale": [0.55, 0.55, 1]},
            node("PuzzleFrame", components=[{"type": "UIPanel", "depth": 6}])]),
        node("Mission", [0, -200], children=[
            node("Caption", [-300, 100], [label("MISSION", 24, GOLD, 5, bold=True)]),
            {"name": "Progress", "template": "Popups/Quest/Items/QuestProgressInfo", "position": [-60, 0]},
            button("MoreInfo", "More info", [340, 0], ORANGE, width=180, height=60, size=24, depth=5)]),
    ]
    return popup("QuestMission", controller, view, window, width, height, back_panel=True)


def over_bar(base, position, caption, icon):
    return node(base.split("/")[-1], position, [
        {"type": "QuestOverProgressBarView", "taskProgressBar": base + "/Bar", "taskProgressCount": base + "/Bar/Count",
         "fillTickSound": TICK}], [
        node("Icon", [-250, 0], [sprite(icon, 48, 48, WHITE, 4)]),
        node("Caption", [-150, 0], [label(caption, 24, WHITE, 4, bold=True)]),
        node("Bar", [90, 0], [sprite("button", 260, 30, DARK, 4, True),
                              {"type": "UIProgressBar", "foregroundWidget": base + "/Bar/Fill", "value": 0}], [
            node("Fill", [-126, 0], [fill(252, 24, GOLD, 5)]),
            node("Count", components=[label("0/0", 20, WHITE, 6, bold=True)])])])


def over():
    width, height = 720, 560
    view = {"type": "QuestOverView", "missionsProgressBarView": "Window/Missions",
            "chestProgressBarView": "Window/Chests", "boostersProgressBarView": "Window/Boosters",
            "iconAnchor": "Window/Icon", "loading": "Window/Icon/Loading",
            "fullFillDurationSeconds": 1.5, "closeButton": "Window/Ok"}
    window = [header("QUEST OVER", PURPLE, width, height),
              node("Icon", [0, 150], children=[node("Loading", components=[sprite("loading", 70, 70, WHITE, 4)])]),
              over_bar("Window/Missions", [0, 50], "Missions", "icon_xp"),
              over_bar("Window/Chests", [0, -20], "Chests", "key"),
              over_bar("Window/Boosters", [0, -90], "Boosters", "bolt"),
              button("Ok", "Ok", [0, -height // 2 + 60], GREEN)]
    return popup("QuestOver", {"type": "QuestOverController"}, view, window, width, height)


def promo():
    width, height = 760, 520
    view = {"type": "QuestPromoView", "openQuestButton": "Window/Open",
            "questBoostersCountLabel": "Window/Boosters/Count", "closeButton": "Window/Close"}
    window = [header("NEW: QUEST!", ORANGE, width, height),
              node("Text", [0, 110], [label("Play the quest rooms, open the chests and win the boosters!", 26, WHITE,
                                            4, width=620, height=80, overflow="ShrinkContent")]),
              node("Boosters", [0, 0], children=[
                  node("Icon", [-70, 0], [sprite("bolt", 80, 80, WHITE, 4)]),
                  node("Count", [10, 0], [label("x30", 44, YELLOW, 4, bold=True, pivot="Left")])]),
              button("Open", "Open the quest", [0, -height // 2 + 70], GREEN, width=320),
              close_button(width, height)]
    return popup("QuestPromo", {"type": "QuestPromoController"}, view, window, width, height)


def reward(name, kind, title, caption):
    width, height = 640, 460
    comps, rows = reward_view("Window/Reward", ("Coins", "Bingos", "Powerups", "Keys"))
    window = [header(title, ORANGE, width, height),
              node("Caption", [0, 110], [label(caption, 26, WHITE, 4)]),
              node("Reward", [0, 20], comps, rows),
              button("Collect", "Collect", [0, -height // 2 + 60], GREEN, depth=4)]
    return popup(name, {"type": kind + "Controller"},
                 {"type": kind + "View", "rewardView": "Window/Reward", "closeButton": "Window/Collect"},
                 window, width, height)


def room(name, kind, title, caption, unlocked):
    width, height = 700, 520
    view = {"type": kind + "View", "imageParent": "Window/Image", "loading": "Window/Image/Loading",
            "bgPanel": "Window", "animator": "", "closeButton": "Window/Continue"}
    image = node("Image", [0, 40], [{"type": "UIPanel", "depth": 3}], [
        node("Loading", components=[sprite("loading", 70, 70, WHITE, 2)])], scale=[1.4, 1.4, 1])
    window = [header(title, GREEN if unlocked else ORANGE, width, height), image,
              node("Caption", [0, -125], [label(caption, 26, WHITE, 4)])]
    if unlocked:
        view["lockPanel"] = "Window/Lock"
        window.append(node("Lock", [95, 125], [{"type": "UIPanel", "depth": 4}],
                           [node("Key", components=[sprite("key", 70, 70, GOLD, 1)])]))
    window.append(button("Continue", "Continue", [0, -height // 2 + 60], GREEN, depth=4))
    # The view makes its bundle queue when it has a picture to load.
    return popup(name, {"type": kind + "Controller"}, view, window, width, height)


# ----- the quest lobby -----

ROOM_W, ROOM_H = 200, 260


def unlock_description(base, text, count):
    return node(base.split("/")[-1], [0, -ROOM_H // 2 + 40], [
        {"type": "QuestUnlockDescriptionView", "descriptionLabel": base + "/Text",
         "sectionRewardCountLabel": base + "/Count"}], [
        node("Text", [0, 12], [label(text, 18, WHITE, 6, width=ROOM_W - 20, height=26, overflow="ShrinkContent")]),
        node("Count", [0, -14], [label(count, 20, YELLOW, 6, bold=True)])])


def quest_room(base, index, color):
    return node(base.split("/")[-1], components=[
        {"type": "UIWidget", "width": ROOM_W, "height": ROOM_H},
        {"type": "QuestRoomView", "imageParent": base + "/Image", "loading": base + "/Image/Loading",
         "defaultImage": base + "/Image/Default", "unlockDescriptionView": base + "/Unlock",
         "roomButton": base}, {"type": "BoxCollider"}, {"type": "UIButton"}], children=[
        node("Back", components=[sprite("panel", ROOM_W, ROOM_H, color, 3, True)]),
        node("Image", [0, 30], children=[
            node("Default", components=[sprite("ball_g", 120, 120, WHITE, 4)]),
            node("Loading", components=[sprite("loading", 50, 50, WHITE, 5)], active=False)]),
        node("Name", [0, ROOM_H // 2 - 24], [label("Room %d" % (index + 1), 22, WHITE, 5, bold=True)]),
        unlock_description(base + "/Unlock", "Win 3 rounds" if index else "Open", "")])


def quest_box(base, section):
    return node(base.split("/")[-1], components=[
        {"type": "UIWidget", "width": ROOM_W, "height": ROOM_H},
        {"type": "QuestBoxView", "boxButton": base, "unlockDescriptionView": base + "/Unlock"},
        {"type": "BoxCollider"}, {"type": "UIButton"}], children=[
        node("Back", components=[sprite("panel", ROOM_W, ROOM_H, PURPLE, 3, True)]),
        node("Chest", [0, 30], [sprite("button", 130, 100, GOLD, 4, True)],
             [node("Key", components=[sprite("key", 50, 50, WHITE, 5)])]),
        node("Name", [0, ROOM_H // 2 - 24], [label("Chest %d" % (section + 1), 22, WHITE, 5, bold=True)]),
        unlock_description(base + "/Unlock", "Complete the section", "x%d boosters" % (10 * (section + 1)))])


def quest_lobby():
    sections = 2
    rooms_per_section = 3
    items, rooms, boxes = [], [], []
    for s in range(sections):
        for r in range(rooms_per_section):
            path = "Scroll/Grid/Room%d_%d" % (s, r)
            items.append(quest_room(path, r, BLUE if s == 0 else DARK))
            rooms.append(path)
        path = "Scroll/Grid/Box%d" % s
        items.append(quest_box(path, s))
        boxes.append(path)
    controller = {"type": "QuestLobbyController", "lobbyScrollView": "Scroll", "centerOnChild": "Scroll/Grid",
                  "rooms": rooms, "loadersQueue": "", "buttons": "Paging", "questTimerView": "Top/Timer",
                  "questBoxes": boxes, "menuButtonAnchor": "Top/Menu", "menuButtonPath": "",
                  "shopButtonAnchor": "Top/Shop", "shopButtonPath": "", "backToLobbyButton": "Top/Back",
                  "boostersRewardField": ["Top/Boosters/Count"], "welcomeSound": "QuestLobbyWelcome"}
    top = node("Top", [0, 310], children=[
        node("Bar", components=[sprite("white", 1280, 100, DARK, 2)]),
        button("Back", "Lobby", [-550, 0], ORANGE, width=160, height=60, size=24, depth=4),
        node("Title", [-250, 0], [label("QUEST", 40, WHITE, 4, bold=True)]),
        node("Timer", [0, 0], [{"type": "QuestTimerView", "timeLeftLabel": "Top/Timer/Label"}], [
            node("Icon", [-110, 0], [sprite("clock", 40, 40, WHITE, 4)]),
            node("Label", [-80, 0], [label("", 26, YELLOW, 4, bold=True, pivot="Left")])]),
        node("Boosters", [260, 0], children=[
            node("Icon", [-40, 0], [sprite("bolt", 44, 44, WHITE, 4)]),
            node("Count", [-10, 0], [label("0", 28, YELLOW, 4, bold=True, pivot="Left")])]),
        node("Shop", [430, 0], [sprite("button", 90, 60, GREEN, 3, True)],
             [node("Icon", components=[sprite("coin", 40, 40, WHITE, 4)])]),
        node("Menu", [560, 0], [sprite("button", 90, 60, BLUE, 3, True),
                                {"type": "QuestSettingsButtonView", "loading": "Top/Menu/Loading",
                                 "iconAnchor": "Top/Menu/Icon", "loadersQueue": ""}], [
            node("Icon"),
            node("Loading", components=[sprite("loading", 36, 36, WHITE, 4)], active=False),
            node("Label", components=[label("MENU", 20, WHITE, 5, bold=True)])]),
    ])
    scroll = node("Scroll", [0, -20], [
        {"type": "UIPanel", "depth": 12, "clipping": "SoftClip", "baseClipRegion": [0, 0, 1120, 300],
         "clipSoftness": [8, 0]},
        {"type": "UIScrollView", "movement": "Horizontal"}], [
        node("Grid", [-440, 0], [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": 220,
                                  "cellHeight": ROOM_H},
                                 {"type": "UICenterOnChild", "springStrength": 12, "nextPageThreshold": 60}], items)])
    paging = node("Paging", [0, -20], [
        {"type": "ScrollButtons", "leftButton": "Paging/Left", "rightButton": "Paging/Right",
         "centerOnChild": "Scroll/Grid", "scrollView": "Scroll"}], [
        node("Left", [-590, 0], [sprite("button", 44, 110, ORANGE, 14, True), {"type": "BoxCollider"},
                                 {"type": "UIButton"}]),
        node("Right", [590, 0], [sprite("button", 44, 110, ORANGE, 14, True), {"type": "BoxCollider"},
                                 {"type": "UIButton"}])])
    footer = node("Footer", [0, -260], [label("Complete the rooms of a section to open its chest.", 24, SOFT, 4)])
    return {"name": "QuestLobby", "layer": "UI", "components": [
        {"type": "UIRoot", "manualHeight": 720, "depth": 1},
        {"type": "UIPanel", "depth": 10},
        {"type": "AssetBundlesLoadersQueue"},
        controller], "children": [
        node("Background", components=[sprite("white", 8, 8, "#16204a", 1) | {"anchor": {"target": ""}},
                                       {"type": "BoxCollider"}]),
        top, scroll, paging, footer]}


# ----- the developer scene -----

BUTTONS = [("amazingButton", "Amazing"), ("amazingCompletedButton", "Amazing completed"),
           ("completedButton", "Quest completed"), ("loadingButton", "Quest loading"),
           ("missionButton", "Mission"), ("overButton", "Quest over"), ("promoButton", "Promo"),
           ("rewardButton", "Reward"), ("yourRewardButton", "Your reward"),
           ("roomCompletedButton", "Room completed"), ("roomUnlockedButton", "Room unlocked"),
           ("questLobbyButton", "Quest lobby")]


def test_scene():
    controller = {"type": "QuestPopupsTestSceneController", "questLobby": "Screens/Quest/QuestLobby",
                  "statusLabel": "Status"}
    buttons = []
    columns = 3
    for i, (field, text) in enumerate(BUTTONS):
        x = -330 + 330 * (i % columns)
        y = 200 - 100 * (i // columns)
        name = field[0].upper() + field[1:]
        controller[field] = name
        buttons.append(button(name, text, [x, y], ORANGE if i < len(BUTTONS) - 1 else GREEN, width=280, height=70,
                              size=24, depth=2))
    return {"name": "TestQuestPopups", "layer": "UI", "components": [
        {"type": "UIRoot", "manualHeight": 720},
        {"type": "UIPanel", "depth": 0},
        controller,
        {"type": "EntityFileExample"}], "children": [
        node("Background", components=[sprite("white", 8, 8, INK, -10) | {"anchor": {"target": ""}}]),
        node("Title", [0, 310], [label("Quest popups", 30, WHITE, 4, bold=True)]),
        node("Status", [0, -310], [label("", 24, SOFT, 4)])] + buttons}


def main():
    write(os.path.join(OUT, "QuestAmazing.json"), amazing())
    write(os.path.join(OUT, "QuestAmazingCompleted.json"), amazing_completed())
    write(os.path.join(OUT, "QuestCompleted.json"), completed())
    write(os.path.join(OUT, "QuestLoading.json"), loading())
    write(os.path.join(OUT, "QuestMission.json"), mission())
    write(os.path.join(OUT, "QuestOver.json"), over())
    write(os.path.join(OUT, "QuestPromo.json"), promo())
    write(os.path.join(OUT, "QuestReward.json"), reward("QuestReward", "QuestRewardPopup", "SECTION REWARD",
                                                                 "You completed a quest section!"))
    write(os.path.join(OUT, "QuestYourReward.json"), reward("QuestYourReward", "QuestYourRewardPopup", "YOUR REWARD",
                                                                         "Here is what the quest brought you:"))
    write(os.path.join(OUT, "QuestRoomCompleted.json"),
          room("QuestRoomCompleted", "QuestRoomCompletedPopup", "ROOM COMPLETED!",
               "Every mission of this room is done!", False))
    write(os.path.join(OUT, "QuestRoomUnlocked.json"),
          room("QuestRoomUnlocked", "QuestRoomUnlockedPopup", "ROOM UNLOCKED!",
               "A new quest room is open!", True))
    write(os.path.join(OUT, "Items", "QuestProgressInfo.json"), progress_info())
    write(os.path.join(SCREENS, "Quest", "QuestLobby.json"), quest_lobby())
    write(os.path.join(SCREENS, "Test", "TestQuestPopups.json"), test_scene())


if __name__ == "__main__":
    main()
