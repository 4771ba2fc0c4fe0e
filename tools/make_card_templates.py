#!/usr/bin/env python3
"""Makes the templates of the exotic rooms in resources/: their cards and cells (Cards/Exotic/), the
loot, sockets and characters the cards use, the animators and clips of these parts, each game's
rules panel with its preview card (Cards/Exotic/Rules/), and the room templates the rooms' scenes
place (Rooms/Exotic/), each a copy of the classic room with the game's own controller and card.
The art comes from the atlas "Cards" (tools/make_card_art.py). Run it again after changing a layout;
the output is kept in the repository.
"""
import copy
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
UI = "Atlases/UI"
CARDS = "Atlases/Cards"
CARD_W, CARD_H = 316, 420
# Loot flies at this many UI units a second (the screen is 720 high).
LOOT_VELOCITY = 600
TRACK_COLORS = ["#ff5d73", "#3fa9f5", "#7bd389", "#ffd23f", "#c38bff"]


def node(name, pos=None, comps=None, children=None, active=True, scale=None):
    n = {"name": name, "layer": "UI"}
    if pos:
        n["position"] = pos
    if scale:
        n["scale"] = [scale, scale, 1]
    if not active:
        n["active"] = False
    n["components"] = comps or []
    if children:
        n["children"] = children
    return n


def sprite(w, h, name, atlas=UI, color=None, depth=1, kind=None, **extra):
    c = {"type": "UISprite", "atlas": atlas, "spriteName": name, "width": w, "height": h, "depth": depth}
    if kind:
        c["spriteType"] = kind
    if color:
        c["color"] = color
    c.update(extra)
    return c


def label(text, size, color="#ffffff", depth=5, bold=True, **extra):
    c = {"type": "UILabel", "text": text, "fontSize": size, "color": color, "depth": depth,
         "overflow": "ResizeFreely"}
    if bold:
        c["bold"] = True
    c.update(extra)
    return c


def write(path, value):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(value, f, indent=2)
        f.write("\n")


# ----- animators and clips -----

def trigger_states(triggers, default, states, extra_transitions=()):
    """A one-layer controller: a trigger moves from any state to its state."""
    return {
        "parameters": [{"name": t, "type": "Trigger"} for t in triggers],
        "layers": [{"default": default, "states": states,
                    "transitions": list(extra_transitions) +
                    [{"to": s, "conditions": [{"parameter": t, "mode": "If"}]} for t, s in triggers.items()]}],
    }


