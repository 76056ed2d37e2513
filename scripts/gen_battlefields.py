#!/usr/bin/env python3
"""Writes the twelve battlefield scenes (assets/scenes/battlefield_*.json) and the floating-number
template (assets/templates/Text.json) from one description, so that every battlefield carries the same
battle controller, screen, camera and joystick. Run from anywhere: python3 scripts/gen_battlefields.py.
The output is committed."""

import json
import pathlib

import scene_captions

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCENES = ROOT / "assets" / "scenes"
TEMPLATES = ROOT / "assets" / "templates"

HEROES = ["GaunYu", "RyuBi", "ZhangBi", "ZhoWoon", "YuPo", "JunWei", "CaoCao", "SuSu", "HuJeo",
          "HaHooYun", "SunYu", "JegalRyang", "HwangGae", "SonShangHyang", "JooYu", "SonGuan", "BangTong",
          "SaMaYi"]

# Obstacles per stage: (x, z, width, depth); a few boxes so the navigation mesh has something to go round.
OBSTACLES = {
    "default": [(0, 12, 6, 2), (0, -12, 6, 2)],
    1: [(0, 10, 4, 4)],
    2: [(-6, 8, 3, 3), (6, -8, 3, 3)],
    5: [(0, 14, 10, 2), (0, -14, 10, 2), (0, 0, 2, 2)],
    # The special stage's arena narrows to a lane of 7 held by the guard: cutting through them takes
    # longer the higher the level, as their health grows with it.
    100: [(11, 14.25, 34, 21.5), (11, -14.25, 34, 21.5)],
}


def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def ui(path):
    return ref("Canvas/" + path)


def text(name, value="", active=True):
    return {"name": name, "active": active, "components": [{"type": "Text", "fields": {"text": value}}]}


def bind(target, component, method, argument=None):
    b = {"target": ref(target), "component": component, "method": method}
    if argument is not None:
        b["argument"] = argument
    return b


def button(name, *bindings, children=None, active=True):
    o = {"name": name, "active": active,
         "components": [{"type": "Button", "fields": {"onClick": list(bindings)}}]}
    if children:
        o["children"] = children
    return o


def slider(name, maximum=1.0, value=0.0, bindings=None):
    fields = {"minValue": 0, "maxValue": maximum, "value": value}
    if bindings:
        fields["onValueChanged"] = bindings
    return {"name": name, "components": [{"type": "Slider", "fields": fields}]}


def image(name, color=None, active=True):
    fields = {}
    if color is not None:
        fields["color"] = color
    return {"name": name, "active": active, "components": [{"type": "Image", "fields": fields}]}


def panel(name, children=(), active=False):
    return {"name": name, "active": active, "children": list(children)}


GM = "GameManager"


def gm_call(method, argument=None):
    return bind(GM, "GameManager", method, argument)


def ui_call(method, argument=None):
    return bind("Canvas", "UIManager", method, argument)


def tutorial_panel():
    """The tutorial panel of the battle screen: the same controller as the lobby's, starting at step 6."""
    base = "Canvas/TutorialView"

    def dutorial(method):
        return bind(base, "DutorialCtrl", method)

    content = {"name": "Content", "components": [{"type": "Text", "fields": {"text": "", "richText": False}}]}
    # The switch says what it does, beside it.
    dont_show = {"name": "DontShowAgain",
                 "components": [{"type": "Toggle", "fields": {"onValueChanged": [dutorial("Off_Tutorial")]}}],
                 "children": [text("Label", "Don't show again")]}
    return {"name": "TutorialView",
            "components": [{"type": "RectTransform", "fields": {"sizeDelta": [400, 300, 0]}},
                           {"type": "DutorialCtrl", "fields": {
                               "stepCount_Text": ref(base + "/Step", "Text"),
                               "content_Text": ref(base + "/Content", "Text"),
                               "btnImage": ref(base + "/Next")}}],
            "children": [text("Step"), content, button("Next", dutorial("AddCount")), dont_show,
                         # A cross: the word does not fit the small corner button in every language.
                         button("Close", dutorial("ClosedView"), children=[text("Label", "X")]),
                         button("Toggle", gm_call("Show_TutorialViewOn_Off"))]}


