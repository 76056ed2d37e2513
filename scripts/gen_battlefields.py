#!/usr/bin/env python3
"""Writes the twelve battlefield scenes (assets/scenes/battlefield_*.json) and the floating-number
template (assets/templates/Text.json) from one description, so that every battlefield carries the same
battle controller, screen, camera and joystick. Run from anywhere: python3 scripts/gen_battlefields.py.
The output is committed."""

import json
import pathlib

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
    100: [(-8, 0, 2, 8), (8, 0, 2, 8)],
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


def canvas():
    children = [
        text("KillCount", "0"), text("Gold", "0"), text("Gem", "0"), text("Win", "0"), text("Level", "1"),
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
        panel("ExitToHome", [button("Confirm", ui_call("Go_Home")),
                             button("Cancel", ui_call("SetActiveExitToHome", False))]),
        panel("Mission", [text("StageNo"), text("StageTitle"), text("StageDetail"),
                          button("Close", ui_call("CloseMissionUI"))]),
        panel("InMyTeam"),
        panel("MessageText", [text("CharacterName"), text("ChatText"), button("Next", ui_call("BtnClicked"))]),
        panel("UserInfo"),
        {"name": "TutorialView", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [400, 300, 0]}}],
         "children": [button("Toggle", gm_call("Show_TutorialViewOn_Off"))]},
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
        "win_Text": ref("Canvas/Win", "Text"),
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
        "win_Count_Start_Text": ref("Canvas/Win", "Text"),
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
    obstacles = OBSTACLES.get(key, OBSTACLES["default"])
    field = {"name": "Field", "children": [box("Ground", 0, 0, 80, 50, True)] +
             [box("Obstacle" + str(i + 1), x, z, w, d, False) for i, (x, z, w, d) in enumerate(obstacles)]}
    return {"objects": [
        field,
        {"name": "SpawnPointPlayer", "tag": "SpawnPointsPlayer", "position": [-28, 0, 0],
         "components": banner([0.16, 0.42, 0.9, 1])},
        {"name": "SpawnPointEnemy", "tag": "SpawnPointsEnemy", "position": [28, 0, 0],
         "components": banner([0.88, 0.2, 0.16, 1])},
        {"name": "FollowCam", "components": [{"type": "FollowCamera"}]},
        controller(),
        canvas(),
        {"name": "Enemy Spawner", "tag": "Enemy_Spawner"},
    ] + pickups()}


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


if __name__ == "__main__":
    main()