def write_animators():
    # A cell: a shake for a number not called, a mark that stays once daubed.
    write("Cards/Exotic/Animations/CellDaub", {
        "length": 0.2,
        "curves": [{"path": "Daubed", "property": "active", "keys": [[0, 1], [0.2, 1]]},
                   {"path": "Daubed", "property": "localScale.x", "keys": [[0, 1.4], [0.2, 1]]},
                   {"path": "Daubed", "property": "localScale.y", "keys": [[0, 1.4], [0.2, 1]]}]})
    write("Cards/Exotic/Animations/CellWrongDaub", {
        "length": 0.3,
        "curves": [{"path": "Number", "property": "localPosition.x",
                    "keys": [[0, 0], [0.05, -5], [0.1, 5], [0.15, -5], [0.2, 5], [0.3, 0]]}]})
    write("Cards/Exotic/Animators/Cell", trigger_states(
        {"Daub": "Daubed", "WrongDaub": "WrongDaub"}, "Idle",
        [{"name": "Idle", "length": 0},
         {"name": "Daubed", "length": 0.2, "clip": "Cards/Exotic/Animations/CellDaub"},
         {"name": "WrongDaub", "length": 0.3, "clip": "Cards/Exotic/Animations/CellWrongDaub"}],
        [{"from": "WrongDaub", "to": "Idle", "exitTime": 1}]))

    # A progress card: the won badge shows from its trigger until the next round.
    write("Cards/Exotic/Animations/CardPlay", {
        "length": 0, "curves": [{"path": "Won", "property": "active", "keys": [[0, 0]]}]})
    write("Cards/Exotic/Animations/CardWon", {
        "length": 0.5,
        "curves": [{"path": "Won", "property": "active", "keys": [[0, 1]]},
                   {"path": "Won", "property": "localScale.x", "keys": [[0, 0.4], [0.3, 1.15], [0.5, 1]]},
                   {"path": "Won", "property": "localScale.y", "keys": [[0, 0.4], [0.3, 1.15], [0.5, 1]]}],
        "events": []})
    write("Cards/Exotic/Animators/ProgressCard", trigger_states(
        {"Default": "Play", "Bingo": "Won"}, "Play",
        [{"name": "Play", "length": 0.1, "clip": "Cards/Exotic/Animations/CardPlay"},
         {"name": "Won", "length": 0.5, "clip": "Cards/Exotic/Animations/CardWon",
          "events": [{"time": 0.1, "function": "PlayVoiceBingo"}]}]))

    # A multi-bingo card: a badge per bingo count; each bingo's animation says its voice.
    voices = ["PlayVoiceBingo", "PlayVoiceDoubleBingo", "PlayVoiceTripleBingo", "PlayVoiceSuperBingo"]
    badges = ["Badges/Bingo1", "Badges/Bingo2", "Badges/Bingo3", "Badges/Bingo4"]
    write("Cards/Exotic/Animations/MultiBingoPlay", {
        "length": 0, "curves": [{"path": b, "property": "active", "keys": [[0, 0]]} for b in badges]})
    states = [{"name": "Play", "length": 0.1, "clip": "Cards/Exotic/Animations/MultiBingoPlay"}]
    for i, voice in enumerate(voices):
        clip = "Cards/Exotic/Animations/MultiBingo" + str(i + 1)
        write(clip, {"length": 0.5, "curves": [
            {"path": b, "property": "active", "keys": [[0, 1 if j == i else 0]]} for j, b in enumerate(badges)] + [
            {"path": badges[i], "property": "localScale.x", "keys": [[0, 0.4], [0.3, 1.2], [0.5, 1]]},
            {"path": badges[i], "property": "localScale.y", "keys": [[0, 0.4], [0.3, 1.2], [0.5, 1]]}]})
        states.append({"name": "Bingo" + str(i + 1), "length": 0.5, "clip": clip,
                       "events": [{"time": 0.1, "function": voice}]})
    write("Cards/Exotic/Animators/MultiBingoCard", trigger_states(
        {"Default": "Play", "Bingo": "Bingo1", "Bingo2": "Bingo2", "Bingo3": "Bingo3", "Bingo4": "Bingo4"},
        "Play", states))

    # A socket: a pop on every step, the full look on the last; its end reports the change over.
    def socket_animator(steps):
        step_states, triggers = [], {}
        for step in range(1, steps + 1):
            clip = "Cards/Exotic/Animations/Socket{0}of{1}".format(step, steps)
            full = 1 if step == steps else 0
            write(clip, {"length": 0.3, "curves": [
                {"path": "Full", "property": "active", "keys": [[0, full]]},
                {"path": "", "property": "localScale.x", "keys": [[0, 1], [0.15, 1.3], [0.3, 1]]},
                {"path": "", "property": "localScale.y", "keys": [[0, 1], [0.15, 1.3], [0.3, 1]]}]})
            step_states.append({"name": "Step" + str(step), "length": 0.3, "clip": clip,
                                "events": [{"time": 0.3, "function": "OnAnimationFinished"}]})
            triggers["Step" + str(step)] = "Step" + str(step)
        path = "Cards/Exotic/Animators/Socket" + str(steps)
        write(path, trigger_states(triggers, "Empty", [{"name": "Empty", "length": 0}] + step_states))
        return path

    # The flight: the plane flies a booster (its start and end call the view), a reached city bounces
    # and vanishes behind the plane.
    cities = 4
    write("Cards/Exotic/Animations/PlaneFly", {
        "length": 0.4, "curves": [{"path": "Plane", "property": "localPosition.y",
                                   "keys": [[0, 0], [0.2, 6], [0.4, 0]]}]})
    plane_states = [{"name": "Idle", "length": 0},
                    {"name": "Propeller", "length": 0.75, "clip": "Cards/Exotic/Animations/PlaneFly",
                     "events": [{"time": 0, "function": "OnPropellerStart"},
                                {"time": 0.25, "function": "OnPropellerMoving"},
                                {"time": 0.75, "function": "OnMovingFinished"}]},
                    {"name": "Turbine", "length": 1.5, "clip": "Cards/Exotic/Animations/PlaneFly",
                     "events": [{"time": 0, "function": "OnTurbineStart"},
                                {"time": 0.5, "function": "OnTurbineMoving"},
                                {"time": 1.5, "function": "OnMovingFinished"}]}]
    city_states = [{"name": "Idle", "length": 0}]
    for i in range(cities):
        clip = "Cards/Exotic/Animations/City" + str(i)
        path = "Landscape/City" + str(i)
        write(clip, {"length": 0.6, "curves": [
            {"path": path, "property": "localScale.x", "keys": [[0, 1], [0.3, 1.5], [0.6, 0]]},
            {"path": path, "property": "localScale.y", "keys": [[0, 1], [0.3, 1.5], [0.6, 0]]},
            {"path": path, "property": "active", "keys": [[0, 1], [0.59, 1], [0.6, 0]]}]})
        city_states.append({"name": "City" + str(i), "length": 0.6, "clip": clip,
                            "events": [{"time": 0.6, "function": "OnCitiesAnimationFinished"}]})
    triggers = ["Propeller", "Turbine"] + ["City" + str(i) for i in range(cities)]
    write("Cards/Exotic/Animators/Flight", {
        "parameters": [{"name": t, "type": "Trigger"} for t in triggers],
        "layers": [
            {"name": "Plane", "default": "Idle", "states": plane_states,
             "transitions": [{"from": "Propeller", "to": "Idle", "exitTime": 1},
                             {"from": "Turbine", "to": "Idle", "exitTime": 1},
                             {"to": "Propeller", "conditions": [{"parameter": "Propeller", "mode": "If"}]},
                             {"to": "Turbine", "conditions": [{"parameter": "Turbine", "mode": "If"}]}]},
            {"name": "Cities", "default": "Idle", "states": city_states,
             "transitions": [{"from": "City" + str(i), "to": "Idle", "exitTime": 1} for i in range(cities)] +
             [{"to": "City" + str(i), "conditions": [{"parameter": "City" + str(i), "mode": "If"}]}
              for i in range(cities)]},
        ]})
    return socket_animator