def canvas():
    children = [
        text("KillCount", "0"), text("Gold", "0"), text("Gem", "0"), text("WinCount", "0"), text("Level", "1"),
        slider("ExpSlider", 200, 0), text("ExpText", "Exp.0/200"),
        text("StrategyText", "Go"), text("InformationText", ""),
        button("Btn_A", gm_call("Push_A_Btn")),
        button("Btn_B", gm_call("Push_B_Btn")),
        button("Btn_C", gm_call("Push_C_Btn")),
        button("PauseButton", gm_call("PauseOn")),
        button("HomeButton", gm_call("ExitRoom", False)),
        button("OrderButton", gm_call("PressedBtnForBack"), children=[text("GoOrBackText", "Back")]),
        button("Button_D"),
        {"name": "BuildMenu", "active": False, "components": [{"type": "Dropdown", "fields": {
            "options": ["Barricade (300)", "Bomb in Wagon(500)", "Special soldier (1000)", "Cancel"],
            "value": 3}}]},
        slider("PowerCoolTime", 6.9, 6.9), slider("PilsalCoolTime", 17.8, 17.8), slider("ReturnSoldier", 8.1, 0),
        {"name": "CenterSlider", "active": False,
         "components": [{"type": "Slider", "fields": {"minValue": 0, "maxValue": 1, "value": 1}}]},
        slider("FovSlider", 90, 60, bindings=[ui_call("FovSettingOfCamera")]),
        image("PowerIcon"), image("PilsalIcon"), text("RemainPilsalCount", "0"),
        image("BloodScreen", "#ff000000"), image("AttackScreen", "#ff000000"),
        panel("IntermissionPanel"),
        panel("OtherInfo", [text("OtherLevel"), text("OtherHealth"), text("OtherGold"), text("OtherWinCount"),
                            text("OtherName")]),
        panel("GameOver"),
        panel("Ready", active=True),
        panel("Start"), panel("StartSingle"), panel("Win"), panel("Go"),
        panel("WinPopup", [text("Exp"), text("WinCount"), text("Gold"), text("Gem"),
                           button("Home", ui_call("Go_Home")), button("Ranking", ui_call("Go_RakingView")),
                           button("Store", ui_call("Go_StoreView")), button("Event", ui_call("Go_EventView")),
                           button("Close", gm_call("Win_PopUP_Close"))]),
        panel("LosePopup", [text("Exp"), text("Gold"), text("Penalty"),
                            button("Restart", ui_call("Go_Restart")), button("Home", ui_call("Go_Home")),
                            button("Ranking", ui_call("Go_RakingView")), button("Store", ui_call("Go_StoreView")),
                            button("Event", ui_call("Go_EventView")), button("Close", gm_call("Lose_PopUP_Close"))]),
        panel("LevelUp", [text("NewLevel")]),
        panel("PlayerOut"),
        # The confirmation says what it confirms.
        panel("ExitToHome", [text("Question", "Leave the battle?"), button("Confirm", ui_call("Go_Home")),
                             button("Cancel", ui_call("SetActiveExitToHome", False))]),
        panel("Mission", [text("StageNo"), text("StageTitle"), text("StageDetail"),
                          button("Close", ui_call("CloseMissionUI"))]),
        panel("InMyTeam"),
        panel("MessageText", [text("CharacterName"), text("ChatText"), button("Next", ui_call("BtnClicked"))]),
        panel("UserInfo"),
        tutorial_panel(),
        {"name": "Joystick", "tag": "Joystick", "components": [{"type": "Joystick"}]},
    ]
    fields = {
        "other_Level_Text": ref("Canvas/OtherInfo/OtherLevel", "Text"),
        "other_Heath_Text": ref("Canvas/OtherInfo/OtherHealth", "Text"),
        "other_Gold_Text": ref("Canvas/OtherInfo/OtherGold", "Text"),
        "other_Win_Count_Text": ref("Canvas/OtherInfo/OtherWinCount", "Text"),
        "other_Player_ChrName_Text": ref("Canvas/OtherInfo/OtherName", "Text"),
        "text_loosePenalty": ref("Canvas/LosePopup/Penalty", "Text"),
        "punch_normal_Sound": ["punch_1", "punch_2", "punch_3"],
        "power_Sound": ["power_1", "power_2", "power_3"],
        "pilsal_Sound": ["pilsal_1", "pilsal_2", "pilsal_3"],
        "normal_Btn_Cliked_sound": "button_click",
        "closed_Btn_Cliked_sound": "button_close",
        "explosion_itemEffect_sound": "explosion",
        "game_over_Sound": "game_over",
        "bloodScreen": ref("Canvas/BloodScreen", "Image"),
        "AttackScreen": ref("Canvas/AttackScreen", "Image"),
        "intermissionPanel": ui("IntermissionPanel"),
        "kill_CountText": ref("Canvas/KillCount", "Text"),
        "gold_Text": ref("Canvas/Gold", "Text"),
        "myoungsung_Text": ref("Canvas/Gem", "Text"),
        "win_Text": ref("Canvas/WinCount", "Text"),
        "level_Text": ref("Canvas/Level", "Text"),
        "exp_Slider": ref("Canvas/ExpSlider", "Slider"),
        "expt_Text": ref("Canvas/ExpText", "Text"),
        "otherinfoUI": ui("OtherInfo"),
        "gameoverUI": ui("GameOver"),
        "readyUI": ui("Ready"),
        "startUI": ui("Start"),
        "startUI_single": ui("StartSingle"),
        "winUI": ui("Win"),
        "goUI": ui("Go"),
        "winPOP": ui("WinPopup"),
        "losePop": ui("LosePopup"),
        "levelupUI": ui("LevelUp"),
        "newLevel_Text": ref("Canvas/LevelUp/NewLevel", "Text"),
        "player_outUI": ui("PlayerOut"),
        "exitToHomeUI": ui("ExitToHome"),
        "missionUI": ui("Mission"),
        "inmyTeamUI": ui("InMyTeam"),
        "messageTextUI": ui("MessageText"),
        "userinfoUI": ui("UserInfo"),
        "fovCameraView": ref("Canvas/FovSlider", "Slider"),
        "followCam": ref("FollowCam", "FollowCamera"),
        "centerSlider": ref("Canvas/CenterSlider", "Slider"),
        "expt_Text_POP": ref("Canvas/WinPopup/Exp", "Text"),
        "win_Text_POP": ref("Canvas/WinPopup/WinCount", "Text"),
        "gold_Text_POP": ref("Canvas/WinPopup/Gold", "Text"),
        "myoungsung_Text_POP": ref("Canvas/WinPopup/Gem", "Text"),
        "expt_Text_POP_defeat": ref("Canvas/LosePopup/Exp", "Text"),
        "gold_Text_POP_defeat": ref("Canvas/LosePopup/Gold", "Text"),
        "strategyText": ref("Canvas/StrategyText", "Text"),
        "infromationText": ref("Canvas/InformationText", "Text"),
        "mission_stageNo_DisplayText": ref("Canvas/Mission/StageNo", "Text"),
        "mission_stageTitle_DisplayText": ref("Canvas/Mission/StageTitle", "Text"),
        "mission_stageDetail_DisplayText": ref("Canvas/Mission/StageDetail", "Text"),
        "ChatText": ref("Canvas/MessageText/ChatText", "Text"),
        "CharacterName": ref("Canvas/MessageText/CharacterName", "Text"),
        "restartBtn": ref("Canvas/LosePopup/Restart", "Button"),
        "dropdown_build": ref("Canvas/BuildMenu", "Dropdown"),
        "button_D": ref("Canvas/Button_D", "Button"),
    }
    return {"name": "Canvas",
            "components": [{"type": "Canvas"}, {"type": "AudioSource", "fields": {"clip": "battle_music", "loop": True}},
                           {"type": "UIManager", "fields": fields}],
            "children": children}


# Where the battle screen's controls stand on the 1920 x 1080 canvas and how its panels look.
# Controls: name -> (x, y, width, height) from the bottom-left corner. Panels (objects with no
# component of their own): name -> rectangle, with a caption for the banners that have no text.
# A panel's children are stacked inside it from the top; a control's children fill it.
HUD = {
    "KillCount": (40, 1000, 180, 56), "Gold": (230, 1000, 180, 56), "Gem": (420, 1000, 180, 56),
    "WinCount": (610, 1000, 140, 56), "Level": (760, 1000, 140, 56),
    "ExpSlider": (660, 960, 600, 22), "ExpText": (660, 925, 600, 34),
    "StrategyText": (560, 850, 800, 60), "InformationText": (460, 780, 1000, 60),
    "Btn_A": (1640, 60, 230, 230), "Btn_B": (1450, 60, 170, 170), "Btn_C": (1660, 320, 170, 170),
    "PowerCoolTime": (1450, 36, 170, 18), "PilsalCoolTime": (1660, 296, 170, 18),
    "PowerIcon": (1495, 105, 80, 80), "PilsalIcon": (1705, 365, 80, 80), "RemainPilsalCount": (1780, 440, 50, 50),
    "PauseButton": (1810, 980, 80, 80), "HomeButton": (1690, 980, 100, 80),
    "OrderButton": (1450, 330, 180, 80), "Button_D": (1260, 60, 170, 100), "BuildMenu": (1000, 180, 440, 70),
    "ReturnSoldier": (760, 30, 400, 20), "CenterSlider": (760, 880, 400, 24), "FovSlider": (1460, 1000, 220, 24),
    "BloodScreen": (0, 0, 1920, 1080), "AttackScreen": (0, 0, 1920, 1080),
    "Joystick": (80, 60, 320, 320), "TutorialView": (40, 860, 120, 60),
}
LABELS = {"Btn_A": "A", "Btn_B": "B", "Btn_C": "C", "PauseButton": "II", "HomeButton": "Home", "Button_D": "Build",
          "Toggle": "?", "DontShowAgain": "Don't show again"}
PANELS = {
    "OtherInfo": (1440, 640, 440, 320), "Mission": (420, 250, 1020, 580), "MessageText": (360, 60, 1200, 300),
    "WinPopup": (560, 90, 800, 900), "LosePopup": (560, 120, 800, 840), "ExitToHome": (660, 390, 600, 300),
    "LevelUp": (660, 640, 600, 200),
}
# The mission panel stands clear of the order button and the tutorial panel at its right, and the
# building menu clear of the attack buttons.
# The story panel sits between the joystick (left) and the build and attack buttons (right), clear of both,
# tall enough for the longest story message at its size.
PANELS["MessageText"] = (420, 60, 820, 400)
BANNER = (560, 640, 800, 160)
CAPTIONS = {"Ready": "Ready", "Start": "Start!", "StartSingle": "Start!", "Win": "Victory", "Go": "Go!",
            "GameOver": "Game Over", "PlayerOut": "The other player left", "InMyTeam": "Joined your side",
            "LevelUp": "Level up!"}
ROW_HEIGHTS = {"StageTitle": 112, "StageDetail": 230, "ChatText": 196}
# Texts smaller than the screen's own size, so that their longest content fits: the story message and
# the one-line information line.
TEXT_SIZES = {"ChatText": 28, "InformationText": 30}
PANEL = [0.08, 0.09, 0.13, 0.86]
FACES = {"Btn_A": [0.75, 0.2, 0.15, 0.95], "Btn_B": [0.85, 0.5, 0.1, 0.95], "Btn_C": [0.45, 0.2, 0.7, 0.95],
         "PowerIcon": [1, 1, 1, 0.3], "PilsalIcon": [1, 1, 1, 0.3]}
