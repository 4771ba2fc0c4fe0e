#!/usr/bin/env python3
"""Writes the friends popups' templates into resources/Popups/Social/ (both skins)."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


def node(name, components=(), children=(), position=None, active=True):
    n = {"name": name, "layer": "UI", "components": list(components)}
    if position is not None:
        n["position"] = list(position)
    if not active:
        n["active"] = False
    if children:
        n["children"] = list(children)
    return n


def sprite(w, h, color, depth, name="button"):
    return {"type": "UISprite", "atlas": "Atlases/UI", "spriteName": name, "width": w, "height": h,
            "color": color, "depth": depth, "spriteType": "Sliced"}


def label(text, size, depth, width=None, color="#ffffff"):
    c = {"type": "UILabel", "text": text, "fontSize": size, "depth": depth, "color": color,
         "overflow": "ShrinkContent" if width else "ResizeFreely"}
    if width:
        c["width"] = width
        c["height"] = size + 10
    return c


def text(name, value, size, depth, position, width=None):
    return node(name, [label(value, size, depth, width)], position=position)


def button(name, caption, position, w=220, h=60, color="#ff7a3d", depth=3):
    return node(name, [sprite(w, h, color, depth), {"type": "BoxCollider"}, {"type": "UIButton"}],
                [text("Label", caption, 22, depth + 1, None)], position=position)


def avatar(prefix, position, size=110, depth=4):
    p = prefix + "/Avatar"
    return node("Avatar", [{"type": "AvatarController", "flagSprite": p + "/Flag", "avatar": p + "/View"}], [
        node("View", [{"type": "AvatarView", "avatarTexture": p + "/View/Picture", "frameTexture": p + "/View/Frame",
                       "loadingObject": p + "/View/Loading"}], [
            node("Picture", [{"type": "UITexture", "width": size, "height": size, "depth": depth}]),
            node("Frame", [{"type": "UITexture", "width": size + 10, "height": size + 10, "depth": depth + 1}]),
            node("Loading", [sprite(size, size, "#ffffff", depth, "avatar_default")]),
        ]),
        node("Flag", [{"type": "UISprite", "atlas": "Atlases/Flags", "spriteName": "00", "width": 42, "height": 28,
                       "color": "#ffffff", "depth": depth + 2}], position=[size // 2 - 10, -size // 2 + 10]),
    ], position=position)


def popup(name, controller, view, window_children, size=(900, 620)):
    w, h = size
    return node(name, [
        {"type": "UIPanel", "depth": 1},
        {"type": "Animator", "controller": "Popups/Animators/Popup", "updateInRealTime": True},
        controller, view,
    ], [
        node("Dim", [{"type": "UISprite", "atlas": "Atlases/UI", "spriteName": "white", "width": 8, "height": 8,
                      "color": [0, 0, 0, 0.6], "depth": 0, "anchor": {"target": ""}}, {"type": "BoxCollider"}]),
        node("Window", [sprite(w, h, "#3a2a6b", 1, "panel")], [
            node("Close", [sprite(56, 56, "#ffffff", 4, "close"), {"type": "BoxCollider"}, {"type": "UIButton"}],
                 position=[w // 2 - 30, h // 2 - 30]),
        ] + list(window_children)),
    ])


def row_view(kind, extra_fields, extra_children, prefix=""):
    fields = {"type": kind, "levelLabel": prefix + "Level", "avatar": prefix + "Avatar", "nameLabel": prefix + "Name",
              "nameObject": prefix + "Name", "facebookIcon": prefix + "Facebook"}
    fields.update(extra_fields)
    return [fields], [
        avatar(prefix.rstrip("/") if prefix else "", [-280, 0], 70) if prefix else avatar_root([-280, 0]),
        text("Level", "1", 22, 6, [-200, 0]),
        text("Name", "", 24, 6, [-40, 0], 240),
        node("Facebook", [sprite(30, 30, "#3b5998", 6)], position=[-320, 30], active=False),
    ] + extra_children


def avatar_root(position, size=70, depth=4):
    # References inside a row's own template are paths from the row's root.
    return node("Avatar", [{"type": "AvatarController", "flagSprite": "Avatar/Flag", "avatar": "Avatar/View"}], [
        node("View", [{"type": "AvatarView", "avatarTexture": "Avatar/View/Picture", "frameTexture": "Avatar/View/Frame",
                       "loadingObject": "Avatar/View/Loading"}], [
            node("Picture", [{"type": "UITexture", "width": size, "height": size, "depth": depth}]),
            node("Frame", [{"type": "UITexture", "width": size + 10, "height": size + 10, "depth": depth + 1}]),
            node("Loading", [sprite(size, size, "#ffffff", depth, "avatar_default")]),
        ]),
        node("Flag", [{"type": "UISprite", "atlas": "Atlases/Flags", "spriteName": "00", "width": 30, "height": 20,
                       "color": "#ffffff", "depth": depth + 2}], position=[size // 2 - 8, -size // 2 + 8]),
    ], position=position)


def friend_view():
    comps, children = row_view("FriendItemView", {"button": "", "dragScrollViews": [""]}, [])
    return node("FriendItemView", [sprite(700, 90, "#4b3a85", 3), {"type": "BoxCollider"}, {"type": "UIButton"},
                                   {"type": "UIDragScrollView"}] + comps, children)


def invitation_view():
    comps, children = row_view("InvitationItemView", {
        "button": "", "dragScrollViews": [""], "acceptButton": "Accept", "declineButton": "Decline", "line": "Line"}, [
        button("Accept", "Accept", [170, 0], 130, 54, "#2fbf71", 6),
        button("Decline", "Decline", [300, 0], 110, 54, "#c0392b", 6),
        node("Line", [sprite(680, 2, "#ffffff", 6)], position=[0, -45]),
    ])
    return node("InvitationItemView", [sprite(700, 90, "#4b3a85", 3), {"type": "BoxCollider"}, {"type": "UIButton"},
                                       {"type": "UIDragScrollView"}] + comps, children)


def item(kind):
    return node(kind, [{"type": "UIWidget", "width": 700, "height": 100}, {"type": kind}])


def friends():
    base = "Window/Center/Table"
    lists = []
    for name, kind, view, item_t, pos, extra in [
        ("Invitations", "InvitationsScrollView", "Popups/Social/Items/InvitationItemView",
         "Popups/Social/Items/InvitationItem", [0, 100],
         {"backgroundObject": base + "/Invitations/Background", "background": base + "/Invitations/Background",
          "oneItemBackgroundSize": 110}),
        ("Friends", "FriendsScrollView", "Popups/Social/Items/FriendItemView", "Popups/Social/Items/FriendItem",
         [0, -100], {}),
    ]:
        path = base + "/" + name
        fields = {"type": kind, "grid": path + "/Grid", "maxYAnchor": "Window/Center/MaxY",
                  "minYAnchor": "Window/Center/MinY", "viewTemplate": view, "itemTemplate": item_t,
                  "scrollView": path, "imageLoadersQueue": "ImageLoadersQueue"}
        fields.update(extra)
        children = [node("Grid", [{"type": "UIGrid", "arrangement": "Vertical", "cellWidth": 700, "cellHeight": 100}],
                         position=[0, 0])]
        if name == "Invitations":
            children.insert(0, node("Background", [sprite(720, 110, "#2c3a6b", 2)], active=False))
        lists.append(node(name, [{"type": "UIPanel", "depth": 2, "clipping": "SoftClip",
                                  "baseClipRegion": [0, 0, 720, 200], "clipSoftness": [0, 0]},
                                 {"type": "UIScrollView", "movement": "Vertical"}, fields], children, position=pos))
    center = node("Center", [], [
        node("MaxY", [], position=[0, 230]),
        node("MinY", [], position=[0, -260]),
        node("Search", [sprite(500, 56, "#2c3a6b", 2), {"type": "BoxCollider"},
                        {"type": "UIInput", "label": "Window/Center/Search/Text", "characterLimit": 32}],
             [text("Text", "", 24, 3, None)], position=[-80, 230]),
        button("Clear", "Clear", [230, 230], 100, 56, "#2c3a6b"),
        node("Table", [{"type": "UITable", "columns": 1}], lists, position=[0, 0]),
        button("AddFriends", "Add friends", [0, -270]),
    ], active=False)
    none = node("NoFriends", [{"type": "NoFriendsView", "addFriendButton": "Window/NoFriends/Add"}], [
        text("Message", "No friends yet. Add friends and play together!", 28, 3, [0, 60], 700),
        button("Add", "Add friends", [0, -60]),
    ], active=False)
    loading = text("Loading", "Loading...", 28, 3, [0, 0])
    t = popup("Friends",
              {"type": "FriendsPopupController", "loading": "Window/Loading", "imageLoadersQueue": "ImageLoadersQueue",
               "noFriendsView": "Window/NoFriends", "view": ""},
              {"type": "FriendsPopupView", "friendsScrollView": "Window/Center/Table/Friends",
               "invitationsScrollView": "Window/Center/Table/Invitations", "searchInput": "Window/Center/Search",
               "clearSearchFilterButton": "Window/Center/Clear", "friendsTable": "Window/Center/Table",
               "addFriendsButton": "Window/Center/AddFriends", "friendsCenter": "Window/Center",
               "closeButton": "Window/Close"},
              [text("Title", "Friends", 36, 3, [0, 280]), loading, center, none])
    t["children"].append(node("ImageLoadersQueue", [{"type": "ImageLoadersQueue"}]))
    return t


def add_friends():
    preview = "Window/Preview/"
    t = popup("AddFriends", {"type": "AddFriendsPopupController", "view": ""}, {
        "type": "AddFriendsPopupView", "newFriendInput": "Window/Search", "searchUserButton": "Window/SearchButton",
        "shareButton": "Window/Share", "facebookButton": "Window/Facebook", "friendPreview": "Window/Preview",
        "playfabIdLabel": "Window/MyId/Value", "copyToClipboardButton": "Window/MyId/Copy",
        "messageLabel": "Window/Message", "errorMessageLabel": "Window/Error",
        "powerupsRewardLabel": "Window/Reward/Value", "shareButtonPosition": [0, -240, 0], "closeButton": "Window/Close"}, [
        text("Title", "Add friends", 36, 3, [0, 280]),
        node("MyId", [], [text("Caption", "Your User ID:", 24, 3, [-250, 0]), text("Value", "", 26, 3, [0, 0], 300),
                          button("Copy", "Copy", [260, 0], 120, 50)], position=[0, 200]),
        node("Search", [sprite(480, 60, "#2c3a6b", 2), {"type": "BoxCollider"},
                        {"type": "UIInput", "label": "Window/Search/Text", "characterLimit": 32}],
             [text("Text", "", 24, 3, None)], position=[-90, 110]),
        button("SearchButton", "Search", [250, 110], 160, 60),
        text("Message", "Find players with their User ID and send them a friend request.", 22, 3, [0, 40], 760),
        node("Error", [label("", 22, 3, 760, "#ff6b6b")], position=[0, 40], active=False),
        node("Preview", [{"type": "FriendPreview", "levelLabel": preview + "Level", "avatar": preview + "Avatar",
                          "nameLabel": preview + "Name", "nameObject": preview + "Name",
                          "facebookIcon": preview + "Facebook", "addFriendButton": preview + "Add"}], [
            avatar("Window/Preview", [-250, 0], 80),
            text("Level", "1", 22, 6, [-170, 0]),
            text("Name", "", 24, 6, [0, 0], 240),
            node("Facebook", [sprite(30, 30, "#3b5998", 6)], position=[-290, 30], active=False),
            button("Add", "Add", [250, 0], 140, 56, "#2fbf71", 6),
        ], position=[0, -50], active=False),
        node("Reward", [], [text("Caption", "Invite a friend and get power-ups:", 22, 3, [-60, 0]),
                            text("Value", "0", 26, 3, [200, 0])], position=[0, -160]),
        button("Share", "Share link", [-150, -240]),
        button("Facebook", "Invite Facebook friends", [150, -240], 280, 60, "#3b5998"),
    ])
    t["children"].append(node("ImageLoadersQueue", [{"type": "ImageLoadersQueue"}]))
    return t


def friend_info(view_kind):
    stats = [("Bingos", "Total bingos"), ("Cards", "Cards played"), ("Rooms", "Rooms opened"),
             ("Collections", "Collections")]
    t = popup("FriendInfo", {"type": "FriendInfoPopupController", "view": ""}, {
        "type": view_kind, "userNameLabel": "Window/Name", "avatar": "Window/Avatar",
        "cardsPlayedLabel": "Window/Stats/Cards/Value", "collectionsCompletedLabel": "Window/Stats/Collections/Value",
        "completedRoomsLabel": "Window/Stats/Rooms/Value", "totalBingosLabel": "Window/Stats/Bingos/Value",
        "levelLabel": "Window/Levels/Classic/Level", "levelProgressBar": "Window/Levels/Classic/Bar",
        "levelLabelVIP": "Window/Levels/VIP/Level", "levelProgressBarVIP": "Window/Levels/VIP/Bar",
        "vipLevelGroup": "Window/Levels/VIP", "memberSinceDaysLabel": "Window/Member/Days",
        "daysLabel": "Window/Member/DaysWord", "memberSinceLabel": "Window/Member/Since", "userId": "Window/UserId/Value",
        "imageLoadersQueue": "ImageLoadersQueue", "removeFriendButton": "Window/Remove",
        "copyToClipboardButton": "Window/UserId/Copy", "closeButton": "Window/Close"}, [
        avatar("Window", [-300, 150], 150),
        text("Name", "", 32, 3, [40, 220], 420),
        node("UserId", [], [text("Value", "", 22, 3, [0, 0], 300), button("Copy", "Copy", [220, 0], 110, 48)],
             position=[40, 160]),
        node("Levels", [], [
            node(track, [], [
                text("Level", "1", 24, 3, [-130, 0]),
                node("Bar", [{"type": "UIProgressBar", "foregroundWidget": "Window/Levels/%s/Bar/Fill" % track,
                              "backgroundWidget": "Window/Levels/%s/Bar/Back" % track, "value": 0}], [
                    node("Back", [sprite(180, 22, "#2c3a6b", 3)]),
                    node("Fill", [dict(sprite(180, 22, "#2fbf71", 4), pivot="Left", spriteType="Filled",
                                       fillDirection="Horizontal")], position=[-90, 0]),
                ], position=[30, 0]),
            ], position=[0, y]) for track, y in (("Classic", 0), ("VIP", -40))
        ], position=[40, 90]),
        node("Stats", [], [
            node(key, [], [text("Caption", caption, 22, 3, [-120, 0]), text("Value", "0", 24, 3, [120, 0])],
                 position=[0, -45 * i]) for i, (key, caption) in enumerate(stats)
        ], position=[0, -20]),
        node("Member", [], [text("Caption", "Playing since", 22, 3, [-200, 0]), text("Since", "", 22, 3, [-40, 0]),
                            text("Days", "0", 22, 3, [100, 0]), text("DaysWord", "Days", 22, 3, [170, 0])],
             position=[0, -210]),
        button("Remove", "Unfriend", [0, -265], 200, 56, "#c0392b"),
    ])
    t["children"].append(node("ImageLoadersQueue", [{"type": "ImageLoadersQueue"}]))
    return t


def help_request():
    t = popup("FriendHelpRequest", {"type": "FriendHelpRequestPopupController", "view": ""}, {
        "type": "FriendHelpRequestPopupView", "userNameLabel": "Window/Name", "avatar": "Window/Avatar",
        "facebookIcon": "Window/Facebook", "imageLoadersQueue": "ImageLoadersQueue", "bingosView": "Window/Bingos",
        "powerupsView": "Window/Powerups", "buttonEnabledState": ["Window/Send"],
        "buttonDisabledState": ["Window/Waiting"], "sendButton": "Window/Send", "timerLabel": "Window/Waiting/Timer",
        "textLabel": "Window/Text", "bingosRewardLabel": "Window/Bingos/Value",
        "boostersRewardLabel": "Window/Powerups/Value", "closeButton": "Window/Close"}, [
        avatar("Window", [0, 150], 130),
        node("Facebook", [sprite(30, 30, "#3b5998", 6)], position=[60, 200], active=False),
        text("Name", "Your friend", 30, 3, [0, 60], 500),
        text("Text", "", 24, 3, [0, 0], 700),
        node("Bingos", [sprite(80, 80, "#ffcc33", 3)], [text("Value", "0", 24, 4, [0, -60])], position=[0, -90]),
        node("Powerups", [sprite(80, 80, "#33ccff", 3)], [text("Value", "0", 24, 4, [0, -60])], position=[0, -90],
             active=False),
        button("Send", "Send", [0, -220], 240, 64, "#2fbf71"),
        node("Waiting", [sprite(240, 64, "#777777", 3)], [text("Timer", "00:00:00", 24, 4, None)],
             position=[0, -220], active=False),
    ], size=(760, 600))
    t["children"].append(node("ImageLoadersQueue", [{"type": "ImageLoadersQueue"}]))
    return t


def unlock_more_levels():
    return popup("UnlockMoreLevels", {"type": "UnlockMoreLevelsPopupController"}, {
        "type": "UnlockMoreLevelsPopupView", "splashParent": "Window/Splash", "downloadButton": "Window/DownloadPanel/Download",
        "downloadPanel": "Window/DownloadPanel", "closeButton": "Window/Close"}, [
        text("Title", "More levels are waiting!", 34, 3, [0, 250], 700),
        node("Splash", [], position=[0, 20]),
        node("DownloadPanel", [{"type": "UIPanel", "depth": 4}], [button("Download", "Download", [0, -240], 280, 70,
                                                                          "#2fbf71")]),
    ])


def toggle(name, caption, position, group, w=200, h=56):
    return node(name, [sprite(w, h, "#2c3a6b", 3), {"type": "BoxCollider"},
                       {"type": "UIToggle", "group": group, "activeSprite": "%s/On"}],
                [node("On", [sprite(w, h, "#2fbf71", 4)]), text("Label", caption, 22, 5, None)], position=position)


def fix_toggle(t, path):
    for c in t["components"]:
        if c["type"] == "UIToggle" and "activeSprite" in c:
            c["activeSprite"] = path + "/On"
    return t


def starts_active(t):
    for c in t["components"]:
        if c["type"] == "UIToggle":
            c["startsActive"] = True
    return t


def claim_button(name, path, position):
    return node(name, [{"type": "ClaimGiftsButton", "enabledState": path + "/Enabled", "disabledState": path + "/Disabled",
                        "button": path, "enabledStateLabel": path + "/Enabled/Label",
                        "disabledStateLabel": path + "/Disabled/Label",
                        "disabledStateTimerLabel": path + "/Disabled/Timer"},
                       {"type": "UIWidget", "width": 200, "height": 60}, {"type": "BoxCollider"}, {"type": "UIButton"}], [
        node("Enabled", [sprite(200, 60, "#2fbf71", 5)], [text("Label", "Claim", 22, 6, None)]),
        node("Disabled", [sprite(200, 60, "#777777", 5)], [text("Label", "Claim", 20, 6, [0, 12]),
                                                             text("Timer", "", 16, 6, [0, -14])], active=False),
    ], position=position)


def gifts_kind(name, path, caption, empty):
    # A row of the claim tab: the kind's name and who sent, the gifts (or a word that none waits), the
    # send-back switch and the claim button.
    return node(name, [{"type": "GiftsView", "textLabel": path + "/Text",
                        "items": [path + "/Items/Gift%d" % i for i in range(5)], "sendBackToggle": path + "/SendBack",
                        "emptyObject": path + "/Empty"},
                       sprite(840, 120, "#4b3a85", 3)], [
        node("Caption", [dict(label(caption, 24, 4, 220), pivot="Left")], position=[-400, 32]),
        text("Text", "", 20, 4, [100, 32], 520),
        node("Items", [], [node("Gift%d" % i, [sprite(50, 50, "#ffcc33", 4)], position=[-370 + 56 * i, -22],
                                active=False) for i in range(5)]),
        node("Empty", [dict(label(empty, 20, 4, 330, "#c9c0e8"), pivot="Left", alignment="Left")], position=[-400, -22],
             active=False),
        fix_toggle(toggle("SendBack", "Send back", [40, -22], 0, 160, 44), path + "/SendBack"),
        claim_button("Claim", path + "/Claim", [300, -22]),
    ])


def game_gift(name, kind, path, extra=(), fields=None):
    comps = {"type": kind, "claimButton": path + "/Claim", "textLabel": path + "/Text"}
    comps.update(fields or {})
    return node(name, [comps, sprite(840, 90, "#4b3a85", 3)], list(extra) + [
        text("Text", "", 22, 4, [-90, 0], 560), button("Claim", "Claim", [300, 0], 180, 56, "#2fbf71", 5),
    ], active=False)


def reward_list(name, path):
    return node(name, [{"type": "InvitationRewardsScrollView", "grid": path + "/Grid", "maxYAnchor": "Window/Claim/MaxY",
                        "minYAnchor": "Window/Claim/MinY", "viewTemplate": "Popups/Social/Items/InvitationRewardItemView",
                        "itemTemplate": "Popups/Social/Items/InvitationRewardItem", "scrollView": "Window/Claim/Scroll",
                        "imageLoadersQueue": "ImageLoadersQueue"}, {"type": "UIWidget", "width": 840, "height": 10}], [
        node("Grid", [{"type": "UIGrid", "arrangement": "Vertical", "cellWidth": 760, "cellHeight": 90}]),
    ])


def gifts_popup():
    table = "Window/Claim/Scroll/Table"
    # The claim tab's rows stack from the top of its clipped view, centred across it; the tab resets
    # the view's own placement, so the view sits at the tab's origin.
    claim = node("Claim", [{"type": "ClaimingGiftsTabController", "bingoGiftViews": table + "/Bingos",
                            "powerupsGiftViews": table + "/Powerups", "claimBingosButton": table + "/Bingos/Claim",
                            "claimPowerupsButton": table + "/Powerups/Claim", "claimAllButton": "Window/Claim/ClaimAll",
                            "addFriendsButton": "Window/Claim/AddFriends", "sendButton": "Window/Claim/Send",
                            "giftFromGameView": table + "/GameGift", "giftFromVIPView": table + "/VipGift",
                            "inviteRewardsScrollView": table + "/InviteRewards",
                            "invitedRewardsScrollView": table + "/InvitedRewards",
                            "mainViewDragScrollView": "Window/Claim/Scroll", "scrollView": "Window/Claim/Scroll",
                            "table": table}], [
        node("MaxY", [], position=[0, 220]),
        node("MinY", [], position=[0, -200]),
        node("Scroll", [{"type": "UIPanel", "depth": 2, "clipping": "SoftClip", "baseClipRegion": [0, 0, 860, 410],
                         "clipSoftness": [0, 0]}, {"type": "UIScrollView", "movement": "Vertical"},
                        {"type": "UIWidget", "width": 860, "height": 410}, {"type": "BoxCollider"},
                        {"type": "UIDragScrollView", "scrollView": "Window/Claim/Scroll"}], [
            node("Table", [{"type": "UITable", "columns": 1, "pivot": "Top", "padding": [0, 4]}], [
                game_gift("GameGift", "GiftFromGameView", table + "/GameGift"),
                game_gift("VipGift", "GiftFromVIPView", table + "/VipGift", [node("Icon", [], position=[-370, 0])],
                          {"iconParent": table + "/VipGift/Icon"}),
                gifts_kind("Bingos", table + "/Bingos", "Bingo chips", "No bingo chips from friends yet"),
                gifts_kind("Powerups", table + "/Powerups", "Power-ups", "No power-ups from friends yet"),
                reward_list("InviteRewards", table + "/InviteRewards"),
                reward_list("InvitedRewards", table + "/InvitedRewards"),
            ], position=[0, 203]),
        ]),
        button("ClaimAll", "Claim all", [-260, -250], 220, 60, "#2fbf71"),
        button("AddFriends", "Add friends", [0, -250]),
        button("Send", "Send gifts", [260, -250]),
    ])
    send = node("Send", [{"type": "SendingGiftsTabController", "view": "Window/Send", "tabToggle": "Window/Tabs/Send"},
                         {"type": "SendingGiftsTabView", "giftsScrollView": "Window/Send/List",
                          "sendBingosButton": "Window/Send/SendBingos", "sendPowerupsButton": "Window/Send/SendPowerups",
                          "selectAllToggle": "Window/Send/SelectAll", "bingoModeToggle": "Window/Send/BingoMode",
                          "noFriendsObject": "Window/Send/NoFriends"}], [
        node("MaxY", [], position=[0, 200]),
        node("MinY", [], position=[0, -190]),
        fix_toggle(toggle("SelectAll", "Select all", [-300, 200], 0), "Window/Send/SelectAll"),
        starts_active(fix_toggle(toggle("BingoMode", "Bingo chips", [300, 200], 0), "Window/Send/BingoMode")),
        node("List", [{"type": "UIPanel", "depth": 2, "clipping": "SoftClip", "baseClipRegion": [0, -10, 860, 360],
                       "clipSoftness": [0, 0]}, {"type": "UIScrollView", "movement": "Vertical"},
                      {"type": "GiftsScrollView", "grid": "Window/Send/List/Grid", "maxYAnchor": "Window/Send/MaxY",
                       "minYAnchor": "Window/Send/MinY", "viewTemplate": "Popups/Social/Items/SendingGiftItemView",
                       "itemTemplate": "Popups/Social/Items/SendingGiftItem", "scrollView": "Window/Send/List",
                       "imageLoadersQueue": "ImageLoadersQueue"}], [
            node("Grid", [{"type": "UIGrid", "arrangement": "Vertical", "cellWidth": 760, "cellHeight": 90}],
                 position=[0, 120]),
        ]),
        node("NoFriends", [], [
            text("Message", "No friends to send gifts to yet.", 28, 3, [0, 30], 760),
            text("Hint", "Add friends on the Claim tab and send them bingo chips and power-ups!", 22, 3, [0, -20], 760),
        ], active=False),
        button("SendBingos", "Send bingo chips", [0, -250], 280, 60, "#2fbf71"),
        button("SendPowerups", "Send power-ups", [0, -250], 280, 60, "#2fbf71"),
    ], active=False)
    request = node("Request", [{"type": "RequestingGiftsTabController", "requestBingosButton": "Window/Request/Bingos",
                                "requestPowerupsButton": "Window/Request/Powerups"}], [
        text("Message", "Ask your friends for a gift", 28, 3, [0, 120], 700),
        button("Bingos", "Ask for bingo chips", [0, 0], 320, 64),
        button("Powerups", "Ask for power-ups", [0, -100], 320, 64),
    ], active=False)
    tabs = node("Tabs", [], [fix_toggle(toggle(n, c, [x, 0], 41), "Window/Tabs/" + n)
                             for n, c, x in (("Claim", "Claim", -220), ("Send", "Send", 0), ("Request", "Request", 220))],
                position=[0, 270])
    t = popup("Gifts", {"type": "GiftsPopupController", "claimingGiftsTabController": "Window/Claim",
                        "sendingGiftsTabController": "Window/Send", "requestingGiftsTabController": "Window/Request",
                        "imageLoadersQueue": "ImageLoadersQueue"},
              {"type": "GiftsPopupView", "claimToggle": "Window/Tabs/Claim", "sendToggle": "Window/Tabs/Send",
               "requestToggle": "Window/Tabs/Request", "claimTab": "Window/Claim", "sendTab": "Window/Send",
               "requestTab": "Window/Request", "closeButton": "Window/Close"},
              [tabs, claim, send, request], size=(940, 640))
    t["children"].append(node("ImageLoadersQueue", [{"type": "ImageLoadersQueue"}]))
    return t


def invitation_reward_view():
    return node("InvitationRewardItemView", [sprite(760, 84, "#4b3a85", 3), {"type": "UIDragScrollView"},
                                             {"type": "InvitationRewardItemView", "acceptButton": "Accept",
                                              "levelLabel": "Level", "avatar": "Avatar", "textLabel": "Text"}], [
        avatar_root([-320, 0], 64), text("Level", "1", 20, 6, [-260, 0]), text("Text", "", 20, 6, [-20, 0], 400),
        button("Accept", "Claim", [290, 0], 140, 54, "#2fbf71", 6),
    ])


def sending_gift_view():
    return node("SendingGiftItemView", [sprite(760, 84, "#4b3a85", 3), {"type": "UIDragScrollView"},
                                        {"type": "SendingGiftItemView", "toggle": "Toggle", "levelLabel": "Level",
                                         "avatar": "Avatar", "nameLabel": "Name", "nameObject": "Name",
                                         "dragScrollViews": [""], "coolDownTimerLabel": "Timer",
                                         "textureShader": "Unlit/Transparent Colored",
                                         "coolDownTextureShader": "Unlit/Transparent Colored Grayscale",
                                         "facebookIcon": "Facebook", "flag": "Avatar/Flag"}], [
        avatar_root([-320, 0], 64), text("Level", "1", 20, 6, [-260, 0]), text("Name", "", 22, 6, [-60, 0], 260),
        node("Facebook", [sprite(28, 28, "#3b5998", 6)], position=[-350, 28], active=False),
        node("Timer", [label("00:00:00", 20, 6)], position=[150, 0], active=False),
        node("Toggle", [sprite(56, 56, "#2c3a6b", 6), {"type": "BoxCollider"},
                        {"type": "UIToggle", "activeSprite": "Toggle/On"}],
             [node("On", [sprite(40, 40, "#2fbf71", 7)])], position=[320, 0]),
    ])


def write(path, template):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as out:
        json.dump(template, out, indent=2)
        out.write("\n")


def main():
    write("Popups/Social/Friends", friends())
    write("Popups/Social/Items/FriendItemView", friend_view())
    write("Popups/Social/Items/InvitationItemView", invitation_view())
    write("Popups/Social/Items/FriendItem", item("FriendItem"))
    write("Popups/Social/Items/InvitationItem", item("InvitationItem"))
    write("Popups/Social/AddFriends", add_friends())
    write("Popups/Social/FriendInfo", friend_info("FriendInfoPopupView"))
    write("Popups/Social/Verdane/FriendInfo", friend_info("FriendInfoPopupViewVerdane"))
    write("Popups/Social/FriendHelpRequest", help_request())
    write("Popups/Social/UnlockMoreLevels", unlock_more_levels())
    write("Popups/Social/Gifts", gifts_popup())
    write("Popups/Social/Items/InvitationRewardItemView", invitation_reward_view())
    write("Popups/Social/Items/InvitationRewardItem", item("InvitationRewardItem"))
    write("Popups/Social/Items/SendingGiftItemView", sending_gift_view())
    write("Popups/Social/Items/SendingGiftItem", item("SendingGiftItemController"))


if __name__ == "__main__":
    main()