# ----- cells -----

def progress_cell(kind):
    """A cell of the progress and walk cards: a mark stays on a daubed cell (the cell's animation)."""
    return node("Cell", None, [
        sprite(58, 58, "card_cell", color="#fdf6e3", depth=2, kind="Sliced"),
        {"type": "BoxCollider"},
        {"type": "Animator", "controller": "Cards/Exotic/Animators/Cell"},
        {"type": kind, "defaultNumberLabel": "Number", "powerupAnchor": "PowerupAnchor", "filledGroup": "Filled"},
    ], [
        node("Daubed", None, [sprite(46, 46, "daub", CARDS, depth=3, alpha=0.85)], active=False),
        node("Filled", None, [], [node("Mark", None, [sprite(52, 52, "center", CARDS, depth=4)])], active=False),
        node("Number", None, [label("", 26, "#1b2340", depth=6)]),
        node("PowerupAnchor"),
    ])


def multi_bingo_cell():
    return node("Cell", None, [
        sprite(58, 58, "card_cell", color="#fdf6e3", depth=2, kind="Sliced"),
        {"type": "BoxCollider"},
        {"type": "Animator", "controller": "Cards/Exotic/Animators/Cell"},
        {"type": "MultiBingoCell", "daubSprite": "Daub", "defaultNumberLabel": "Number",
         "daubNumberLabel": "DaubNumber", "powerupAnchor": "PowerupAnchor", "filledGroup": "Filled"},
    ], [
        node("Daub", None, [sprite(52, 52, "daub", CARDS, depth=3)], active=False),
        node("Filled", None, [], [node("Mark", None, [sprite(52, 52, "center", CARDS, depth=4)])], active=False),
        node("Number", None, [label("", 26, "#1b2340", depth=6)]),
        node("DaubNumber", None, [label("", 26, "#ffffff", depth=6)], active=False),
        node("PowerupAnchor"),
    ])


# ----- cards -----

def header(color, title, title_x=0, size=26):
    return node("Header", [0, 172], [sprite(296, 48, "button", color=color, kind="Sliced")],
                [node("Title", [title_x, 0] if title_x else None, [label(title, size, depth=2)])])


def card_base(name, color, title, view, children, title_x=0, title_size=26):
    # The grid keeps a hidden cell's place (the walk card hides the centre under its character). A
    # drag on the card scrolls the card lines.
    return node(name, None, [
        sprite(CARD_W, CARD_H, "panel", color="#2c3a6b", depth=0, kind="Sliced"),
        {"type": "BoxCollider"}, {"type": "UIDragScrollView"},
        {"type": "Animator", "controller": view.pop("animator")},
        view,
    ], [header(color, title, title_x, title_size), node("Cells", None, [
        {"type": "UIGrid", "arrangement": "Vertical", "maxPerLine": 5, "cellWidth": 60, "cellHeight": 60,
         "pivot": "Center", "hideInactive": False}])] + children)