INK = [0.96, 0.94, 0.88, 1]


def hud_rect(x, y, w, h):
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0, 0], "anchorMax": [0, 0, 0], "pivot": [0, 0, 0],
                                                 "sizeDelta": [w, h, 0], "anchoredPosition": [x, y, 0]}}


def hud_fill():
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}}


def hud_row(top, height):
    return {"type": "RectTransform", "fields": {"anchorMin": [0.05, 1, 0], "anchorMax": [0.95, 1, 0],
                                                 "pivot": [0.5, 1, 0], "sizeDelta": [0, height, 0],
                                                 "anchoredPosition": [0, -top, 0]}}


def hud_set(o, component):
    comps = o.setdefault("components", [])
    if component["type"] == "Image":
        for c in comps:
            if c["type"] == "Image":
                c.setdefault("fields", {}).setdefault("color", component["fields"]["color"])
                return
        comps.append(component)
        return
    comps[:] = [c for c in comps if c["type"] != component["type"]]
    comps.insert(0, component)


def hud_label(o):
    # A button with no text of its own or below it shows its label (its name unless LABELS says).
    comps = o.get("components", [])
    if not any(c["type"] == "Button" for c in comps) or any(c["type"] == "Text" for c in comps):
        return
    if any(c["type"] == "Text" for ch in o.get("children", []) for c in ch.get("components", [])):
        return
    comps.append({"type": "Text", "fields": {"text": LABELS.get(o["name"], o["name"]), "fontSize": 34, "color": INK}})


def hud_ink(o, size=34):
    for c in o.get("components", []):
        if c["type"] == "Text":
            c.setdefault("fields", {}).setdefault("fontSize", size)
            c["fields"].setdefault("color", INK)


def hud_layout(canvas_object):
    hud_set(canvas_object, {"type": "RectTransform", "fields": {"sizeDelta": [1920, 1080, 0]}})
    for child in canvas_object["children"]:
        name = child["name"]
        is_panel = not child.get("components")
        if is_panel:
            hud_set(child, hud_rect(*PANELS.get(name, BANNER)))
            hud_set(child, {"type": "Image", "fields": {"color": PANEL}})
            if name in CAPTIONS and not child.get("children"):
                child["components"].append({"type": "Text", "fields": {"text": CAPTIONS[name], "fontSize": 72,
                                                                       "color": [1.0, 0.86, 0.45, 1]}})
            top = 30
            for grandchild in child.get("children", []):
                height = ROW_HEIGHTS.get(grandchild["name"], 64)
                hud_set(grandchild, hud_row(top, height))
                hud_label(grandchild)
                hud_ink(grandchild, TEXT_SIZES.get(grandchild["name"], 34))
                for label in grandchild.get("children", []):
                    hud_set(label, hud_fill())
                    hud_ink(label)
                top += height + 14
            continue
        if name in HUD:
            hud_set(child, hud_rect(*HUD[name]))
        if name in FACES:
            hud_set(child, {"type": "Image", "fields": {"color": FACES[name]}})
        hud_label(child)
        hud_ink(child, TEXT_SIZES.get(name, 34))
        for label in child.get("children", []):
            if not any(c["type"] == "RectTransform" for c in label.get("components", [])):
                hud_set(label, hud_fill())
            else:
                hud_set(label, hud_fill())
            hud_label(label)
            hud_ink(label)
    return canvas_object


# ---- the item panel, the item bar and the building menu ----

# The consumables' use buttons stand in a column left of the screen, above the joystick and clear of
# the story panel; the keys 1 to 5 press them. (item, label, face colour)
ITEM_BAR = [("drug", "Potion", [0.2, 0.55, 0.3, 0.95]), ("arrow", "Arrows", [0.45, 0.4, 0.2, 0.95]),
            ("bomb", "Bomb", [0.35, 0.2, 0.2, 0.95]), ("repair", "Repair", [0.2, 0.35, 0.55, 0.95]),
            ("godong", "Horn", [0.5, 0.3, 0.5, 0.95])]
ITEM_BAR_X, ITEM_BAR_Y, ITEM_W, ITEM_H, ITEM_GAP = 30, 400, 190, 64, 12
USER_INFO = (420, 380, 1000, 535)
LOBBY_ITEM_COLOURS = [[0.55, 0.45, 0.25, 1], [0.3, 0.45, 0.55, 1], [0.4, 0.3, 0.5, 1]]
BUILD_NOTHING = 3


def placed(x, y, w, h, anchor=(0, 0)):
    ax, ay = anchor
    return {"type": "RectTransform", "fields": {"anchorMin": [ax, ay, 0], "anchorMax": [ax, ay, 0],
                                                 "pivot": [0, 0, 0], "sizeDelta": [w, h, 0],
                                                 "anchoredPosition": [x, y, 0]}}


def ink_text(name, value, rect, size=26, color=None):
    fields = {"text": value, "fontSize": size, "color": color or INK}
    return {"name": name, "components": [rect, {"type": "Text", "fields": fields}]}


def face_button(name, rect, label, bindings, color=None, size=26, extra=(), children=(), active=True):
    comps = [rect, {"type": "Image", "fields": {"color": color or [0.2, 0.23, 0.32, 0.95]}},
             {"type": "Button", "fields": {"onClick": list(bindings)}}] + list(extra)
    kids = list(children)
    if label is not None:
        kids.insert(0, ink_text("Label", label, hud_fill(), size))
    return {"name": name, "active": active, "components": comps, "children": kids}


def lobby_items():
    """The thirteen lobby items of the shop, with their descriptions (the lobby's own table)."""
    import sys
    sys.dont_write_bytecode = True
    import gen_lobby  # the shop's items are declared once, in the lobby's generator
    return gen_lobby.SHOP_ITEMS


