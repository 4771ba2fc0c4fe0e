#!/usr/bin/env python3
"""Writes the templates of the daily tasks, the reward popups, the level-up popups, the bonus wheel and
the kitty gift shop: popups in resources/Popups/Progression/ (second skin in Progression/Verdane/), the
task card and page in Progression/Items/, the two scenes in resources/Screens/, and their animators
and clips. Run it again after changing a layout here; the output is kept in the repository.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The sibling scripts are imported as modules: leave no compiled copies of them in the checkout.
sys.dont_write_bytecode = True
from make_shop_templates import (BLUE, DARK, GOLD, GREEN, ORANGE, PINK, PURPLE, WHITE, YELLOW, button, dim,  # noqa
                                 header, label, node, reward_view, sprite, write)

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
OUT = os.path.join(RES, "Popups", "Progression")
SCREENS = os.path.join(RES, "Screens")
CREAM = "#fdf6e3"
INK = "#1b2340"

SKINS = {
    "classic": {"folder": "", "window": BLUE, "header": ORANGE, "text": WHITE, "button": GREEN, "soft": DARK,
                "amount": YELLOW},
    # Amounts and counts on the cream window take a dark ink.
    "verdane": {"folder": "Verdane", "window": CREAM, "header": PURPLE, "text": INK, "button": PURPLE,
                "soft": "#efe4c8", "amount": "#9a5200"},
}

ICON_FIELDS = [("InstantBingo", "instantBingoIcon"), ("MoneyCell", "coinCellIcon"), ("DoubleXp", "doubleXPIcon"),
               ("WildCell", "wildIcon"), ("DoubleWildCell", "doubleWildIcon"), ("ChestCell", "chestIcon"),
               ("DoubleMoney", "doublePayoutIcon")]


def path_join(*parts):
    return "/".join(p for p in parts if p)


def popup(name, components, window, skin, width, height, animator="Popups/Animators/Popup"):
    comps = [{"type": "UIPanel", "depth": 1},
             {"type": "Animator", "controller": animator, "updateInRealTime": True}] + components
    return {"name": name, "layer": "UI", "components": comps,
            "children": [dim(), node("Window", components=[sprite("panel", width, height, skin["window"], 1, True)],
                                     children=window)]}


def close_button(width, height):
    return node("Close", [width // 2 - 36, height // 2 - 36],
                [sprite("close", 56, 56, WHITE, 6), {"type": "BoxCollider"}, {"type": "UIButton"}])


def progress(base, position, width=220, color=WHITE, label_y=-26):
    """A progress bar with its "{0}/{1}" label (TaskProgressView)."""
    bar = path_join(base, "Bar")
    return node(base.split("/")[-1], position, [
        {"type": "TaskProgressView", "label": path_join(base, "Label"), "progressBar": bar}], [
        node("Bar", components=[
            {"type": "UIProgressBar", "foregroundWidget": path_join(bar, "Fill"), "backgroundWidget": path_join(bar, "Back"),
             "value": 0}], children=[
            node("Back", components=[sprite("white", width, 18, [0, 0, 0, 0.35], 5)]),
            node("Fill", [-width // 2, 0], [sprite("white", width, 18, GOLD, 6, pivot="Left")])]),
        node("Label", [0, label_y], [label("0/0", 20, color, 6, bold=True)]),
    ])


def description(base, position, color, width=240):
    """A task text that can carry one power-up icon (BingoTaskDescriptionView)."""
    group = path_join(base, "Boosters")
    comp = {"type": "BingoTaskDescriptionView", "textLabel": path_join(base, "Text"), "boostersView": group,
            "boosterLabel1": path_join(group, "Before"), "boosterLabel2": path_join(group, "After"),
            "boostersTable": group}
    icons = []
    for i, (kind, field) in enumerate(ICON_FIELDS):
        comp[field] = path_join(group, "Icon" + kind)
        icons.append(node("Icon" + kind, components=[sprite("bolt" if i else "ball_b", 30, 30, WHITE, 6)],
                          active=False))
    return node(base.split("/")[-1], position, [comp], [
        node("Text", components=[label("", 22, color, 6, width=width, height=60, overflow="ShrinkContent")]),
        node("Boosters", components=[{"type": "UITable", "columns": 3, "pivot": "Center", "padding": [4, 0]}],
             active=False, children=[
                 node("Before", components=[label("", 22, color, 6)])] + icons + [
                 node("After", components=[label("", 22, color, 6)])]),
    ])


def task_card(skin, width=280, height=390):
    """A task card, top to bottom: the room's picture, the state panel (text, progress, button) and the
    task's reward; the state panels lay their parts out in the card's own coordinates."""
    text = skin["text"]
    comps, rows = reward_view("RewardRow", ("Coins", "Bingos", "Powerups"), max_width=width - 30, padding=10,
                              color=skin["amount"])
    return {"name": "TaskCard", "layer": "UI", "components": [
        {"type": "UIWidget", "width": width, "height": height},
        {"type": "TaskView", "lockedStateView": "Locked", "inProgressStateView": "InProgress",
         "rewardStateView": "Reward", "completedStateView": "Completed", "imageParent": "Image",
         "loading": "Image/Loading", "defaultImage": "Image/Default", "rewardView": "RewardRow"}], "children": [
        node("Background", components=[sprite("panel", width, height, skin["soft"], 2, True)]),
        # The room's portal is placed here at the factory's scale (about 90 x 110).
        node("Image", [0, 105], children=[
            node("Default", components=[sprite("ball_g", 130, 130, WHITE, 3)], active=False),
            node("Loading", components=[sprite("loading", 60, 60, WHITE, 3)])]),
        node("RewardRow", [0, -163], comps, rows),
        node("Locked", components=[{"type": "LockedStateView"}], children=[
            node("Icon", [0, -10], [sprite("key", 56, 56, WHITE, 5)]),
            node("Text", [0, -70], [label("Locked", 26, text, 5, bold=True)])]),
        node("InProgress", components=[
            {"type": "InProgressStateView", "playButton": "InProgress/Play", "description": "InProgress/Description",
             "progress": "InProgress/Progress"}], children=[
            description("InProgress/Description", [0, 10], text),
            progress("InProgress/Progress", [0, -36], color=text, label_y=-22),
            button("Play", "Play", [0, -108], GREEN, width=160, height=50, size=24, depth=5)]),
        node("Reward", components=[
            {"type": "RewardStateView", "rewardButton": "Reward/Collect", "description": "Reward/Description",
             "progress": "Reward/Progress"}], children=[
            description("Reward/Description", [0, 10], text),
            progress("Reward/Progress", [0, -36], color=text, label_y=-22),
            button("Collect", "Collect", [0, -108], ORANGE, width=160, height=50, size=24, depth=5)]),
        node("Completed", components=[{"type": "CompletedStateView", "description": "Completed/Description"}],
             children=[
            description("Completed/Description", [0, 10], text),
            node("Done", [0, -70], [sprite("daub", 50, 50, GREEN, 5)])]),
    ]}


def task_info(skin, width=520, height=70):
    """A task line of the quest mission popup: the text with its power-up icon and the done mark."""
    return {"name": "TaskInfo", "layer": "UI", "components": [
        {"type": "UIWidget", "width": width, "height": height},
        {"type": "TaskInfoController", "taskInfoView": ""},
        {"type": "TaskInfoView", "taskDescription": "Description", "taskOn": "Done"}], "children": [
        node("Background", components=[sprite("panel", width, height, skin["soft"], 2, True)]),
        description("Description", [-30, 0], skin["text"], width=width - 100),
        node("Done", [width // 2 - 35, 0], [sprite("daub", 40, 40, GREEN, 5)], active=False),
    ]}


def task_page():
    return node("TaskPage", components=[{"type": "UIWidget", "width": 900, "height": 400}])


def sequence_view(base, skin, position):
    text = skin["text"]
    return node("Sequence", position, [
        {"type": "DailyTasksSequenceView", "progressView": path_join(base, "Progress"),
         "completeView": path_join(base, "Complete"), "collectedView": path_join(base, "Collected")}], [
        node("Progress", components=[
            {"type": "DailyTasksSequenceProgressView", "title": path_join(base, "Progress/Title"),
             "daysLeftLabel": path_join(base, "Progress/DaysLeft"), "progressView": path_join(base, "Progress/Bar")}],
             children=[
                 node("Title", [-150, 10], [label("", 24, text, 4, bold=True)]),
                 node("DaysLeft", [-150, -22], [label("", 20, text, 4)]),
                 progress(path_join(base, "Progress/Bar"), [220, 10], width=260, color=text)]),
        node("Complete", components=[
            {"type": "DailyTasksSequenceCompleteView", "title": path_join(base, "Complete/Title"),
             "collectButton": path_join(base, "Complete/Collect")}], active=False, children=[
            node("Title", [-120, 0], [label("", 24, text, 4, bold=True)]),
            button("Collect", "Collect", [280, 0], ORANGE, width=180, height=56, size=24, depth=4)]),
        node("Collected", components=[{"type": "DailyTasksSequenceStateView"}], active=False, children=[
            node("Title", components=[label("Sequence reward collected!", 24, text, 4, bold=True)])]),
    ])


def timer(position, color, time_color=GOLD):
    return node("Timer", position, children=[
        node("Caption", [-70, 0], [label("New tasks in", 22, color, 4)]),
        node("Label", [70, 0], [label("00:00:00", 24, time_color, 4, bold=True)])])


def daily_tasks(skin):
    width, height = 1000, 640
    card = "Popups/Progression/Items/" + ("TaskCardVerdane" if skin["folder"] else "TaskCard")
    controller = {"type": "DailyTasksPopupController", "sequenceView": "Window/Sequence", "view": ""}
    common = {"itemPrefab": card, "timerLabel": "Window/Timer/Label", "timerView": "Window/Timer",
              "scrollView": "Window/List", "itemsParent": "Window/List/Pages", "closeButton": "Window/Close"}
    if not skin["folder"]:
        view = {"type": "DailyTasksPopupView", "centerOnChild": "Window/List/Pages",
                "pagePrefab": "Popups/Progression/Items/TaskPage", "cellWidth": 300, "buttons": "Window/Paging", **common}
        lst = node("List", [0, 30], [
            {"type": "UIPanel", "depth": 2, "clipping": "SoftClip", "baseClipRegion": [0, 0, 900, 400],
             "clipSoftness": [8, 0]},
            {"type": "UIScrollView", "movement": "Horizontal"}], [
            node("Pages", components=[{"type": "UICenterOnChild", "springStrength": 12, "nextPageThreshold": 60}])])
        paging = node("Paging", [0, 30], [
            {"type": "ScrollButtons", "leftButton": "Window/Paging/Left", "rightButton": "Window/Paging/Right",
             "centerOnChild": "Window/List/Pages", "scrollView": "Window/List"}], [
            node("Left", [-475, 0], [sprite("button", 40, 90, skin["header"], 5, True), {"type": "BoxCollider"},
                                     {"type": "UIButton"}]),
            node("Right", [475, 0], [sprite("button", 40, 90, skin["header"], 5, True), {"type": "BoxCollider"},
                                     {"type": "UIButton"}])])
        extra = [lst, paging]
    else:
        view = {"type": "DailyTasksPopupViewVerdane", "scrollBar": "Window/Bar", "tableView": "Window/List/Pages",
                **common}
        lst = node("List", [0, 30], [
            {"type": "UIPanel", "depth": 2, "clipping": "SoftClip", "baseClipRegion": [0, 0, 900, 400],
             "clipSoftness": [0, 8]},
            {"type": "UIScrollView", "movement": "Vertical", "verticalScrollBar": "Window/Bar"}], [
            node("Pages", [0, 190], [{"type": "UITable", "columns": 3, "padding": [10, 10], "pivot": "Top"}])])
        # The bar's own widget carries the alpha its fade-in runs on.
        bar = node("Bar", [470, 30], [
            {"type": "UIWidget", "width": 12, "height": 400},
            {"type": "UIScrollBar", "foregroundWidget": "Window/Bar/Thumb", "backgroundWidget": "Window/Bar/Back",
             "fillDirection": "TopToBottom"}], [
            node("Back", components=[sprite("white", 12, 400, [0, 0, 0, 0.2], 5)]),
            node("Thumb", components=[sprite("white", 12, 80, skin["header"], 6)])])
        extra = [lst, bar]
    window = [header("DAILY TASKS", skin["header"], width, height)] + extra + [
        sequence_view("Window/Sequence", skin, [0, -220]),
        timer([330, 250], skin["text"], skin["amount"] if skin["folder"] else GOLD),
        close_button(width, height)]
    if not skin["folder"]:
        return popup("DailyTasks", [controller, view], window, skin, width, height)
    return popup("DailyTasks", [controller, view], window, skin, width, height,
                 animator="Popups/Animators/DailyTasksVerdane")


def daily_tasks_verdane_animator():
    """The shared popup animator, whose opening ends by bringing the list to the active task."""
    with open(os.path.join(RES, "Popups", "Animators", "Popup.json")) as f:
        animator = json.load(f)
    for state in animator["layers"][0]["states"]:
        if state["name"] == "Appear":
            state["events"] = state.get("events", []) + [
                {"time": state["length"], "function": "MoveToCurrentActiveTask"}]
    write(os.path.join(RES, "Popups", "Animators", "DailyTasksVerdane.json"), animator)


def task_completed(skin):
    """The completed task's card. The second skin shows the task's prize under it, as no reward popup
    follows there; the classic skin's reward popup comes next and shows the prize, so its card stands
    alone and the prize is shown once."""
    verdane = bool(skin["folder"])
    card = "Popups/Progression/Items/" + ("TaskCardVerdane" if verdane else "TaskCard")
    view = {"type": "DailyTaskCompletedPopupView", "taskView": "Window/Card"}
    if verdane:
        width, height = 560, 640
        comps, rows = reward_view("Window/Reward", ("Coins", "Bingos", "Powerups"), color=skin["amount"])
        view["rewardView"] = "Window/Reward"
        window = [header("TASK COMPLETED!", skin["header"], width, height),
                  {"template": card, "name": "Card", "position": [0, 40]},
                  node("Reward", [0, -240], comps, rows)]
    else:
        width, height = 560, 520
        window = [header("TASK COMPLETED!", skin["header"], width, height),
                  {"template": card, "name": "Card", "position": [0, -20]}]
    return popup("DailyTaskCompleted", [{"type": "DailyTaskCompletedPopupController", "view": ""}, view], window,
                 skin, width, height)


def reward_popup(name, skin, big):
    width, height = (720, 520) if big else (620, 440)
    comps, rows = reward_view("Window/Reward", ("Coins", "Bingos", "Powerups", "DaubHints", "AutoDaubs", "Keys"),
                              color=skin["amount"])
    window = [node("Header", [0, height // 2 - 6], [sprite("button", width - 100, 70, skin["header"], 2, True)],
                   [node("Title", components=[label("", 34, WHITE, 3, bold=True)])]),
              node("Reward", [0, 20], comps, rows),
              button("Collect", "Collect", [0, -height // 2 + 60], skin["button"])]
    if big:
        window.insert(1, node("Burst", [0, 20], [sprite("ball_o", 300, 300, [1, 0.85, 0.3, 0.35], 2)]))
    view = {"type": "RewardPopupView", "rewardView": "Window/Reward", "titleLabel": "Window/Header/Title",
            "closeButton": "Window/Collect"}
    return popup(name, [{"type": "RewardPopupController"}, view], window, skin, width, height)


def promo(skin):
    width, height = 1000, 600
    card = "Popups/Progression/Items/" + ("TaskCardVerdane" if skin["folder"] else "TaskCard")
    controller = "DailyTasksPromoPopupControllerVerdane" if skin["folder"] else "DailyTasksPromoPopupController"
    panels, views = [], []
    for i in range(3):
        panels.append(node("Panel%d" % i, [-310 + 310 * i, 10], [{"type": "UIPanel", "depth": 3}],
                           [{"template": card, "name": "Card", "position": [0, 0]}]))
        views.append("Window/Panel%d/Card" % i)
    view = {"type": "DailyTasksPromoPopupView", "taskViews": views,
            "taskPanels": ["Window/Panel%d" % i for i in range(3)], "openDailyTasksButton": "Window/Open",
            "closeButton": "Window/Close"}
    window = [header("NEW: DAILY TASKS!", skin["header"], width, height)] + panels + [
        button("Open", "Daily Tasks", [0, -height // 2 + 55], skin["button"], width=300),
        close_button(width, height)]
    return popup("DailyTasksPromo", [{"type": controller, "view": ""}, view], window, skin, width, height)


def new_level(skin):
    width, height = 620, 480
    text = skin["text"]
    view = {"type": "NewLevelPopupView", "levelCounterTextLabel": "Window/Level/Label", "collectButton": "Window/Collect",
            "gridWithRewardsCounters": "Window/Rewards"}
    if skin["folder"]:
        # The second skin shows the rewards in a reward table of its own.
        comps, rows = reward_view("Window/Reward", ("Coins", "Bingos"), color=skin["amount"])
        rewards = node("Reward", [0, -40], comps, rows)
        view = {"type": "NewLevelPopupViewVerdane", "levelCounterTextLabel": "Window/Level/Label",
                "collectButton": "Window/Collect", "rewardView": "Window/Reward"}
    else:
        cell = node("Cell", children=[node("Icon", [0, 30], [sprite("icon_money", 64, 64, WHITE, 4)]),
                                      node("Label", [0, -30], [label("0", 34, GOLD, 4, bold=True)])])
        rewards = node("Rewards", [0, -40], [{"type": "UIGrid", "arrangement": "Horizontal", "cellWidth": 180,
                                              "cellHeight": 120, "pivot": "Center"}], [cell])
    window = [header("LEVEL UP!", skin["header"], width, height),
              node("Level", [0, 110], [sprite("ball_o", 130, 130, WHITE, 2)],
                   [node("Label", components=[label("1", 54, INK, 3, bold=True)])]),
              rewards,
              node("Caption", [0, -120], [label("Level rewards added to your balance", 22, text, 3)]),
              button("Collect", "Collect", [0, -height // 2 + 60], skin["button"])]
    return popup("NewLevel", [{"type": "NewLevelPopupController"}, view], window, skin, width, height)


VIP_SECTORS = ["Bonus", "Sector1", "Sector2", "Sector3", "Sector4", "Sector5"]


def new_level_vip(skin):
    width, height = 760, 620
    text = skin["text"]
    count = len(VIP_SECTORS)
    sector_nodes, lines = [], []
    for i in range(count):
        angle = math.radians(i * 360 / count)
        content = [label("BONUS" if i == 0 else "0", 22, INK, 7, bold=True)]
        sector_nodes.append(node("Sector%d" % i, [round(120 * math.sin(angle)), round(120 * math.cos(angle))],
                                 content))
        lines.append(node("Line%d" % i, components=[sprite("white", 4, 290, [1, 1, 1, 0.7], 6)],
                          rotation=180 / count + i * 180 / count))
    view = {"type": "NewLevelVIPPopupView", "levelCounterLabel": "Window/Level/Badge/Label",
            "getYourBonusButton": "Window/Level/GetBonus", "spinButton": "Window/Wheel/Spin",
            "collectButton": "Window/Result/Collect", "coinsRewardLabel": "Window/Result/Table/Coins/Label",
            "bingoRewardLabel": "Window/Result/Table/Bingos/Label", "rewardTable": "Window/Result/Table",
            "sectorLabels": ["Window/Wheel/Disc/Sector%d" % (i + 1) for i in range(count - 1)]}
    level = node("Level", children=[
        node("Badge", [0, 100], [sprite("ball_o", 130, 130, WHITE, 2)],
             [node("Label", components=[label("1", 54, INK, 3, bold=True)])]),
        node("Caption", [0, -10], [label("Welcome to your new VIP level!", 26, text, 3)]),
        button("GetBonus", "Get your bonus", [0, -height // 2 + 70], skin["button"], width=320)])
    wheel = node("Wheel", [0, -10], active=False, children=[
        node("Disc", [0, 20], [sprite("ball_n", 300, 300, WHITE, 5)], lines + sector_nodes),
        node("Pointer", [0, 182], [sprite("daub", 36, 36, GOLD, 8)]),
        button("Spin", "Spin!", [0, -height // 2 + 80], ORANGE, width=240)])
    result = node("Result", active=False, children=[
        node("Title", [0, 120], [label("YOUR BONUS", 40, GOLD, 4, bold=True)]),
        node("Table", [0, 20], [{"type": "UITable", "columns": 2, "pivot": "Center", "padding": [30, 0]}], [
            node("Coins", children=[node("Icon", [-50, 0], [sprite("coin", 52, 52, WHITE, 4)]),
                                    node("Label", [10, 0], [label("0", 36, skin["amount"], 4, bold=True, pivot="Left")])]),
            node("Bingos", children=[node("Icon", [-50, 0], [sprite("chip", 52, 52, WHITE, 4)]),
                                     node("Label", [10, 0], [label("0", 36, skin["amount"], 4, bold=True,
                                                                   pivot="Left")])])]),
        button("Collect", "Collect", [0, -height // 2 + 70], skin["button"])])
    window = [header("VIP LEVEL UP!", skin["header"], width, height), level, wheel, result]
    return popup("NewLevel", [{"type": "NewLevelVIPPopupController"}, view], window, skin, width, height,
                 animator="Popups/Animators/NewLevelVIP")


def new_level_vip_animator():
    groups = ["Window/Level", "Window/Wheel", "Window/Result"]

    def clip(name, shown, length=0, rotation=None, events=None):
        curves = [{"path": p, "property": "active", "keys": [[0, 1 if p in shown else 0]]} for p in groups]
        if rotation is not None:
            curves.append({"path": "Window/Wheel/Disc", "property": "rotation.z",
                           "keys": [[0, 0], [0.6, 420], [1.4, rotation - 120], [2.1, rotation - 8],
                                    [2.4, rotation]]})
        write(os.path.join(RES, "Popups", "Animations", name + ".json"), {"length": length, "curves": curves})
        state = {"name": name, "length": length, "clip": "Popups/Animations/" + name}
        if events:
            state["events"] = events
        return state

    states = [clip("NewLevelVIPLevel", ["Window/Level"]), clip("NewLevelVIPWheel", ["Window/Wheel"], 0.3),
              clip("NewLevelVIPResult", ["Window/Result"], 0.3)]
    transitions = [{"from": "NewLevelVIPLevel", "to": "NewLevelVIPWheel",
                    "conditions": [{"parameter": "wheel", "mode": "If"}]}]
    parameters = [{"name": "show", "type": "Bool"}, {"name": "wheel", "type": "Trigger"}]
    count = len(VIP_SECTORS)
    for i, sector in enumerate(VIP_SECTORS):
        # Three turns and the sector under the pointer (sector i stands at i sectors clockwise).
        end = 3 * 360 + round(i * 360 / count)
        events = [{"time": 2.4, "function": "BonusAnimationFinished"}] if i == 0 else None
        states.append(clip("NewLevelVIP" + sector, ["Window/Wheel"], 2.4, rotation=end, events=events))
        parameters.append({"name": sector, "type": "Trigger"})
        transitions.append({"from": "NewLevelVIPWheel", "to": "NewLevelVIP" + sector,
                            "conditions": [{"parameter": sector, "mode": "If"}]})
        if i:
            transitions.append({"from": "NewLevelVIP" + sector, "to": "NewLevelVIPResult", "exitTime": 1})
    with open(os.path.join(RES, "Popups", "Animators", "Popup.json")) as f:
        base = json.load(f)["layers"][0]
    write(os.path.join(RES, "Popups", "Animators", "NewLevelVIP.json"), {
        "parameters": parameters,
        "layers": [base, {"name": "Wheel", "default": "NewLevelVIPLevel", "states": states,
                          "transitions": transitions}]})


def bonus_wheel_reward(skin):
    width, height = 620, 440
    comps, rows = reward_view("Window/Reward", ("Coins", "Bingos"), color=skin["amount"])
    window = [header("CONGRATULATIONS!", skin["header"], width, height),
              node("Caption", [0, 110], [label("You won", 30, skin["text"], 3)]),
              node("Reward", [0, 20], comps, rows),
              button("Collect", "Collect", [0, -height // 2 + 60], skin["button"])]
    view = {"type": "BonusWheelRewardPopupView", "rewardView": "Window/Reward", "closeButton": "Window/Collect"}
    return popup("BonusWheelReward", [{"type": "BonusWheelRewardPopupController"}, view], window, skin, width,
                 height)


def welcome_hints(skin):
    width, height = 660, 420
    window = [node("Header", [0, height // 2 - 6], [sprite("button", width - 100, 70, skin["header"], 2, True)],
                   [node("Title", components=[label("WELCOME BONUS", 34, WHITE, 3, bold=True)])]),
              node("Character", [-200, -10]),
              node("Caption", [90, 60], [label("Free daub hints for", 28, skin["text"], 3)]),
              node("Message", [90, 0], [label("0 minutes", 44, GOLD, 3, bold=True)]),
              button("Ok", "Great!", [90, -height // 2 + 70], skin["button"])]
    view = {"type": "CharacterMessagePopupView", "title": "Window/Header/Title", "messageLabel": "Window/Message",
            "confirmBtnLabel": "Window/Ok/Label", "confirmBtn": "Window/Ok", "characterContainer": "Window/Character"}
    return popup("WelcomeBonusHints", [{"type": "WelcomeBonusHintsPopupController"}, view], window, skin, width,
                 height)


# ----- the bonus wheel scene -----

WHEEL_SECTORS = 12


def bonus_wheel_scene(verdane=False):
    """The wheel scene; the second skin's has its colours and marks the streak's days with a
    VerdaneDaysView (a lit and an unlit mark per day)."""
    radius = 230
    backdrop, title, ink = ("#f3e9d2", PURPLE, INK) if verdane else ("#1b2340", GOLD, WHITE)
    sectors, pegs = [], []
    for i in range(WHEEL_SECTORS):
        # Sector i stands i pitches clockwise from the top; its label points outwards.
        angle = -30 * i
        rad = math.radians(angle)
        sectors.append(node("Sector%d" % i, [round(-radius * 0.62 * math.sin(rad)), round(radius * 0.62 * math.cos(rad))],
                            [{"type": "RouletSectorUIController", "rewardCoinsCountLabel": "Wheel/Group/Sector%d/Label" % i}],
                            [node("Label", components=[label("0", 26, INK, 7, bold=True)])], rotation=angle))
        peg_rad = math.radians(angle + 15)
        pegs.append(node("Peg%d" % i, [round(-radius * math.sin(peg_rad)), round(radius * math.cos(peg_rad))],
                         [sprite("white", 10, 10, GOLD, 7)]))
        sectors.append(node("Line%d" % i, components=[sprite("white", 3, 2 * radius - 20, [1, 1, 1, 0.5], 6)],
                            rotation=angle + 15))
    days = []
    if verdane:
        for i in range(7):
            days.append(node("Day%d" % i, [-330 + 110 * i, 0], children=[
                node("On", components=[sprite("panel", 96, 70, PURPLE, 2, True)], active=False),
                node("Off", components=[sprite("panel", 96, 70, "#e2d4b4", 2, True)]),
                node("Title", [0, 10], [label("Day %d" % (i + 1), 20, INK, 3, bold=True)]),
                node("Spins", [0, -16], [label("2 spins" if i >= 4 else "1 spin", 16, INK, 3)])]))
        days_view = {"type": "VerdaneDaysView", "activeDays": ["Days/Day%d/On" % i for i in range(7)],
                     "inactiveDays": ["Days/Day%d/Off" % i for i in range(7)]}
    else:
        for i in range(7):
            days.append(node("Day%d" % i, [-330 + 110 * i, 0],
                             [sprite("bg_day_unreached", 96, 70, WHITE, 2, True, atlas="Atlases/Progression")], [
                node("Title", [0, 10], [label("Day %d" % (i + 1), 20, WHITE, 3, bold=True)]),
                node("Spins", [0, -16], [label("2 spins" if i >= 4 else "1 spin", 16, WHITE, 3)])]))
        days_view = {"type": "ClassicDaysView", "dayReachedColor": "#1b2340", "dayUnreachedColor": "#8a93b8",
                     "daysData": [{"bgSprite": "Days/Day%d" % i, "dayTitle": "Days/Day%d/Title" % i,
                                   "otherLabels": ["Days/Day%d/Spins" % i]} for i in range(7)]}
    reward_comps, reward_rows = reward_view("Result/Reward", ("Coins", "Bingos"), depth=22,
                                            color="#9a5200" if verdane else YELLOW)
    controller = {
        "type": "BonusWheelController", "daysView": "Days", "rewardView": "Result/Reward",
        "collectBtnTitleLabel": "Result/Collect/Label", "pointerSpinBtnLabel": "Wheel/Spin/Label",
        "pointerNode": "Wheel/Pointer", "rootAnimator": "", "pointerEvents": "Wheel/Pointer",
        "rouletSectorsUIControllers": ["Wheel/Group/Sector%d" % i for i in range(WHEEL_SECTORS)],
        "sectorsGroupNode": "Wheel/Group", "spinWheelButton": "Wheel/Spin",
        "fakePointer": "Wheel/FakePointer", "stretchingDuration": 0.6, "stretchingSpeed": 40, "maxSpeed": 360,
        "minSkipDuration": 2, "maxSkipDuration": 3, "minDragSectorsCount": 8, "maxDragSectorsCoun": 11}
    return {"name": "BonusWheel", "layer": "UI", "components": [
        {"type": "UIRoot", "manualHeight": 720}, {"type": "UIPanel", "depth": 0},
        {"type": "Animator", "controller": "Screens/Animators/BonusWheel"}, controller,
        {"type": "BonusWheelDaysChecker"}], "children": [
        node("Background", components=[sprite("white", 8, 8, backdrop, -10, anchor={"target": ""})]),
        node("Title", [0, 320], [label("BONUS WHEEL", 48, title, 1, bold=True)]),
        node("Wheel", [0, 40], children=[
            node("Group", components=[sprite("ball_n", 2 * radius, 2 * radius, WHITE, 5)],
                 children=sectors + pegs),
            node("Pointer", [0, radius + 14], [sprite("daub", 40, 40, PINK, 9),
                 {"type": "PointerEvents", "wheel": "Wheel/Group",
                  "pegs": ["Wheel/Group/Peg%d" % i for i in range(WHEEL_SECTORS)]}],
                 active=False),
            node("FakePointer", [0, radius + 14], [sprite("daub", 40, 40, PINK, 9)]),
            node("Spin", [0, 0], [sprite("ball_o", 120, 120, WHITE, 10), {"type": "BoxCollider"},
                                  {"type": "UIButton", "onClick": [{"target": "", "method": "OnSpinClick"}]}],
                 [node("Label", components=[label("SPIN", 30, INK, 11, bold=True)])])]),
        node("Days", [0, -270], [days_view], days),
        # The prize shows under the wheel in place of the days, as part of the scene: its one popup is
        # the congratulation that Collect opens.
        node("Result", [0, -270], active=False, children=[
            node("Reward", [-160, 0], reward_comps, reward_rows),
            node("Collect", [170, 0], [sprite("button", 260, 76, PURPLE if verdane else GREEN, 22, True),
                                       {"type": "BoxCollider"},
                                       {"type": "UIButton", "onClick": [{"target": "", "method": "OnCollectClick"}]}],
                 [node("Label", components=[label("Collect", 30, WHITE, 23, bold=True)])])]),
    ]}


def bonus_wheel_animator():
    folder = os.path.join(SCREENS, "Animations")

    def state(name, result, length=0):
        write(os.path.join(folder, name + ".json"),
              {"length": length, "curves": [{"path": "Result", "property": "active", "keys": [[0, result]]},
                                            {"path": "Days", "property": "active", "keys": [[0, 1 - result]]}]})
        return {"name": name, "length": length, "clip": "Screens/Animations/" + name}

    write(os.path.join(SCREENS, "Animators", "BonusWheel.json"), {
        "parameters": [{"name": "ClickSpin", "type": "Trigger"}, {"name": "SectorSelected", "type": "Trigger"},
                       {"name": "ClickCollect", "type": "Trigger"}, {"name": "FreeSpin", "type": "Bool"}],
        "layers": [{"default": "BonusWheelIdle", "states": [
            state("BonusWheelIdle", 0), state("BonusWheelSpinning", 0), state("BonusWheelSelected", 1, 0.3),
            state("BonusWheelCollected", 0)], "transitions": [
            {"from": "BonusWheelIdle", "to": "BonusWheelSpinning",
             "conditions": [{"parameter": "ClickSpin", "mode": "If"}]},
            {"from": "BonusWheelSpinning", "to": "BonusWheelSelected",
             "conditions": [{"parameter": "SectorSelected", "mode": "If"}]},
            {"from": "BonusWheelSelected", "to": "BonusWheelCollected",
             "conditions": [{"parameter": "ClickCollect", "mode": "If"}]}]}]})


# ----- the kitty gift shop -----

BOXES = 6


def kitty_gift_shop(verdane):
    boxes = []
    for i in range(BOXES):
        base = "Boxes/Box%d" % i
        boxes.append(node("Box%d" % i, [-375 + 150 * i, 40], [
            {"type": "Animator", "controller": "Screens/Animators/KittyBox"},
            {"type": "Box", "button": base + "/Lid", "scoreLabels": [base + "/Inside/Amount"],
             "icons": [base + "/Inside/Icon"], "useGameOverSprite": False, "animator": base}], [
            node("Inside", active=True, children=[
                node("Icon", [0, 20], [sprite("icon_money", 60, 60, WHITE, 3)]),
                node("Amount", [0, -40], [label("0", 26, YELLOW, 3, bold=True)])]),
            node("Lid", components=[sprite("panel", 130, 160, PINK if i % 2 else PURPLE, 4, True),
                                    {"type": "BoxCollider"}, {"type": "UIButton"}],
                 children=[node("Bow", [0, 20], [sprite("ball_o", 50, 50, GOLD, 5)]),
                           node("Tap", [0, -45], [label("?", 40, WHITE, 5, bold=True)])])]))
    if verdane:
        comps, rows = reward_view("Result/Reward", ("Coins", "Bingos"))
        controller = {"type": "KittyGiftShopControllerVerdane", "rewardView": "Result/Reward"}
        result = [node("Reward", [0, 0], comps, rows)]
    else:
        controller = {"type": "KittyGiftShopController", "coinsReward": "Result/Table/Coins",
                      "bingoReward": "Result/Table/Bingos", "coinsLabel": "Result/Table/Coins/Label",
                      "bingoLabel": "Result/Table/Bingos/Label", "rewardTable": "Result/Table"}
        result = [node("Table", [0, 0], [{"type": "UITable", "columns": 2, "pivot": "Center", "padding": [30, 0]}], [
            node("Coins", children=[node("Icon", [-50, 0], [sprite("coin", 52, 52, WHITE, 4)]),
                                    node("Label", [10, 0], [label("0", 36, YELLOW, 4, bold=True, pivot="Left")])]),
            node("Bingos", children=[node("Icon", [-50, 0], [sprite("chip", 52, 52, WHITE, 4)]),
                                     node("Label", [10, 0], [label("0", 36, YELLOW, 4, bold=True, pivot="Left")])])])]
    controller.update({"animator": "", "boxes": ["Boxes/Box%d" % i for i in range(BOXES)],
                       "collectButton": "Result/Collect"})
    return {"name": "KittyGiftShop", "layer": "UI", "components": [
        {"type": "UIRoot", "manualHeight": 720}, {"type": "UIPanel", "depth": 0},
        {"type": "Animator", "controller": "Screens/Animators/KittyGiftShop"}, controller], "children": [
        node("Background", components=[sprite("white", 8, 8, "#2a1b40", -10, anchor={"target": ""})]),
        node("Title", [0, 300], [label("KITTY GIFT SHOP", 48, GOLD, 1, bold=True)]),
        node("Hint", [0, 230], [label("Pick three gifts!", 30, WHITE, 1)]),
        node("Boxes", children=boxes),
        node("Result", [0, -200], active=False, children=result + [
            node("Collect", [0, -90], [sprite("button", 260, 76, GREEN, 4, True), {"type": "BoxCollider"},
                                       {"type": "UIButton"}],
                 [node("Label", components=[label("Collect", 30, WHITE, 5, bold=True)])])]),
    ]}


def kitty_animator():
    folder = os.path.join(SCREENS, "Animations")
    # A box shows its lid until it is tapped or revealed at the end.
    for name, lid in (("KittyBoxClosed", 1), ("KittyBoxOpen", 0)):
        write(os.path.join(folder, name + ".json"),
              {"length": 0, "curves": [{"path": "Lid", "property": "active", "keys": [[0, lid]]}]})
    write(os.path.join(SCREENS, "Animators", "KittyBox.json"), {
        "parameters": [{"name": "tap", "type": "Trigger"}, {"name": "gameOver", "type": "Trigger"}],
        "layers": [{"default": "KittyBoxClosed", "states": [
            {"name": "KittyBoxClosed", "length": 0, "clip": "Screens/Animations/KittyBoxClosed"},
            {"name": "KittyBoxOpen", "length": 0, "clip": "Screens/Animations/KittyBoxOpen"}],
            "transitions": [
                {"from": "KittyBoxClosed", "to": "KittyBoxOpen", "conditions": [{"parameter": "tap", "mode": "If"}]},
                {"from": "KittyBoxClosed", "to": "KittyBoxOpen",
                 "conditions": [{"parameter": "gameOver", "mode": "If"}]}]}]})
    for name, shown in (("KittyGiftShopChoosing", 0), ("KittyGiftShopOver", 1)):
        write(os.path.join(folder, name + ".json"),
              {"length": 0, "curves": [{"path": "Result", "property": "active", "keys": [[0, shown]]},
                                       {"path": "Hint", "property": "active", "keys": [[0, 1 - shown]]}]})
    write(os.path.join(SCREENS, "Animators", "KittyGiftShop.json"), {
        "parameters": [{"name": "show", "type": "Bool"}, {"name": "select", "type": "Trigger"},
                       {"name": "gameOver", "type": "Trigger"}],
        "layers": [{"default": "KittyGiftShopChoosing", "states": [
            {"name": "KittyGiftShopChoosing", "length": 0, "clip": "Screens/Animations/KittyGiftShopChoosing"},
            {"name": "KittyGiftShopOver", "length": 0, "clip": "Screens/Animations/KittyGiftShopOver"}],
            "transitions": [{"from": "KittyGiftShopChoosing", "to": "KittyGiftShopOver",
                             "conditions": [{"parameter": "gameOver", "mode": "If"}]}]}]})


def build_atlas():
    """The streak days' backgrounds, which the days view names "bg_day_reached" and "bg_day_unreached"."""
    import make_art

    def tinted(color):
        r, g, b = (int(color[i:i + 2], 16) / 255 for i in (1, 3, 5))
        return [[[p[0] * r, p[1] * g, p[2] * b, p[3]] for p in row] for row in make_art.sprite_panel()]

    make_art.write_atlas("Progression", [("bg_day_reached", tinted(GOLD), (20, 20, 20, 20)),
                                         ("bg_day_unreached", tinted("#5a6390"), (20, 20, 20, 20))], width=256)