def won_badge(text="BINGO!"):
    return node("Won", [0, -176], [sprite(220, 54, "button", color="#ffb627", depth=22, kind="Sliced")],
                [node("Label", None, [label(text, 32, "#1b2340", depth=23)])], active=False)


def socket(name, pos, color, steps, socket_animator, with_label=True, size=40, icon=None):
    """A track's socket; its animator and label are referenced by fix_socket_refs once it is placed."""
    children = [node("Full", None, [sprite(size, size, "socket_full", CARDS, color=color, depth=11)], active=False)]
    if icon:
        children.append(node("Icon", None, [sprite(size - 14, size - 14, icon, CARDS, color=color, depth=12)]))
    values = {"type": "SocketView", "triggerNames": ["Step" + str(i) for i in range(1, steps + 1)]}
    if with_label:
        children.append(node("Label", [size * 0.5 + 20, 0], [label("0/" + str(steps), 18, depth=12)]))
        values["progressLabel"] = "Label"
    return node(name, pos, [sprite(size, size, "socket_empty", CARDS, color=color, depth=10),
                            {"type": "Animator", "controller": socket_animator(steps)},
                            {"type": "AnimationEvents"}, values], children)


def fix_socket_refs(card):
    """A socket's own animator, end reporter and label, by their paths from the card's root."""
    def walk(n, path):
        for c in n.get("components", []):
            if c.get("type") == "SocketView":
                c["animator"] = path
                c["animationEvents"] = path
                if "progressLabel" in c:
                    c["progressLabel"] = path + "/Label"
        for child in n.get("children", []):
            walk(child, (path + "/" if path else "") + child["name"])
    walk(card, "")


def multi_bingo_card():
    texts = ["BINGO!", "DOUBLE BINGO!", "TRIPLE BINGO!", "SUPER BINGO!"]
    badges = node("Badges", [0, -178], [], [
        node("Bingo" + str(i + 1), None, [sprite(250, 50, "button", color="#ffb627", depth=22, kind="Sliced")],
             [node("Label", None, [label(t, 28, "#1b2340", depth=23)])], active=False)
        for i, t in enumerate(texts)])
    card = card_base("MultiBingoCard", "#e2495b", "MULTI BINGO", {
        "type": "MultiBingoCardView", "animator": "Cards/Exotic/Animators/MultiBingoCard",
        "cellTemplate": "Cards/Exotic/MultiBingoCell", "cellsGrid": "Cells",
        "bingoCellTemplate": "Cards/Exotic/BingoMark"}, [badges])
    return card


def sockets_row(count, steps, socket_animator, spacing, y=-182, icon=None, with_label=True, size=40):
    start = -spacing * (count - 1) / 2 - (20 if with_label else 0)
    return node("Progress", None, [], [
        socket("Socket" + str(i), [start + spacing * i, y], TRACK_COLORS[i % len(TRACK_COLORS)], steps,
               socket_animator, with_label, size, icon)
        for i in range(count)])


def progress_card(name, color, title, tracks, steps, socket_animator, spacing, with_label=True, size=40):
    row = sockets_row(tracks, steps, socket_animator, spacing, with_label=with_label, size=size)
    row["components"] = [{"type": "AnimatedProgressView",
                          "socketViews": ["Progress/Socket" + str(i) for i in range(tracks)]}]
    card = card_base(name, color, title, {
        "type": "ProgressCardView", "animator": "Cards/Exotic/Animators/ProgressCard",
        "cellTemplate": "Cards/Exotic/ProgressCell", "cellsGrid": "Cells",
        "progressView": "Progress", "bingoTriggers": ["Bingo"]}, [row, won_badge()])
    fix_socket_refs(card)
    return card