def user_info_panel():
    base = "Canvas/UserInfo"

    def info(method, argument=None):
        return bind(base, "MyInfoViewCtrl", method, argument)

    x0, y0, w, h = USER_INFO
    captions = [("Level", "Level"), ("Name", "Hero"), ("Health", "Health"), ("Gold", "Gold"), ("Gem", "Gems")]
    header = [ink_text(n, "", placed(30 + i * 160, h - 105, 150, 50), 28) for i, (n, _) in enumerate(captions)]
    header += [ink_text(n + "Caption", c, placed(30 + i * 160, h - 55, 150, 34), 20, [0.75, 0.72, 0.65, 1])
               for i, (n, c) in enumerate(captions)]
    buttons = []
    for i, item in enumerate(lobby_items()):
        name, _, _, desc, korean, chinese, japanese = item
        col, row = i % 7, i // 7
        path = f"{base}/Items/{name}"
        buttons.append(face_button(
            name, placed(col * 136, 130 - row * 120, 126, 110), name, [info("ClickedItemBtn", ref(path))],
            LOBBY_ITEM_COLOURS[i % len(LOBBY_ITEM_COLOURS)], 18,
            extra=[{"type": "Iteminfo", "fields": {"itemData": {
                "name": name, "desc": desc, "desc_korean": korean, "desc_Chinese": chinese,
                "desc_Japanese": japanese}}}]))
    items = {"name": "Items", "components": [placed(30, 160, 950, 250)], "children": buttons}
    detail = {"name": "ItemDetail", "active": False,
              "components": [placed(30, 20, 940, 130), {"type": "Image", "fields": {"color": [0.14, 0.15, 0.2, 0.98]}}],
              "children": [
                  {"name": "Picture", "components": [placed(10, 10, 110, 110), {"type": "Image"}]},
                  ink_text("ItemName", "", placed(140, 75, 600, 45), 28, [1.0, 0.86, 0.45, 1]),
                  ink_text("ItemDesc", "", placed(140, 15, 620, 55), 22),
                  face_button("Close", placed(800, 40, 120, 50), "OK", [info("ShowItemDetailView", False)])]}
    close = face_button("Close", placed(w - 150, h - 70, 120, 50), "Close", [ui_call("UserItemInfoDisplay", False)])
    fields = {
        "level_Text": ref(base + "/Level", "Text"), "userName_Text": ref(base + "/Name", "Text"),
        "health_Text": ref(base + "/Health", "Text"), "gold_Text": ref(base + "/Gold", "Text"),
        "gem_Text": ref(base + "/Gem", "Text"),
        "btns": [ref(f"{base}/Items/{item[0]}") for item in lobby_items()],
        "itemDetailViewUI": ref(base + "/ItemDetail"),
        "itemDetailViewUIImage": ref(base + "/ItemDetail/Picture", "Image"),
        "itemNameText": ref(base + "/ItemDetail/ItemName", "Text"),
        "itemDescText": ref(base + "/ItemDetail/ItemDesc", "Text"),
        "requestItemUseUI": ref("Canvas/RequestItemUse"),
        "uimanagerobj": ref("Canvas"),
        "itemeffectUI": ref("Canvas/ItemEffect"),
        "itemeffect_Text": ref("Canvas/ItemEffect/Text", "Text"),
        "Icons": [ref(f"Canvas/Item_{item}") for item, _, _ in ITEM_BAR],
    }
    for item, _, _ in ITEM_BAR:
        fields["itemcount_" + item] = ref(f"Canvas/Item_{item}/Count", "Text")
    return {"name": "UserInfo", "active": False,
            # Opaque, so the soldiers and the order's name under it do not show through its texts.
            "components": [placed(*USER_INFO), {"type": "Image", "fields": {"color": PANEL[:3] + [1.0]}},
                           {"type": "MyInfoViewCtrl", "fields": fields}],
            "children": header + [items, detail, close]}


def item_bar():
    info = "Canvas/UserInfo"
    bar = []
    for i, (item, label, colour) in enumerate(ITEM_BAR):
        y = ITEM_BAR_Y + (len(ITEM_BAR) - 1 - i) * (ITEM_H + ITEM_GAP)
        bar.append(face_button(
            "Item_" + item, placed(ITEM_BAR_X, y, ITEM_W, ITEM_H), None,
            [ui_call("Btn_Clikced_Sound"), bind(info, "MyInfoViewCtrl", "Display_requestUseItemViewOn", item)],
            colour, children=[ink_text("Label", label, placed(12, 0, 120, ITEM_H), 24),
                              ink_text("Count", "0", placed(130, 0, 50, ITEM_H), 26, [1.0, 0.86, 0.45, 1])]))
    # The panel's button stands in the top row, after the totals.
    bar.append(face_button("InfoButton", placed(920, 1000, 170, 56), "My info",
                           [ui_call("Btn_Clikced_Sound"), ui_call("UserItemInfoDisplay", True)], size=24))
    return bar


def item_use_views():
    info = "Canvas/UserInfo"

    def call(method, argument=None):
        return bind(info, "MyInfoViewCtrl", method, argument)

    ask = {"name": "RequestItemUse", "active": False,
           "components": [placed(660, 420, 600, 260), {"type": "Image", "fields": {"color": PANEL}}],
           "children": [ink_text("Question", "Use this item now?", placed(30, 170, 540, 60), 32),
                        {"name": "DontAskAgain", "components": [placed(40, 100, 44, 44), {
                            "type": "Toggle", "fields": {"onValueChanged": [call("DontAskAgain")]}}]},
                        ink_text("DontAskAgainLabel", "Don't ask again", placed(100, 100, 400, 44), 24),
                        face_button("Confirm", placed(60, 20, 220, 60), "Use", [call("ItemUse")]),
                        face_button("Cancel", placed(320, 20, 220, 60), "Cancel", [call("Display_requestUseItemViewOff")])]}
    banner = {"name": "ItemEffect", "active": False,
              "components": [placed(460, 690, 1000, 80), {"type": "Image", "fields": {"color": [0.1, 0.3, 0.15, 0.9]}},
                             {"type": "AutoActiveFalse"}],
              "children": [ink_text("Text", "", hud_fill(), 32)]}
    return [ask, banner]


def items_and_buildings(canvas_object):
    """Adds the item bar, the item panel with its confirmation and banner, and wires the building menu
    (its button, its choices and the component that disables a chosen entry) to a laid-out screen."""
    children = [c for c in canvas_object["children"] if c["name"] != "UserInfo"]
    for c in children:
        if c["name"] == "Button_D":
            for comp in c["components"]:
                if comp["type"] == "Button":
                    comp["fields"]["onClick"] = [ui_call("Btn_Clikced_Sound"), ui_call("Show_DropDown_UI")]
        if c["name"] == "BuildMenu":
            for comp in c["components"]:
                if comp["type"] == "Dropdown":
                    comp["fields"]["value"] = BUILD_NOTHING
                    comp["fields"]["onValueChanged"] = [ui_call("Show_DropDown")]
            c["components"].append({"type": "DropDownController"})
    # Before the full-screen flashes, so that they still cover everything.
    at = next(i for i, c in enumerate(children) if c["name"] == "BloodScreen")
    children[at:at] = item_bar()
    at = next(i for i, c in enumerate(children) if c["name"] == "TutorialView")
    children[at:at] = [user_info_panel()] + item_use_views()
    canvas_object["children"] = children
    fields = next(c for c in canvas_object["components"] if c["type"] == "UIManager")["fields"]
    fields["userinfoUI"] = ui("UserInfo")
    fields["buildingTemplates_Player"] = [{"template": t + "_Player"} for t in BUILDING_KINDS]
    fields["buildingTemplates_Enemy"] = [{"template": t + "_Enemy"} for t in BUILDING_KINDS]
    return canvas_object


# The building menu's entries: barricade, bomb wagon, mercenary (scripts/gen_soldier_templates.py).
BUILDING_KINDS = ["Baricade", "BombWagon", "Mercenary"]


def healing_effect():
    """The green glow of a healing item at the healed commander or headquarters, gone after 1.5 s."""
    return {"name": "HealingEffect_Item",
            "components": [{"type": "NetworkView"}, {"type": "DeleteObj"},
                           {"type": "Model", "fields": {"shape": "sphere", "size": [3, 0.4, 3],
                                                        "color": [0.3, 0.95, 0.45, 0.6]}}]}


# The battle's tutorial panel: at the right under the home and pause buttons, clear of the attack
# buttons; its toggle slides it off the right edge and back. Each part has its own place in it; the
# narration has the room its longest step needs in every language at its size, so it never shrinks
# while it is typed.
# The intermission panel, shown as the screen starts, is a clear layer over the whole screen rather
# than a dark box over the middle of the field.
TUTORIAL = (1460, 500, 440, 470)
TUTORIAL_PARTS = {"Step": (10, 415, 130, 45), "Toggle": (315, 415, 55, 45), "Close": (375, 415, 55, 45),
                  "Content": (15, 95, 410, 310), "DontShowAgain": (15, 25, 50, 50), "Next": (270, 20, 155, 65)}
TUTORIAL_TEXT_SIZE = 23
# The switch's label, right of its box and clear of the "next" button.
TUTORIAL_SWITCH_LABEL = (60, 0, 190, 50)