def main():
    build_atlas()
    for skin in SKINS.values():
        folder = os.path.join(OUT, skin["folder"])
        write(os.path.join(folder, "DailyTasks.json"), daily_tasks(skin))
        write(os.path.join(folder, "DailyTaskCompleted.json"), task_completed(skin))
        write(os.path.join(folder, "Reward.json"), reward_popup("Reward", skin, False))
        write(os.path.join(folder, "RewardBig.json"), reward_popup("RewardBig", skin, True))
        write(os.path.join(folder, "DailyTasksPromo.json"), promo(skin))
        write(os.path.join(folder, "NewLevel.json"), new_level(skin))
        write(os.path.join(folder, "BonusWheelReward.json"), bonus_wheel_reward(skin))
        write(os.path.join(folder, "WelcomeBonusHints.json"), welcome_hints(skin))
    write(os.path.join(OUT, "Verdane", "NewLevelVIP.json"), new_level_vip(SKINS["verdane"]))
    new_level_vip_animator()
    daily_tasks_verdane_animator()
    write(os.path.join(OUT, "Items", "TaskCard.json"), task_card(SKINS["classic"]))
    card = task_card(SKINS["verdane"])
    card["name"] = "TaskCardVerdane"
    write(os.path.join(OUT, "Items", "TaskCardVerdane.json"), card)
    write(os.path.join(OUT, "Items", "TaskPage.json"), task_page())
    write(os.path.join(OUT, "Items", "TaskInfo.json"), task_info(SKINS["classic"]))
    write(os.path.join(SCREENS, "BonusWheel.json"), bonus_wheel_scene())
    write(os.path.join(SCREENS, "BonusWheelVerdane.json"), bonus_wheel_scene(verdane=True))
    bonus_wheel_animator()
    write(os.path.join(SCREENS, "KittyGiftShop.json"), kitty_gift_shop(False))
    write(os.path.join(SCREENS, "KittyGiftShopVerdane.json"), kitty_gift_shop(True))
    kitty_animator()


if __name__ == "__main__":
    main()