def flight_card():
    city_steps = [6, 12, 18, 24]
    plane_x, step = -120, 10
    landscape = node("Landscape", [0, 0], [], [
        node("City" + str(i), [plane_x + step * s, 4], [sprite(40, 40, "city", CARDS, depth=8)])
        for i, s in enumerate(city_steps)])
    plane = node("Plane", [plane_x, 0], [sprite(58, 34, "plane", CARDS, depth=12)], [
        node("PropellerSocket", [0, 0], [{"type": "SocketView"}]),
        node("TurbineSocket", [0, 0], [{"type": "SocketView"}]),
    ])
    view = {"type": "HappyFlightProgressView",
            "socketViews": ["Flight/Plane/PropellerSocket", "Flight/Plane/TurbineSocket"],
            "lootCells": [{"Cells": ["Cards/Exotic/Loot/Propeller"]}, {"Cells": ["Cards/Exotic/Loot/Turbine"]}],
            "background": "Flight/Landscape", "animator": "Flight",
            "movementTriggers": ["Propeller", "Turbine"], "citiesTriggers": ["City" + str(i) for i in range(4)],
            "citiesSteps": city_steps, "oneStepDistance": -step, "lootAnimationVelocity": LOOT_VELOCITY,
            "propellerStartingTime": 0.25, "propellerMovingTime": 0.5,
            "turbineStartingTime": 0.5, "turbineMovingTime": 1.0}
    flight = node("Flight", [0, -180], [{"type": "Animator", "controller": "Cards/Exotic/Animators/Flight"}, view], [
        node("Sky", None, [sprite(296, 54, "panel", color="#7cc4f2", depth=6, kind="Sliced")]),
        node("Ground", [0, -22], [sprite(296, 8, "white", color="#5fae5a", depth=7)]),
        node("Finish", [plane_x + step * city_steps[-1] + 14, 0], [sprite(4, 44, "white", color="#ffffff", depth=7)]),
        landscape, plane])
    return card_base("FlightCard", "#2f7de1", "HAPPY FLIGHT", {
        "type": "HappyFlightCardView", "animator": "Cards/Exotic/Animators/ProgressCard",
        "cellTemplate": "Cards/Exotic/ProgressCell", "cellsGrid": "Cells",
        "progressView": "Flight", "bingoTriggers": ["Bingo"]}, [flight, won_badge()])


def walk_card(socket_animator, tracks=3, steps=3):
    row = sockets_row(tracks, steps, socket_animator, 90, icon="gem")
    row["components"] = [{"type": "LootProgressView",
                          "socketViews": ["Progress/Socket" + str(i) for i in range(tracks)],
                          "lootCells": [{"Cells": ["Cards/Exotic/Loot/Gem" + str(i)]} for i in range(tracks)],
                          "animatedCounter": "Counter", "lootAnimationVelocity": LOOT_VELOCITY}]
    counter = node("Counter", [122, 172], [label("0/" + str(tracks), 20, "#1b2340", depth=3),
                                           {"type": "AnimatedCounter", "progressLabel": "Counter"}])
    card = card_base("WalkCard", "#27ae60", "DWARFS KINGDOM", {
        "type": "AICardView", "animator": "Cards/Exotic/Animators/ProgressCard",
        "cellTemplate": "Cards/Exotic/WalkCell", "cellsGrid": "Cells",
        "progressView": "Progress", "bingoTriggers": ["Bingo"],
        "characterTemplate": "Cards/Exotic/Characters/Dwarf", "characterParent": "Character"},
        [row, counter, node("Character"), won_badge()], title_x=-22, title_size=22)
    fix_socket_refs(card)
    return card


# ----- loot and characters -----

def flight_loot(name, icon):
    return node(name, None, [{"type": "CurveLootCell", "objectToMove": "Icon", "pointCount": 6}],
                [node("Icon", None, [sprite(40, 40, icon, CARDS, depth=9)])])


def gem_loot(track):
    return node("Gem" + str(track), None, [
        {"type": "AILootCell", "objectToMove": "Icon", "sprite": "Icon/Sprite"}],
        [node("Icon", None, [], [node("Sprite", None, [sprite(36, 36, "gem", CARDS, color=TRACK_COLORS[track], depth=7)])])])


def dwarf():
    write("Cards/Exotic/Characters/DwarfSkeleton", {"animations": [
        {"name": "Idle", "duration": 1.0}, {"name": "Walk", "duration": 0.5}, {"name": "Collect", "duration": 0.6}]})
    views = []
    for side in ["Front", "Back", "Side"]:
        views.append(node(side, None, [{"type": "SkeletonGraphic", "skeletonData": "Cards/Exotic/Characters/DwarfSkeleton",
                                        "startingAnimation": "Idle", "startingLoop": True}],
                          [node("Figure", [0, 8], [sprite(50, 50, "dwarf", CARDS, depth=14)])],
                          active=side == "Front"))
    return node("Dwarf", None, [{"type": "AIDwarf", "front": "Front", "back": "Back", "side": "Side",
                                 "speed": 240, "collectingDelay": 0.2, "winAnimationDuration": 0.4,
                                 "lootActivationDelay": 0.1}], views)