def screen_layout(canvas_object):
    for child in canvas_object["children"]:
        if child["name"] == "IntermissionPanel":
            hud_set(child, hud_rect(0, 0, 1920, 1080))
            for c in child["components"]:
                if c["type"] == "Image":
                    c["fields"]["color"] = [0, 0, 0, 0]
        if child["name"] != "TutorialView":
            continue
        hud_set(child, hud_rect(*TUTORIAL))
        hud_set(child, {"type": "Image", "fields": {"color": PANEL}})
        for part in child.get("children", []):
            if part["name"] in TUTORIAL_PARTS:
                hud_set(part, hud_rect(*TUTORIAL_PARTS[part["name"]]))
        for part in child.get("children", []):
            if part["name"] == "Content":
                hud_ink(part, TUTORIAL_TEXT_SIZE)
                for c in part["components"]:
                    if c["type"] == "Text":
                        c["fields"]["fontSize"] = TUTORIAL_TEXT_SIZE
            for label in part.get("children", []):
                if part["name"] == "DontShowAgain":
                    hud_set(label, hud_rect(*TUTORIAL_SWITCH_LABEL))
                    hud_ink(label, 20)
                else:
                    hud_set(label, hud_fill())
                    hud_ink(label)
    return canvas_object


def controller():
    fields = {
        "playerTemplates": [{"template": h} for h in HEROES],
        "Btn_A": ui("Btn_A"),
        "Btn_B": ui("Btn_B"),
        "Btn_C": ui("Btn_C"),
        "powerCoolTimeSlider": ref("Canvas/PowerCoolTime", "Slider"),
        "pilsalCoolTimeSlider": ref("Canvas/PilsalCoolTime", "Slider"),
        "returnSoldierSlider": ref("Canvas/ReturnSoldier", "Slider"),
        "powerIconImage": ref("Canvas/PowerIcon", "Image"),
        "pilsalIconImage": ref("Canvas/PilsalIcon", "Image"),
        "remainPilsalCountText": ref("Canvas/RemainPilsalCount", "Text"),
        "gold_Text": ref("Canvas/Gold", "Text"),
        "myoungsung_Text": ref("Canvas/Gem", "Text"),
        "kill_Count_Text": ref("Canvas/KillCount", "Text"),
        "win_Count_Start_Text": ref("Canvas/WinCount", "Text"),
        "tutorialViewUI": ui("TutorialView"),
        "GoOrBackText": ref("Canvas/OrderButton/GoOrBackText", "Text"),
    }
    return {"name": GM,
            "components": [{"type": "NetworkView"}, {"type": "DataManager"}, {"type": "Shake"},
                           {"type": "GameManager", "fields": fields}]}


# Pick-ups on the field, each a copy of its template: coins along the middle, a health pot and a
# faster-wave horn on each flank, mirrored so neither side is favoured.
PICKUPS = [("Coin", -10, 6), ("Coin", 10, -6), ("Coin", 0, 18), ("Coin", 0, -18),
           ("Item_Health", -16, -8), ("Item_Health", 16, 8), ("FasterCoolTime", -20, 16),
           ("FasterCoolTime", 20, -16)]


def pickups():
    return [{"template": t, "name": f"{t} ({i + 1})", "position": [x, 0.5, z]} for i, (t, x, z) in enumerate(PICKUPS)]


def box(name, x, z, w, d, ground):
    return {"name": name, "position": [x, -0.5 if ground else 1, z],
            "components": [{"type": "BoxCollider", "fields": {"size": [w, 1 if ground else 2, d]}},
                           {"type": "NavStatic", "fields": {"ground": ground}}, box_model(w, d, ground)]}


# How the field looks: grass for the ground, stone for the obstacles (their boxes stand on their
# centre, the model on its base), a banner at each side's spawn point.
def box_model(w, d, ground):
    if ground:
        return {"type": "Model", "fields": {"shape": "box", "size": [w, 1, d], "offset": [0, -0.5, 0],
                                            "color": [0.42, 0.6, 0.3, 1]}}
    return {"type": "Model", "fields": {"shape": "box", "size": [w, 2, d], "offset": [0, -1, 0],
                                        "color": [0.55, 0.52, 0.48, 1], "accent": [0.4, 0.38, 0.35, 1]}}


def banner(color):
    return [{"type": "Model", "fields": {"shape": "flag", "size": [1.6, 4, 0.1], "offset": [0, 0, 5], "color": color,
                                         "accent": [0.35, 0.25, 0.15, 1]}}]


def scene(key):
    obstacles = OBSTACLES.get(key, OBSTACLES["default"]) + wall_boxes(key)
    field = {"name": "Field", "children": [box("Ground", 0, 0, 80, 50, True)] +
             [box("Obstacle" + str(i + 1), x, z, w, d, False) for i, (x, z, w, d) in enumerate(obstacles)]}
    return {"objects": localised_captions([
        field,
        {"name": "SpawnPointPlayer", "tag": "SpawnPointsPlayer", "position": [-28, 0, 0], "rotation": [0, 90, 0],
         "components": banner([0.16, 0.42, 0.9, 1])},
        {"name": "SpawnPointEnemy", "tag": "SpawnPointsEnemy", "position": [28, 0, 0], "rotation": [0, -90, 0],
         "components": banner([0.88, 0.2, 0.16, 1])},
        {"name": "FollowCam", "components": [{"type": "FollowCamera"}]},
        controller(),
        screen_layout(waiting_panel_close(hud_icons(banner_lifetimes(items_and_buildings(hud_layout(canvas())))), key)),
        spawner(key),
    ] + pickups() + defenders(key) + special_stage_help(key) + online_field(key)) + [preloaded_templates()]}


# Banners that announce a moment (the start, a level reached, a unit won over) hide themselves a
# little later, so they never stay over the play or the result popups; the popups, the mission and
# story panels and the exit confirmation are opaque, so the banner or the soldiers under them do not
# show through their texts.
SELF_HIDING = ("Start", "StartSingle", "LevelUp", "InMyTeam")
OPAQUE = ("WinPopup", "LosePopup", "Mission", "ExitToHome", "MessageText")


# The result popups say what they are at their top, and what each number is beside it.
POPUP_TITLES = {"WinPopup": "Victory", "LosePopup": "Defeat"}
POPUP_LABELS = {"Exp": "Exp.", "WinCount": "Win streak", "Gold": "Gold", "Gem": "Gems"}
POPUP_TITLE_HEIGHT = 90


def banner_lifetimes(canvas_object):
    for child in canvas_object["children"]:
        if child["name"] in SELF_HIDING:
            child["components"].append({"type": "AutoActiveFalse"})
        if child["name"] in OPAQUE:
            for c in child["components"]:
                if c["type"] == "Image":
                    c["fields"]["color"] = PANEL[:3] + [1.0]
        if child["name"] in POPUP_TITLES:
            popup_title_and_labels(child)
    return canvas_object


# Pictures beside the totals of the top row, so each number says what it counts.
HUD_ICONS = {"KillCount": "icon_kill", "Gold": "icon_gold", "Gem": "icon_gem", "WinCount": "icon_win",
             "Level": "icon_level"}


def hud_icons(canvas_object):
    icons = []
    for child in canvas_object["children"]:
        if child["name"] in HUD_ICONS and child["name"] in HUD:
            x, y, w, h = HUD[child["name"]]
            icons.append({"name": child["name"] + "Icon", "components": [
                hud_rect(x + 4, y + 6, h - 12, h - 12), {"type": "Image", "fields": {"sprite": HUD_ICONS[child["name"]]}}]})
    canvas_object["children"][0:0] = icons
    return canvas_object


def popup_title_and_labels(popup):
    for row in popup["children"]:
        for c in row["components"]:
            if c["type"] == "RectTransform":
                x, y, z = c["fields"]["anchoredPosition"]
                c["fields"]["anchoredPosition"] = [x, y - POPUP_TITLE_HEIGHT, z]
        if row["name"] in POPUP_LABELS and any(c["type"] == "Text" for c in row["components"]):
            row.setdefault("children", []).append({"name": "Label", "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0, 0, 0], "anchorMax": [0.35, 1, 0],
                                                     "sizeDelta": [0, 0, 0]}},
                {"type": "Text", "fields": {"text": POPUP_LABELS[row["name"]], "fontSize": 30,
                                            "color": [0.75, 0.72, 0.64, 1]}}]})
    popup["children"].insert(0, {"name": "Title", "components": [
        hud_row(24, POPUP_TITLE_HEIGHT - 20),
        {"type": "Text", "fields": {"text": POPUP_TITLES[popup["name"]], "fontSize": 56,
                                    "color": [1.0, 0.86, 0.45, 1]}}]})


def waiting_panel_close(canvas_object, key):
    # Online only: the waiting panel gets a close button at its right end (clear of its caption and of
    # the commander below); closing it alone starts practice.
    if key != "default":
        return canvas_object
    close = {"target": ui("Ready"), "method": "SetActive", "argument": False}
    for child in canvas_object["children"]:
        if child["name"] == "Ready":
            child["children"] = [{"name": "Close", "active": True, "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0.74, 0.3, 0], "anchorMax": [0.97, 0.7, 0],
                                                     "sizeDelta": [0, 0, 0]}},
                {"type": "Button", "fields": {"onClick": [close]}},
                {"type": "Text", "fields": {"text": "Close", "fontSize": 34, "color": INK}}]}]
    return canvas_object


# The spawner: the same five soldier kinds for both sides (0 hammer, 1 headquarters, 2 sword,
# 3 archer, 4 nurse), so the waves go sword, archer, nurse, hammer; stat ranges in docs/soldiers.md.
SOLDIER_KINDS = ["Multi_Hammer", "Multi_Center", "Multi_Sword", "Multi_ArrowMan", "Multi_Nurse"]


def spawner(key=None):
    fields = {
        "bossPlayers": [ref(h["name"]) for h in stage_heroes(key)],
        "enemyTemplates": [{"template": t} for t in SOLDIER_KINDS],
        "ourTemplates": [{"template": t} for t in SOLDIER_KINDS],
        "spawnPoints": [ref("SpawnPointPlayer"), ref("SpawnPointEnemy")],
        "damageMin": 6.0, "damageMax": 4.0, "healthMin": 60.0, "healthMax": 40.0,
        "speedMin": 1.0, "speedMax": 1.5,
    }
    if key == "default":
        # Online both sides come out of the gates behind the commanders.
        fields.update({"spawnPoints": [ref("GatePlayer"), ref("GateEnemy")]})
    return {"name": "Enemy Spawner", "tag": "Enemy_Spawner",
            "components": [{"type": "NetworkView"}, {"type": "EnemySpawner", "fields": fields}]}


# ---- the stages' armies ----
# Each scenario stage follows its mission: the generals it names stand in their hero's look in front
# of what must fall (the headquarters, or the leader whose fall wins), the heroes to win over wait as
# neutral soldiers on the way, and the defenders grow in number and kind from stage to stage. The
# field is 80 x 50; the player's side starts at x = -28, the enemy's headquarters stands at x = 34.
# Entries: (template, x, z) or (template, x, z, name); generals and leaders are called after their
# template, other soldiers after their template and their place in the list, "Enemy_Sword (3)".
# docs/stages.md tells why.
CENTER = ("Multi_Center", 34, 0)


def line(template, x, zs):
    return [(template, x, z) for z in zs]