# ----- rules panels with their preview cards -----

def rules(game, title, lines, preview):
    text = [node("Line" + str(i), [110, 50 - i * 34], [label(t, 19, "#ffffff", depth=4, bold=False)])
            for i, t in enumerate(lines)]
    return node(game + "Rules", None, [sprite(580, 236, "panel", color="#2c3a6b", depth=1, kind="Sliced")],
                [node("Title", [110, 90], [label(title, 28, "#ffb627", depth=4)])] + text + [preview])


def steps(times, values):
    """Keys that hold each value until the next one (the values are whole numbers)."""
    keys = []
    for i, (t, v) in enumerate(zip(times, values)):
        keys.append([t, v])
        if i + 1 < len(times):
            keys.append([times[i + 1] - 0.0001, v])
    return keys


def write_rules():
    """Each game's rules with a small card that plays itself: a clip steps the card animator's
    cellIndex (the cells row by row) and, for the progress cards, the track it moves."""
    games = [
        ("PharaohsTreasure", "MultiBingoCardAnimator", "Cards/Exotic/MultiBingoCard", "Multi Bingo",
         ["Every line on a card is a bingo,", "up to four bingos a card.", "No BINGO button and no bad calls:",
          "a line counts as you daub it."], [0, 5, 10, 15, 20, 6, 7, 8, 9], None, {}),
        ("PizzaTime", "ProgressCardAnimator", "Cards/Exotic/ProgressCard", "Pizza Time",
         ["Hidden numbers fill three tracks.", "Daub them to move their track.", "Fill all three to win."],
         [3, 8, 17, 11, 22], [(0, 1), (1, 1), (0, 2), (2, 1), (0, 3)], {"stepsForProgress": 3}),
        ("GiraffeFamily", "ProgressCardAnimator", "Cards/Exotic/TwoColumnsCard", "Giraffe Family",
         ["A column grows from the bottom", "over its daubed cells.", "Three columns three high win."],
         [20, 15, 10, 21, 16], [(0, 1), (0, 2), (0, 3), (1, 1), (1, 2)], {"stepsForProgress": 3}),
        ("HappyFlight", "ProgressCardAnimator", "Cards/Exotic/FlightCard", "Happy Flight",
         ["Numbers carry propellers (+1)", "and two turbines (+5).", "Fly 24 steps to win."],
         [0, 6, 12, 18, 24], [(0, 1), (1, 6), (0, 7), (1, 12), (0, 13)], {"stepsForProgress": 24}),
        ("DwarfsKingdom", "AICardAnimator", "Cards/Exotic/WalkCard", "Dwarfs Kingdom",
         ["The dwarf walks on daubed cells", "and picks up the gems he reaches.", "Fill the gem tracks to win."],
         [7, 17, 13, 11, 18], None,
         {"stepsForProgress": 3, "loots": [{"CellIndex": 18, "ProgressIndex": 0}, {"CellIndex": 11, "ProgressIndex": 1},
                                           {"CellIndex": 17, "ProgressIndex": 2}]}),
    ]
    for game, kind, card, title, lines, cells, tracks, extra in games:
        length = 1.2 * (len(cells) + 1)
        times = [1.2 * (i + 1) for i in range(len(cells))]
        curves = [{"path": "", "property": kind + ".cellIndex", "keys": steps([0] + times, [-1] + cells)}]
        if tracks:
            curves.append({"path": "", "property": kind + ".progressIndex",
                           "keys": steps([0] + times, [0] + [t for t, _ in tracks])})
            curves.append({"path": "", "property": kind + ".progressValue",
                           "keys": steps([0] + times, [0] + [v for _, v in tracks])})
        clip = "Cards/Exotic/Rules/Animations/" + game
        write(clip, {"name": game, "length": length, "curves": curves})
        values = {"type": kind, "cardView": "Preview/Card", "cellIndex": -1}
        values.update(extra)
        preview = node("Preview", [-180, 0], [{"type": "Animation", "clip": clip, "playAutomatically": True}, values],
                       [dict(node("Card", None, scale=0.5), template=card)])
        write("Cards/Exotic/Rules/" + game, rules(game, title, lines, preview))