STAGES = {
    # The Yellow Turbans' camp: swordsmen at the stockade, archers and hammers in front of their chief.
    1: {"neutrals": [("RyuBi", -14, 9), ("GaunYu", -8, -9), ("ZhangBi", -2, 9)],
        "enemies": [CENTER, ("Leader_YellowTurban", 29, 0), ("Baricade", 8, 0)] +
        line("Enemy_Sword", 12, (-5, 0, 5)) + line("Enemy_Sword", 20, (-3, 3)) +
        line("Enemy_ArrowMan", 24, (-6, 6)) + line("Multi_Hammer", 17, (-6, 6))},
    # DongTak watches from behind his walls and leaves after his taunt; YuPo, his champion, is the
    # one to beat.
    2: {"neutrals": [("ZhoWoon", -6, -10)],
        "enemies": [CENTER, ("General_DongTak", 31, 7, "Boss_Enemy_DongTak"), ("Leader_YuPo", 28, 0),
                    ("Baricade", 9, 0)] + line("Enemy_Sword", 13, (-8, -3, 3, 8)) +
        line("Enemy_ArrowMan", 22, (-8, 8)) + line("Enemy_Nurse", 26, (-3, 3)) +
        line("Multi_Hammer", 17, (-5, 5))},
    # CaoCao's vanguard: JunWei and HuJeo stand at the gates of the headquarters.
    3: {"neutrals": [("SuSu", -4, 10)],
        "enemies": [CENTER, ("General_JunWei", 29, 4), ("General_HuJeo", 29, -4), ("Baricade", 7, 0)] +
        line("Enemy_Sword", 11, (-8, -3, 3, 8)) + line("Enemy_Sword", 19, (-5, 0, 5)) +
        line("Enemy_ArrowMan", 22, (-9, -3, 3, 9)) + line("Enemy_Nurse", 27, (-7, 7)) +
        line("Multi_Hammer", 15, (-5, 5)) + [("Enemy_Magic", 25, 0)]},
    # JegalRyang waits on the hill; the princess walks with the army; CaoCao holds the gate with
    # HaHooYun's bow on one flank and SunYu's magic on the other.
    4: {"neutrals": [("JegalRyang", 0, -11)], "princess": (-24, 4),
        "enemies": [CENTER, ("General_CaoCao", 29, 0), ("General_HaHooYun", 26, 7), ("General_SunYu", 26, -7),
                    ("Baricade", 8, -4), ("Baricade", 8, 4)] +
        line("Enemy_Sword", 12, (-9, 0, 9)) + line("Enemy_ArrowMan", 22, (-10, -3, 3, 10)) + line("Enemy_Nurse", 30, (-4, 4)) +
        line("Multi_Hammer", 16, (-7, 7)) + line("Enemy_Magic", 27, (-3, 3))},
    # Surrounded: the bandits of Hyeongju close in from both flanks and hold the road to their camp.
    5: {"neutrals": [("BangTong", -16, -12)],
        "enemies": [CENTER] + line("Enemy_Sword", -10, (-16, 16)) + line("Enemy_Sword", -2, (-17, -13, 13, 17)) +
        line("Multi_Hammer", 6, (-15, 15)) + line("Enemy_Sword", 12, (-6, -2, 2, 6)) +
        line("Enemy_Sword", 20, (-4, 0, 4)) + line("Enemy_ArrowMan", 22, (-9, -3, 3, 9)) +
        line("Enemy_Nurse", 28, (-3, 3)) + line("Enemy_Magic", 25, (-6, 6)) + line("Multi_Hammer", 17, (-3, 3))},
    # The Red Cliffs: the river's fords are barred; SonGuan's generals wait on the far bank, JooYu
    # with his fire, and SonGuan himself before the headquarters.
    6: {"enemies": [CENTER, ("General_SonGuan", 29, 0), ("General_JooYu", 25, -6), ("General_HwangGae", 20, 8),
                    ("General_SonShangHyang", 20, -8), ("Multi_ArrowMan", 12, 3, "BoCho (1)"), ("Multi_ArrowMan", 12, -3, "BoCho (2)")] +
        line("Enemy_Sword", 9, (-12, -8, 8, 12)) + line("Enemy_Sword", 16, (-5, 0, 5)) +
        line("Enemy_ArrowMan", 18, (-10, 10)) + line("Enemy_Nurse", 27, (-4, 4)) + line("Multi_Hammer", 14, (-8, 8)) +
        line("Enemy_Magic", 23, (3, 7))},
    # The central plain: CaoCao's five generals hold the castles in front of the headquarters; his
    # champions (bosses) stand at the gates.
    7: {"enemies": [CENTER, ("General_CaoCao", 30, 0), ("General_SunYu", 28, 6),
                    ("General_HaHooYun", 28, -6), ("General_JunWei", 18, 5), ("General_HuJeo", 18, -5),
                    ("Multi_ArrowMan", 23, 9, "BoCho (1)"), ("Multi_ArrowMan", 23, -9, "BoCho (2)")] +
        line("Enemy_Sword", 9, (-10, -5, 0, 5, 10)) + line("Enemy_Sword", 14, (-3, 3)) +
        line("Enemy_ArrowMan", 15, (-11, 11)) + line("Enemy_Nurse", 26, (-3, 3)) +
        line("Multi_Hammer", 10, (-7, 7)) + line("Enemy_Magic", 21, (-11, 11)) + line("Enemy_Boss", 10, (-2, 2)) + line("Enemy_Boss", 20, (-2, 2)) +
        line("Enemy_Boss", 2, (-2, 2))},
    # SaMaYi's wizards are spread over the field (keeping together is dangerous); SaMaYi himself is
    # the one to beat.
    8: {"enemies": [CENTER, ("Leader_SaMaYi", 29, 0), ("Multi_ArrowMan", 18, 11, "BoCho (1)"),
                    ("Multi_ArrowMan", 18, -11, "BoCho (2)"), ("Baricade", 22, -4), ("Baricade", 22, 4)] +
        line("Enemy_Magic", 6, (-11, 11)) + line("Enemy_Magic", 15, (-5, 5)) + line("Enemy_Magic", 25, (-8, 8)) +
        line("Enemy_Sword", 10, (-7, -2, 2, 7)) + line("Enemy_Sword", 20, (-8, 0, 8)) +
        line("Enemy_Nurse", 27, (-4, 4)) + line("Multi_Hammer", 13, (-10, 10)) + line("Enemy_ArrowMan", 16, (-13, 13)) +
        line("Enemy_Boss", 10, (-2, 2)) + line("Enemy_Boss", 20, (-2, 2)) + line("Enemy_Boss", 2, (-2, 2))},
    # DongTak at last, behind four walls, YuPo at his side and his champions at every gate.
    9: {"enemies": [CENTER, ("Leader_DongTak", 29, 0), ("General_YuPo", 26, 5),
                    ("Baricade", 11, 9), ("Baricade", 11, -9), ("Baricade", 11, 0), ("Multi_ArrowMan", 22, 11, "BoCho (1)"),
                    ("Multi_ArrowMan", 22, -11, "BoCho (2)")] +
        line("Enemy_Sword", 8, (-13, -6, 6, 13)) + line("Enemy_Sword", 15, (-9, -4, 4, 9)) +
        line("Enemy_ArrowMan", 18, (-7, 7)) + line("Enemy_Nurse", 27, (-4, 4)) + line("Multi_Hammer", 13, (-12, 12)) +
        line("Enemy_Magic", 27, (-8, 8)) + line("Enemy_Boss", 26, (-4,)) + line("Enemy_Boss", 12, (-2, 2)) +
        line("Enemy_Boss", 20, (-2, 2)) + line("Enemy_Magic", 12, (-6, 6)) + line("Enemy_Boss", 1, (-2, 2))},
    # The last battle: the unknown lord behind five walls and two castles, every kind of soldier,
    # champions at every gate, and sentries on both flanks.
    10: {"enemies": [CENTER, ("Castle", 17, 7), ("Castle", 17, -7), ("Leader_Unknown", 29, 0),
                     ("Enemy_Boss", 25, 5), ("Enemy_Boss", 25, -5), ("Baricade", 9, 0), ("Baricade", 9, 12),
                     ("Baricade", 9, -12), ("Multi_ArrowMan", 13, 13, "BoCho (1)"),
                     ("Multi_ArrowMan", 13, -13, "BoCho (2)"), ("Multi_ArrowMan", 27, 11, "BoCho (3)"),
                     ("Multi_ArrowMan", 27, -11, "BoCho (4)")] +
         line("Enemy_Sword", 6, (-10, -5, 5, 10)) + line("Enemy_Sword", 13, (-3, 0, 3)) +
         line("Enemy_Sword", 21, (-9, 9)) + line("Enemy_ArrowMan", 19, (-4, 4)) + line("Enemy_Nurse", 27, (-5, 5)) +
         line("Multi_Hammer", 11, (-8, 8)) + line("Enemy_Magic", 22, (-2, 2)) + line("Enemy_Boss", 2, (-2, 2)) +
         line("Enemy_Boss", 12, (-2, 2)) + line("Enemy_Boss", 20, (-2, 2)) + line("Enemy_Magic", 11, (-4, 4)) +
         line("Enemy_Boss", -5, (-2, 2)) + line("Enemy_Magic", 1, (-4, 4))},
    # The special stage: the boss and the headquarters at the end of a lane packed with guards, four
    # abreast. A guard's health is mostly the commander's level squared, which outgrows the
    # commander's and his soldiers' damage: the higher the level, the longer the lane holds.
    100: {"enemies": [CENTER, ("Multi_Boss", 33, 0)] + [("Enemy_Guard", x, z) for x in range(-2, 28) for z in (-2.4, -0.8, 0.8, 2.4)] +
          line("Enemy_Nurse", 8, (0,)) + line("Enemy_Nurse", 20, (0,)) + line("Enemy_ArrowMan", 30, (-6, 6)) +
          line("Enemy_Magic", 31, (-3, 3))},
}

# The heroes won over in earlier stages fight beside the commander from the stage after: (hero, stage
# of joining). The spawner shows each from its stage on and never as a copy of the commander's hero.
JOINED = [("RyuBi", 1), ("GaunYu", 1), ("ZhangBi", 1), ("ZhoWoon", 2), ("SuSu", 3), ("JegalRyang", 4),
          ("BangTong", 5)]


# Walls across the field with one gate, held by a building that must fall before the army passes:
# stage -> (x of the wall, the gate's template). The gap is narrower than the building (a castle is 4
# wide, a barricade 2.8), so nobody slips past it.
WALLS = {3: [(24, "Baricade")], 4: [(24, "Baricade")], 5: [(24, "Baricade")],
         6: [(4, "Baricade"), (24, "Baricade")], 7: [(4, "Baricade"), (12, "Castle"), (24, "Castle")],
         8: [(4, "Castle"), (12, "Castle"), (24, "Castle")], 9: [(-2, "Baricade"), (4, "Castle"), (14, "Castle"), (24, "Castle")],
         10: [(-8, "Baricade"), (-2, "Castle"), (4, "Castle"), (14, "Castle"), (24, "Castle")]}
GATE_HALF_WIDTH = {"Castle": 1.4, "Baricade": 0.9}
# The headquarters and the leaders stand at the back of the field, out of reach of a commander still
# at a gate.
WALLED_CENTER_X = 37
WALLED_LEADER_X = 33


def wall_boxes(key):
    boxes = []
    for x, gate in WALLS.get(key, []):
        half = GATE_HALF_WIDTH[gate]
        depth = 25 - half
        boxes += [(x, half + depth / 2, 1.5, depth), (x, -half - depth / 2, 1.5, depth)]
    return boxes


def wall_gate(key):
    return [(gate, x, 0, f"{gate} (Gate {i + 1})") for i, (x, gate) in enumerate(WALLS.get(key, []))]


# More swordsmen hold the road from stage to stage, so each stage takes longer to cut through:
# stage -> how many pairs, spread along the road from x = -4 (clear of the walls), then on the flanks.
ROAD_GUARD = {1: 0, 2: 0, 3: 0, 4: 0, 5: 0, 6: 16, 7: 22, 8: 22, 9: 22, 10: 0}


def road_guard(key):
    walls = [x for x, _ in WALLS.get(key, [])]
    spots = [x / 10 for x in range(-40, 230, 16) if all(abs(x / 10 - w) >= 2 for w in walls)]
    places = [(x, z) for band in (2.5, 5.5, 8.5) for x in spots for z in (-band, band)]
    return [("Enemy_Sword", x, z) for x, z in places[:2 * ROAD_GUARD.get(key, 0)]]


def walled(entry, key):
    """Moves the headquarters and the leaders to the back of the field."""
    t = entry[0]
    if t == "Multi_Center":
        return (t, WALLED_CENTER_X) + tuple(entry[2:])
    if t.startswith("Leader_") or t == "Multi_Boss":
        return (t, WALLED_LEADER_X) + tuple(entry[2:])
    return entry


def stage_heroes(key):
    """The spawner's stage heroes: this stage's neutral heroes, and the allies who joined before."""
    if key not in STAGES or key == 100:
        return []
    heroes = [{"template": f"Neutral_{h}", "name": f"Neutral_{h}", "position": [x, 0, z], "rotation": [0, 180, 0],
               "components": [{"type": "SinglePlayShowNum", "fields": {"showWhenStageNumberIs": key}}]}
              for h, x, z in STAGES[key].get("neutrals", [])]
    allies = [(h, n) for h, n in JOINED if n < key]
    for i, (h, n) in enumerate(allies):
        heroes.append({"template": f"Ally_{h}", "name": f"Ally_{h}",
                       "position": [-24 + (i // 4) * 2, 0, -6 + (i % 4) * 4], "rotation": [0, 90, 0],
                       "components": [{"type": "SinglePlayShowNum", "fields": {"showWhenStageNumberIs": n + 1}}]})
    return heroes


def defenders(key):
    if key not in STAGES:
        return []  # online: both sides come from the spawner
    placed = []
    for i, entry in enumerate(STAGES[key]["enemies"] + wall_gate(key) + road_guard(key)):
        entry = walled(entry, key)
        t, x, z = entry[:3]
        # The heroes on the field go by their own name; the rank and file by their place in the list.
        unique = t.startswith(("General_", "Leader_"))
        name = entry[3] if len(entry) > 3 else t if unique else f"{t} ({i + 1})"
        placed.append({"template": t, "name": name, "position": [x, 0, z], "rotation": [0, -90, 0]})
    if "princess" in STAGES[key]:
        x, z = STAGES[key]["princess"]
        placed.append({"template": "Princess", "name": "Princess", "position": [x, 0, z], "rotation": [0, 90, 0]})
    return placed + stage_heroes(key)


def online_field(key):
    """The online battlefield's own objects: the gates the spawner sends both sides out of (the first
    wave puts each side's headquarters there), and the practice boss, kept inactive until a practice
    battle begins, with its bounty over its head."""
    if key != "default":
        return []
    wanted = {"name": "Wanted", "tag": "Wanted", "position": [0, 3.4, 0],
              "components": [{"type": "Text", "fields": {"text": "Wanted: 500", "fontSize": 30}}]}
    return [{"name": "GatePlayer", "position": [-34, 0, 0], "rotation": [0, 90, 0]},
            {"name": "GateEnemy", "position": [34, 0, 0], "rotation": [0, -90, 0]},
            {"template": "Multi_Boss", "name": "Practice_Boss", "active": False, "position": [22, 0, 0],
             "rotation": [0, -90, 0], "children": [wanted]}]


SPECIAL_STAGE_HELP = ("The enemies grow stronger with your level. Break the boss or the headquarters; every hit "
                      "and every fall is worth double experience.")


def special_stage_help(key):
    """The special stage's how-to-play view, shown until the player declines it."""
    if key != 100:
        return []
    base = "HowToPlay"
    close = bind(base, "SpecialStageStartCtrl", "CloseHTPView")
    never = bind(base, "SpecialStageStartCtrl", "onDontWantHowToPlayView")
    view = panel("View", [text("Title", "Special stage"), text("Text", SPECIAL_STAGE_HELP),
                          button("OK", close), button("DontShowAgain", never)], active=True)
    # Clear of the order button and the tutorial panel at its right, as the mission panel.
    hud_set(view, hud_rect(420, 240, 1020, 600))
    # Opaque, so the waiting banner under it does not show through.
    hud_set(view, {"type": "Image", "fields": {"color": PANEL[:3] + [1.0]}})
    top = 30
    for row in view["children"]:
        height = 300 if row["name"] == "Text" else 70
        hud_set(row, hud_row(top, height))
        hud_label(row)
        hud_ink(row)
        top += height + 14
    return [{"name": base, "components": [{"type": "Canvas"}, {"type": "RectTransform",
                                                                "fields": {"sizeDelta": [1920, 1080, 0]}},
                                           {"type": "SpecialStageStartCtrl",
                                            "fields": {"start_HowToPlay": ref(base + "/View")}}],
             "children": [view]}]


# Captions the screen shows as they stand: each follows the chosen language through the screen's
# table of captions (its English text names it). Texts the battle writes itself, and the labels
# that are symbols or item names, are not listed.
LOCALISED_CAPTIONS = {
    "Ready", "Start!", "Victory", "Defeat", "Go!", "Game Over", "The other player left", "Joined your side",
    "Level up!", "Exp.", "Win streak", "Gold", "Gems", "Home", "Ranking", "Store", "Event", "Close", "Restart",
    "Confirm", "Cancel", "Next", "OK", "Build", "Go", "Back", "Potion", "Arrows", "Bomb", "Repair", "Horn",
    "My info", "Level", "Hero", "Health", "Use this item now?", "Don't ask again", "Use", "Don't show again",
    "Special stage", SPECIAL_STAGE_HELP, "Leave the battle?", "Barricade (300)", "Bomb in Wagon(500)",
    "Special soldier (1000)",
}


def localised_captions(objects):
    return scene_captions.localised_captions(objects, LOCALISED_CAPTIONS)


# Templates a battle copies many times a second, read and copied ahead while the scene loads so
# that the battle does not allocate them as it goes: a clash of 500 soldiers shows close to 3,000
# hit numbers at once (each lives 1.5 s), over 3,100 in a burst of hits, and keeps up to about 200
# arrows in flight.
PRELOADED_TEMPLATES = (("Text", 4096), ("CrossBow_Arrow_Enemy", 256), ("CrossBow_Arrow_Enemy_Gravity", 32))


def preloaded_templates():
    return {"name": "TemplatePreload",
            "components": [{"type": "TemplatePreload",
                            "fields": {"templates": [name for name, _ in PRELOADED_TEMPLATES],
                                       "copies": [n for _, n in PRELOADED_TEMPLATES]}}]}


def floating_text():
    return {"name": "Text",
            "components": [{"type": "Text", "fields": {"text": "", "fontSize": 28}},
                           {"type": "SlidingTextEffect", "fields": {"moving_text": ref("Text", "Text")}},
                           {"type": "FadeOutEffect"}]}


def write(path, doc):
    path.write_text(json.dumps(doc, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


def main():
    SCENES.mkdir(parents=True, exist_ok=True)
    for n in list(range(1, 11)) + [100]:
        write(SCENES / f"battlefield_Stage{n}.json", scene(n))
    write(SCENES / "battlefield_original_2.json", scene("default"))
    write(TEMPLATES / "Text.json", floating_text())
    write(TEMPLATES / "HealingEffect_Item.json", healing_effect())


if __name__ == "__main__":
    main()