# ----- the game-event bonus of the progress rooms -----

def bonus_view(game, tracks, icon):
    """The counters of the room's game event, one per track, for the special-bonus popup."""
    spacing = 150
    start = -spacing * (tracks - 1) / 2
    counters = [node("Counter" + str(i), [start + spacing * i, 0], [
        label("0/0", 26, depth=3), {"type": "AnimatedCounter", "progressLabel": "Counter" + str(i)}],
        [node("Icon", [0, 44], [sprite(44, 44, icon, CARDS, color=TRACK_COLORS[i], depth=2)])])
        for i in range(tracks)]
    return node(game + "Bonus", None, [{"type": "UIPanel", "depth": 2},
                                       {"type": "SpecialBonusView", "panel": "",
                                        "counters": ["Counter" + str(i) for i in range(tracks)]}], counters)


def write_bonus_views():
    write("Cards/Exotic/Bonus/PizzaTime", bonus_view("PizzaTime", 3, "socket_full"))
    write("Cards/Exotic/Bonus/DwarfsKingdom", bonus_view("DwarfsKingdom", 1, "gem"))


# ----- rooms -----

def write_rooms():
    with open(os.path.join(ROOT, "Rooms", "ClassicRoom.json")) as f:
        classic = json.load(f)
    rooms = [
        ("PharaohsTreasure", {"type": "MultiBingoGameController", "cardTemplate": "Cards/Exotic/MultiBingoCard"}),
        ("PizzaTime", {"type": "UpgradeGameController", "cardTemplate": "Cards/Exotic/ProgressCard",
                       "progressCount": 3, "stepsForProgress": 3, "progressCountForBingo": 3}),
        ("GiraffeFamily", {"type": "TwoColumnsGameController", "cardTemplate": "Cards/Exotic/TwoColumnsCard",
                           "progressCount": 5, "stepsForProgress": 3, "progressCountForBingo": 3}),
        ("HappyFlight", {"type": "HappyFlightGameController", "cardTemplate": "Cards/Exotic/FlightCard"}),
        ("DwarfsKingdom", {"type": "AIGameController", "cardTemplate": "Cards/Exotic/WalkCard",
                           "progressCount": 3, "stepsForProgress": 3, "progressCountForBingo": 3}),
    ]
    for game, controller in rooms:
        room = copy.deepcopy(classic)
        values = dict(room["components"][0])
        values.update(controller)
        values["rulesTemplate"] = "Cards/Exotic/Rules/" + game
        if os.path.exists(os.path.join(ROOT, "Cards", "Exotic", "Bonus", game + ".json")):
            values["specialBonus"] = "Cards/Exotic/Bonus/" + game
        values["playlistName"] = "GameSummerBeachMusic"
        room["components"][0] = values
        write("Rooms/Exotic/" + game, room)


def main():
    socket_animator = write_animators()
    write("Cards/Exotic/ProgressCell", progress_cell("ProgressCellView"))
    write("Cards/Exotic/WalkCell", progress_cell("AICellView"))
    write("Cards/Exotic/MultiBingoCell", multi_bingo_cell())
    write("Cards/Exotic/BingoMark", node("BingoMark", None, [sprite(56, 56, "bingo_mark", CARDS, depth=4)]))
    write("Cards/Exotic/MultiBingoCard", multi_bingo_card())
    write("Cards/Exotic/ProgressCard", progress_card("ProgressCard", "#ff7a3d", "PIZZA TIME", 3, 3, socket_animator, 100))
    write("Cards/Exotic/TwoColumnsCard",
          progress_card("TwoColumnsCard", "#f39c12", "GIRAFFE FAMILY", 5, 3, socket_animator, 60, with_label=False,
                        size=36))
    write("Cards/Exotic/FlightCard", flight_card())
    write("Cards/Exotic/WalkCard", walk_card(socket_animator))
    write("Cards/Exotic/Loot/Propeller", flight_loot("Propeller", "propeller"))
    write("Cards/Exotic/Loot/Turbine", flight_loot("Turbine", "turbine"))
    for track in range(4):
        write("Cards/Exotic/Loot/Gem" + str(track), gem_loot(track))
    write("Cards/Exotic/Characters/Dwarf", dwarf())
    write_rules()
    write_bonus_views()
    write_rooms()


if __name__ == "__main__":
    main()
