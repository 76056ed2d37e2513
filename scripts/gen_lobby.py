#!/usr/bin/env python3
"""Writes the lobby scene (assets/scenes/Lobby.json): the lobby controller, the eighteen hero models,
the main canvas with the hero list and its lock covers, the hero panel, the start buttons, the stage
panel with its ten buttons and every panel of the lobby (including those that the shop, videos,
settings, leaderboard, chat, login and tutorial fill), and the loading bar's canvas. The layout is on
the 1920 x 1080 reference canvas; positions are offsets of each rectangle's centre from its parent's
centre. Run from anywhere: python3 scripts/gen_lobby.py. The output is committed."""

import importlib.util
import json
import pathlib

import scene_captions

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCENES = ROOT / "assets" / "scenes"


def _hero_module():
    # The heroes' base values and looks have one home: the table the hero templates are written from.
    spec = importlib.util.spec_from_file_location("gen_hero_templates", ROOT / "scripts" / "gen_hero_templates.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


_HERO_MODULE = _hero_module()
HEROES = _HERO_MODULE.HEROES
FREE = {"GaunYu", "RyuBi", "ZhangBi"}
# Kills, gems and gold each locked hero asks for, in the roster's order.
UNLOCK = {
    "ZhoWoon": (1000, 30, 100000), "YuPo": (2000, 50, 200000), "JunWei": (2000, 50, 200000),
    "CaoCao": (2000, 50, 300000), "SuSu": (2000, 50, 300000), "HuJeo": (2000, 50, 300000),
    "HaHooYun": (2000, 50, 300000), "SunYu": (2000, 50, 300000), "JegalRyang": (3000, 100, 500000),
    "HwangGae": (2000, 50, 300000), "SonShangHyang": (2000, 50, 300000), "JooYu": (2000, 50, 300000),
    "SonGuan": (2000, 50, 500000), "BangTong": (4000, 200, 1000000), "SaMaYi": (3000, 100, 500000),
}
STAGES = 10
LANGUAGES = ["English", "Dutch", "French", "Korean", "Chinese", "Japanese", "Portuguese", "Thai", "Russian",
             "Vietnamese", "Arabic"]
LM = "Lobby Manager"


# ---- building blocks ----

def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def ui(path, component=None):
    return ref("Canvas/" + path, component)


def bind(target, component, method, argument=None):
    b = {"target": ref(target), "method": method}
    if component:
        b["component"] = component
    if argument is not None:
        b["argument"] = argument
    return b


def lm(method, argument=None):
    return bind(LM, "LobbyManager", method, argument)


def set_active(path, on):
    return bind(path, None, "SetActive", on)


def rect(x, y, w, h):
    return {"type": "RectTransform", "fields": {"anchoredPosition": [x, y, 0], "sizeDelta": [w, h, 0]}}


def obj(name, at, components=(), children=(), active=True, tag=None):
    o = {"name": name, "active": active, "components": [rect(*at)] + list(components)}
    if tag:
        o["tag"] = tag
    if children:
        o["children"] = list(children)
    return o


def text(name, at, value="", size=28, active=True):
    return obj(name, at, [{"type": "Text", "fields": {"text": value, "fontSize": size}}], active=active)


def localised(o):
    """A text that follows the chosen language: its text is a caption (or a hero id) that the screens'
    table of captions writes in the player's language."""
    for c in o["components"]:
        if c["type"] == "Text":
            o["components"].append({"type": "LocalizedText", "fields": {"term": c["fields"]["text"]}})
            return o
    raise ValueError(o["name"] + " has no text")


# Pictures of heroes: the hero's figure drawn flat in its place (the image under it left clear).
# Every other sprite is drawn by the screen from its name; a check mark takes the image's colour.
PICTURES = {
    "narrator_jegal": _HERO_MODULE.figure_model("JegalRyang")["fields"],
}
CHECK_GREEN = [0.25, 0.75, 0.3, 1]
SPINNERS = ("loading_circle", "loading_circle_blue")
# A hero won by a video: its card (the sprite) with the hero's figure drawn over it.
HERO_REWARDS = {"reward_hero_jegalryang": "JegalRyang", "reward_hero_zhowoon": "ZhoWoon"}


def image(name, at, sprite="", active=True):
    if sprite in PICTURES:
        return obj(name, at, [{"type": "Image", "fields": {"sprite": sprite, "color": [1, 1, 1, 0]}},
                              {"type": "Model", "fields": dict(PICTURES[sprite])}], active=active)
    if sprite in HERO_REWARDS:
        return obj(name, at, [{"type": "Image", "fields": {"sprite": sprite}},
                              _HERO_MODULE.figure_model(HERO_REWARDS[sprite])], active=active)
    fields = {"sprite": sprite}
    if sprite == "check_mark":
        fields["color"] = CHECK_GREEN
    components = [{"type": "Image", "fields": fields}]
    if sprite in SPINNERS:
        # A loading indicator turns while it shows.
        components.append({"type": "LoadingSpinner"})
    return obj(name, at, components, active=active)


def button(name, at, *bindings, label=None, sprite="button", children=(), active=True, interactable=True,
           extra=(), tag=None):
    kids = list(children)
    if label is not None:
        kids.insert(0, text("Label", (0, 0, at[2], at[3]), label, 26))
    return obj(name, at, [{"type": "Image", "fields": {"sprite": sprite}},
                          {"type": "Button", "fields": {"onClick": list(bindings), "interactable": interactable}}]
               + list(extra), kids, active, tag)


def clear(o):
    """A control with no face: a touch area over what is drawn behind it."""
    for c in o["components"]:
        if c["type"] == "Image":
            c["fields"]["color"] = [1, 1, 1, 0]
    return o


def panel(name, at, children=(), components=(), active=False, sprite="panel"):
    return obj(name, at, [{"type": "Image", "fields": {"sprite": sprite}}] + list(components), children, active)


def close(path, *bindings):
    """A close control at the top right of a 1000 x 700 dialog."""
    return button("Close", (440, 300, 80, 80), *(bindings or (set_active(path, False),)), label="X")


DIALOG = (0, 0, 1000, 700)
SMALL = (0, 0, 800, 400)


# ---- the lobby controller and the hero models ----

def lobby_manager():
    fields = {
        "gameVersion": "1",
        "mainCanvas": ref("Canvas", "Canvas"),
        "loadingCircleBlue": ui("LoadingCircleBlue"),
        "flags": [ui(f"LanguagePanel/Flag{i}") for i in range(len(LANGUAGES))],
        "icon_flags": [f"flag_{name.lower()}" for name in LANGUAGES],
        "country_names": LANGUAGES,
        "checkMarks": [ui(f"LanguagePanel/Flag{i}/Check") for i in range(len(LANGUAGES))],
        "select_flag_image": ui("Settings/SelectedFlag", "Image"),
        "nameText": ui("Settings/LanguageName", "Text"),
        "flagsUI": ui("LanguagePanel"),
        "btnClickedSound": "btn_click", "char_btnClickedSound": "char_btn_click",
        "closed_btnClickedSound": "close_btn_click", "login_Sucess_Sound": "login_success",
        "connectionInfoText": ui("TopBar/ConnectionInfo", "Text"),
        "message_InfoText": ui("TopBar/MessageInfo", "Text"),
        "selected_playerCharacter_InfoText": ui("HeroPanel/HeroName", "Text"),
        "joinButton": ui("StartButtons/RandomJoin", "Button"),
        "joinButton_Friend": ui("StartButtons/FriendRoom", "Button"),
        "joinSingleButton": ui("StartButtons/SinglePlay", "Button"),
        "makeRoomButton": ui("SecretKey/MakeRoom", "Button"),
        "loadingCircle": ui("LoadingCircle"),
        "gold_Text": ui("TopBar/Gold", "Text"),
        "myoungsung_Text": ui("TopBar/Gem", "Text"),
        "kill_Count_Text": ui("TopBar/Kills", "Text"),
        "win_Count_Start_Text": ui("TopBar/WinCount", "Text"),
        "damage_Text": ui("HeroPanel/Stats/DamageText", "Text"),
        "healt_Text": ui("HeroPanel/Stats/HealthText", "Text"),
        "pilsal_Text": ui("HeroPanel/Stats/PilsalText", "Text"),
        "speed_Text": ui("HeroPanel/Stats/SpeedText", "Text"),
        "can_new_Character_name_Text": ui("CanPlayNewCharacter/Message", "Text"),
        "level_Text": ui("HeroPanel/Level"),
        "exp_Text": ui("HeroPanel/Exp"),
        "stage_Select": ui("StageSelect"),
        "stage_Lock": ui("StageLock"),
        "player_Lock": ui("PlayerLock"),
        "can_play_newCharacter_UI": ui("CanPlayNewCharacter"),
        "itemViewMain": ui("Popup_ShopSoulGem"),
        "cautionUI": ui("Caution"),
        "cautionUI_anotherChar": ui("CautionAnotherChar"),
        "cautionUI_buyItem": ui("CautionBuyItem"),
        "getitemCongratulationUI": ui("GetItemCongratulation"),
        "cantPlay_BuyItemUI": ui("CantPlayBuyItem"),
        "AdsChoiceUI": ui("AdsChoice"),
        "rankingUI": ui("Ranking"),
        "chatViewUI": ui("Popup_Messages_Chat"),
        "secrete_key_forRoomUI": ui("SecretKey"),
        "settingViewUI": ui("Settings"),
        "tutorialViewUI": ui("TutorialView"),
        "needToLv_Special": ui("NeedLevelSpecial"),
        "needToLv_1on1_Enter": ui("NeedLevelEnter"),
        "needToLv_1on1_Make": ui("NeedLevelMake"),
        "FaceBookChoiceUI": ui("FaceBookChoice"),
        "RewardAfterWatchAdsUI": ui("RewardAfterWatchAds"),
        "showAdsBtn": ui("AdsChoice/Watch", "Button"),
        "loadingbar_forAds": ui("AdsChoice/Loading"),
        "loadingBar": ref("LoadingCanvas/LoadingBar", "Slider"),
        "lock_stage_selected": ui("StageLock/StageLabel", "Text"),
        "title_Text": ui("StageLock/Title", "Text"),
        "mission_Goal_text": ui("StageLock/Goal", "Text"),
        "itemDescText": ui("Popup_ShopSoulGem/Description", "Text"),
        "itemViews": [ui(f"Popup_ShopSoulGem/Page{i}") for i in range(3)],
        "key_input": ui("SecretKey/Key", "InputField"),
    }
    return {"name": LM, "components": [
        {"type": "DataManager"},
        # The lobby's sound player (button sounds); the music plays on its own player, "BGM".
        {"type": "AudioSource"},
        {"type": "LobbyManager", "fields": fields}]}


def hero_models():
    # All stand on the same stage spot; the lobby shows the selected one and hides the others.
    models = []
    for hero, _kind, damage, cap, _health, _speed, lobby_health, lobby_speed, _intervals in HEROES:
        models.append({"name": hero, "tag": "Player", "position": [0, 0, 4], "rotation": [0, 180, 0],
                       "components": [
                           {"type": "Animator", "fields": {"controller": f"{hero}_Lobby"}},
                           _HERO_MODULE.figure_model(hero),
                           {"type": "Attack", "fields": {"damage": damage, "magCapacity": cap}},
                           {"type": "LobbyData", "fields": {"healthData": lobby_health, "speedData": lobby_speed}}]})
    return {"name": "HeroModels", "children": models}


def lobby_stage():
    """The round stage the chosen hero stands on, and the camera that shows it in the hero panel's
    frame, right of the hero list (the hero faces the camera)."""
    return [{"name": "HeroStage", "position": [0, -0.15, 4], "components": [
                {"type": "Model", "fields": {"shape": "cylinder", "size": [2.4, 0.15, 2.4],
                                             "color": [0.42, 0.32, 0.22, 1]}}]},
            {"name": "LobbyCamera", "position": [1.2, 1.65, -9.5], "rotation": [9, 0, 0], "components": [
                {"type": "FollowCamera", "fields": {"fieldOfView": 40}}]}]


# ---- the main canvas ----

def top_bar():
    return obj("TopBar", (0, 500, 1920, 80), [], [
        image("GoldIcon", (-880, 0, 50, 50), "icon_gold"), text("Gold", (-780, 0, 140, 50), "0"),
        image("GemIcon", (-680, 0, 50, 50), "icon_gem"), text("Gem", (-600, 0, 100, 50), "0"),
        image("KillIcon", (-520, 0, 50, 50), "icon_kill"), text("Kills", (-430, 0, 120, 50), "0"),
        image("WinIcon", (-340, 0, 50, 50), "icon_win"), text("WinCount", (-270, 0, 80, 50), "0"),
        text("MessageInfo", (150, 0, 700, 50), "", 24),
        text("ConnectionInfo", (700, 0, 480, 50), "", 22),
    ])


def hero_list():
    buttons = []
    for i, row in enumerate(HEROES):
        hero = row[0]
        x, y = -840 + (i % 3) * 140, 330 - (i // 3) * 140
        at = (x, y, 130, 130)
        face = portrait(hero)
        if hero in FREE:
            buttons.append(button(hero, at, lm("SelectPlayerCharacter", hero), sprite=f"portrait_{hero}",
                                  children=face))
            continue
        kills, gems, gold = UNLOCK[hero]
        item = {"itemType": 3, "itemCalc": 2, "name": hero, "desc": hero, "value": 1,
                "value_kill": kills, "value_gem": gems, "value_gold": gold, "ishave": False}
        path = f"Canvas/HeroList/{hero}"
        lock = button("Lock", (0, 0, 130, 130), lm("SelectPlayerCharacterLock", hero), sprite="lock_cover",
                      label="LOCKED", extra=[])
        # The cover darkens the portrait under it rather than hiding it.
        lock["components"][1]["fields"]["color"] = [0.05, 0.05, 0.08, 0.6]
        lock["children"][0]["components"][1]["fields"]["fontSize"] = 20
        lock["children"][0]["components"][1]["fields"]["color"] = [0.96, 0.94, 0.88, 1]
        buttons.append(button(hero, at, lm("SelectPlayerCharacter", hero), sprite=f"portrait_{hero}",
                              interactable=False, tag="HiddenButton", children=face + [lock], extra=[
                                  {"type": "Iteminfo", "fields": {"itemData": item}},
                                  {"type": "Character_Select_Ctrl", "fields": {
                                      "lobbyManagerObj": ref(LM), "linked_Btn": ref(path + "/Lock", "Button")}}]))
    return obj("HeroList", (0, 0, 1920, 1080), [], buttons)


def portrait(hero):
    """A hero button's face: the hero's figure drawn flat in its coat, helmet and weapon, and its name."""
    return [obj("Portrait", (0, 12, 110, 96), [_HERO_MODULE.figure_model(hero)]),
            localised(text("Name", (0, -48, 124, 30), hero, 20))]


def stat_bar(name, y, maximum):
    return obj(name, (100, y, 260, 30), [{"type": "Slider", "fields": {"minValue": 0, "maxValue": maximum}}])


def hero_panel():
    stats = obj("Stats", (0, -180, 500, 300), [{"type": "ChrDataDisplayCtrl", "fields": {
        "slider_attack": ui("HeroPanel/Stats/AttackBar", "Slider"),
        "slider_health": ui("HeroPanel/Stats/HealthBar", "Slider"),
        "slider_magic": ui("HeroPanel/Stats/MagicBar", "Slider"),
        "slider_speed": ui("HeroPanel/Stats/SpeedBar", "Slider"),
        "attack_text": ui("HeroPanel/Stats/DamageText", "Text"),
        "health_text": ui("HeroPanel/Stats/HealthText", "Text"),
        "magic_text": ui("HeroPanel/Stats/PilsalText", "Text"),
        "speed_text": ui("HeroPanel/Stats/SpeedText", "Text")}}], [
        text("DamageLabel", (-180, 105, 120, 40), "ATK"), text("DamageText", (-90, 105, 80, 40), "0"),
        stat_bar("AttackBar", 105, 200),
        text("HealthLabel", (-180, 35, 120, 40), "HP"), text("HealthText", (-90, 35, 80, 40), "0"),
        stat_bar("HealthBar", 35, 3000),
        text("PilsalLabel", (-180, -35, 120, 40), "SP"), text("PilsalText", (-90, -35, 80, 40), "0"),
        stat_bar("MagicBar", -35, 10),
        text("SpeedLabel", (-180, -105, 120, 40), "SPD"), text("SpeedText", (-90, -105, 80, 40), "0"),
        stat_bar("SpeedBar", -105, 40),
    ])
    return obj("HeroPanel", (130, 60, 600, 760), [], [
        text("HeroName", (0, 340, 500, 60), "", 40),
        text("LevelLabel", (-150, 270, 120, 50), "LV"), text("Level", (-60, 270, 100, 50), "1"),
        text("ExpLabel", (60, 270, 100, 50), "EXP"), text("Exp", (170, 270, 140, 50), "0"),
        # Pressing the shown model plays its next idle action.
        clear(button("ModelTouch", (0, 90, 400, 260), lm("AcctionAnimated"), sprite="")),
        stats,
    ])


def start_buttons():
    # Below the hero panel and clear of the side buttons on the right edge.
    return obj("StartButtons", (130, -430, 800, 140), [], [
        button("SinglePlay", (-300, 0, 180, 110), lm("Show_Stage_Slect"), label="STAGE"),
        button("SpecialStage", (-100, 0, 180, 110), set_active("Canvas/SpecialStagePanel", True), label="SPECIAL"),
        button("RandomJoin", (100, 0, 180, 110), lm("Connect"), lm("Show_Loading"), label="1 vs 1",
               interactable=False),
        button("FriendRoom", (300, 0, 180, 110), lm("Connect_with_Friend"), label="FRIEND", interactable=False),
    ])


def side_buttons():
    entries = [("Shop", lm("ShowItemMainView", True)), ("Videos", lm("ShowAdsWantYouSelectView", True)),
               ("RankingButton", lm("Show_RankingView", True)), ("ChatButton", lm("Show_ChatView", True)),
               ("SettingsButton", lm("Show_SettingViewUI", True)), ("Account", login("Display_LoginOut_UI", True)),
               ("Facebook", lm("ShowFacebookingWantYouSelectView", True)),
               ("Help", lm("Show_TutorialViewOn_Off"))]
    return obj("SideButtons", (880, 0, 140, 900), [],
               [button(name, (0, 360 - i * 105, 120, 95), b, label=name.removesuffix("Button"))
                for i, (name, b) in enumerate(entries)])


def stage_select():
    stages = []
    for n in range(1, STAGES + 1):
        x, y = -360 + ((n - 1) % 5) * 180, 120 - ((n - 1) // 5) * 220
        start = lambda: {"target": ref("Canvas/StageSelect"), "component": "StageSelectCtrl",
                         "method": "Start_Selected_StageScene", "argument": n}
        stages.append(obj(f"Stage{n}", (x, y, 160, 200), [], [
            button("Complete", (0, 0, 160, 200), start(), label=f"{n}", sprite="stage_complete", active=False),
            button("Default", (0, 0, 160, 200), start(), label=f"{n}", sprite="stage_default", active=False),
            # The number and the word on two lines, the word in the player's language.
            button("Lock", (0, 0, 160, 200), lm("Show_Stage_Lock_Select", n), sprite="stage_lock",
                   children=[text("Label", (0, 20, 160, 40), f"{n}", 26), text("Locked", (0, -20, 160, 40), "LOCKED", 26)]),
        ]))
    base = "Canvas/StageSelect"
    ctrl = {"type": "StageSelectCtrl", "fields": {
        "stage_completes": [ref(f"{base}/Stage{n}/Complete") for n in range(1, STAGES + 1)],
        "stage_default": [ref(f"{base}/Stage{n}/Default") for n in range(1, STAGES + 1)],
        "stage_lock": [ref(f"{base}/Stage{n}/Lock") for n in range(1, STAGES + 1)],
        "lobbyMangObj": ref(LM),
        "gold_Text": ref(f"{base}/Gold", "Text"), "myoungsung_Text": ref(f"{base}/Gem", "Text"),
        "kill_Count_Text": ref(f"{base}/Kills", "Text")}}
    return panel("StageSelect", (0, 0, 1200, 800), [
        image("GoldIcon", (-470, 340, 50, 50), "icon_gold"), text("Gold", (-400, 340, 200, 50), "0"),
        image("GemIcon", (-200, 340, 50, 50), "icon_gem"), text("Gem", (-150, 340, 150, 50), "0"),
        image("KillsIcon", (50, 340, 50, 50), "icon_kill"), text("Kills", (100, 340, 150, 50), "0"),
        *stages,
        button("Close", (540, 340, 80, 80), lm("Close_Stage_Slect"), label="X"),
    ], [ctrl])


def player_lock():
    base = "Canvas/PlayerLock"
    ctrl = {"type": "PlayerLockCtrl", "fields": {
        "characterName": ref(f"{base}/CharacterName", "Text"),
        "req_kill_count": ref(f"{base}/Kills", "Text"), "req_gem_count": ref(f"{base}/Gems", "Text"),
        "req_gold_count": ref(f"{base}/GoldNeeded", "Text"),
        "req_kill_count_done": ref(f"{base}/KillsDone"), "req_gem_count_done": ref(f"{base}/GemsDone"),
        "req_gold_count_done": ref(f"{base}/GoldDone"),
        "lobbyManagerObj": ref(LM)}}
    rows = []
    for i, (label, name, sprite) in enumerate([("KILLS", "Kills", "icon_kill"), ("GEMS", "Gems", "icon_gem"),
                                               ("GOLD", "GoldNeeded", "icon_gold")]):
        y = 120 - i * 110
        done = {"Kills": "KillsDone", "Gems": "GemsDone", "GoldNeeded": "GoldDone"}[name]
        rows += [image(f"{name}Icon", (-300, y, 70, 70), sprite), text(f"{name}Label", (-180, y, 160, 60), label),
                 text(name, (50, y, 260, 60), "0"), image(done, (280, y, 70, 70), "check_mark")]
    return panel("PlayerLock", DIALOG, [
        text("CharacterName", (0, 260, 600, 70), "", 40), *rows,
        button("Unlock", (0, -250, 300, 100), lm("Show_Player_Lock", False), label="UNLOCK"),
        close(base),
    ], [{"type": "DataManager"}, ctrl])


def simple_dialog(name, message, *close_bindings, at=SMALL):
    path = f"Canvas/{name}"
    return panel(name, at, [
        text("Message", (0, 60, at[2] - 80, 160), message, 30),
        button("OK", (0, -120, 240, 90), *(close_bindings or (set_active(path, False),)), label="OK"),
    ])


def secret_key():
    return panel("SecretKey", SMALL, [
        text("Prompt", (0, 130, 700, 60), "Room key"),
        obj("Key", (0, 30, 600, 80), [{"type": "Image", "fields": {"sprite": "input"}},
                                      {"type": "InputField", "fields": {"characterLimit": 20}}]),
        button("MakeRoom", (0, -110, 300, 90), lm("Continued_Connect", ""), label="MAKE ROOM"),
        button("Close", (340, 150, 80, 80), lm("Show_Secret_Key_ForROOMUI", False), label="X"),
    ])


def shop():
    # Its pages, items and their buy controls are the item shop's; the panel shows and hides here.
    pages = shop_pages()
    # The tabs stand left of the close control.
    tabs = [button(f"Tab{i}", (-330 + i * 250, 270, 220, 70), lm("ShowItemViewActive", i), label=f"{i + 1}")
            for i in range(3)]
    return panel("Popup_ShopSoulGem", DIALOG, [
        *tabs, *pages, text("Description", (0, -300, 900, 60), "", 24),
        close("Canvas/Popup_ShopSoulGem", lm("ShowItemMainView", False), set_active("Canvas/Popup_ShopSoulGem", False)),
    ], [shop_controller()])


# ---- the item shop's items ----

# Name, price, paid in gold (else gems), and the description in English, Korean, Chinese and Japanese.
# The prices and why they are reachable by play are in docs/shop.md.
SHOP_ITEMS = [
    ("ChungGang", 5000, True, "Commander's damage x1.1.", "지휘관 공격력 x1.1", "主将攻击力 x1.1", "武将の攻撃力 x1.1"),
    ("YoungGul", 3000, True, "Commander's damage +10 (not with ChungGang).", "지휘관 공격력 +10 (청강과 중복 불가)",
     "主将攻击力 +10（不与青釭叠加）", "武将の攻撃力 +10（青釭とは重複しない）"),
    ("SheildOne", 8000, True, "Damage taken by the commander x0.9.", "지휘관이 받는 피해 x0.9", "主将受到的伤害 x0.9",
     "武将が受けるダメージ x0.9"),
    ("SheildTwo", 5000, True, "Damage taken by the commander x0.8 (not with the first shield).",
     "지휘관이 받는 피해 x0.8 (첫 방패와 중복 불가)", "主将受到的伤害 x0.8（不与第一面盾叠加）",
     "武将が受けるダメージ x0.8（最初の盾とは重複しない）"),
    ("Timer", 10000, True, "Power and special cooldowns x0.8.", "강공격과 필살기 대기시간 x0.8", "强攻与必杀冷却 x0.8",
     "強攻撃と必殺技のクールタイム x0.8"),
    ("Clover", 12000, True, "Two more special attacks per battle.", "전투마다 필살기 2회 추가", "每场战斗必杀技多两次",
     "戦闘ごとに必殺技が2回増える"),
    ("GiftBox", 20, False, "Double experience in every battle.", "모든 전투에서 경험치 2배", "每场战斗经验翻倍",
     "すべての戦闘で経験値2倍"),
    ("PowerUp", 20000, True, "Allied soldiers' damage x1.2.", "아군 병사 공격력 x1.2", "友军士兵攻击力 x1.2",
     "味方兵士の攻撃力 x1.2"),
    ("ShieldUp", 20000, True, "Allied soldiers' health x1.2.", "아군 병사 체력 x1.2", "友军士兵生命值 x1.2",
     "味方兵士の体力 x1.2"),
    ("SpeedUp", 20000, True, "Allied soldiers' speed x1.2.", "아군 병사 속도 x1.2", "友军士兵速度 x1.2",
     "味方兵士の速度 x1.2"),
    ("WizardJegal", 30, False, "Every hero's special attack becomes JegalRyang's.", "모든 장수의 필살기가 제갈량의 것이 된다",
     "所有武将的必杀技变为诸葛亮的", "すべての武将の必殺技が諸葛亮のものになる"),
    ("WizardBangTong", 40, False, "Every hero's power attack becomes BangTong's.", "모든 장수의 강공격이 방통의 것이 된다",
     "所有武将的强攻变为庞统的", "すべての武将の強攻撃が龐統のものになる"),
    ("AllPlayer", 150, False, "Every hero can be played.", "모든 장수를 플레이할 수 있다", "所有武将都可使用",
     "すべての武将が使える"),
]
SHOP_PAGE_SIZE = 5


def shop_entry_path(index):
    return f"Canvas/Popup_ShopSoulGem/Page{index // SHOP_PAGE_SIZE}/Item{index + 1}"


def shop_entry(index, item):
    name, price, gold, desc, korean, chinese, japanese = item
    path = shop_entry_path(index)
    x = -360 + (index % SHOP_PAGE_SIZE) * 180
    info = {"type": "Iteminfo", "fields": {"itemData": {
        "name": name, "desc": desc, "desc_korean": korean, "desc_Chinese": chinese, "desc_Japanese": japanese,
        "value_gold": price if gold else 0, "value_gem": 0 if gold else price}}}
    check = "Cal_Gold_AfterPayforItem" if gold else "Cal_Gem_AfterPayforItem"
    buy = button("Buy", (0, -170, 160, 70), lm("BTN_SOUND_Play"), lm("SelectItem", name), lm(check, price),
                 lm("itemDescDisplayViewCtrl", ref(path)), lm("ShowItem_DetailView", True),
                 label=f"{price} {'G' if gold else 'GEM'}")
    return button(f"Item{index + 1}", (x, 40, 160, 260), lm("itemDescDisplayViewCtrl", ref(path)),
                  sprite=f"item_{name.lower()}", children=[text("Name", (0, 100, 160, 40), name, 20), buy],
                  extra=[info])


def shop_pages():
    pages = []
    for p in range((len(SHOP_ITEMS) + SHOP_PAGE_SIZE - 1) // SHOP_PAGE_SIZE):
        entries = [shop_entry(i, SHOP_ITEMS[i]) for i in range(p * SHOP_PAGE_SIZE,
                                                               min(len(SHOP_ITEMS), (p + 1) * SHOP_PAGE_SIZE))]
        pages.append(clear(panel(f"Page{p}", (0, -40, 900, 520), entries, active=p == 0, sprite="")))
    return pages


def shop_controller():
    fields = {f"btn{i + 1}": ref(shop_entry_path(i) + "/Buy", "Button") for i in range(len(SHOP_ITEMS))}
    fields["lobbyManagerObj"] = ref(LM)
    return {"type": "ItemViewCtrl", "fields": fields}


def shop_confirmation():
    base = "Canvas/CautionBuyItem"
    return panel("CautionBuyItem", SMALL, [
        text("Message", (0, 60, 720, 160), "Buy this item?", 30),
        button("Confirm", (-150, -120, 240, 90), lm("ShowItem_DetailView", False), lm("GetItem_Done_Effet", ""),
               label="BUY"),
        button("Cancel", (150, -120, 240, 90), lm("ShowItem_DetailView", False), label="NO"),
    ])


def ads_choice():
    return panel("AdsChoice", SMALL, [
        text("Message", (0, 80, 700, 120), "Watch a video for a reward?"),
        button("Watch", (0, -90, 300, 90), lm("UserChoseToWatchAd"), label="WATCH", interactable=False),
        image("Loading", (0, -90, 90, 90), "loading_circle", active=False),
        button("Close", (340, 150, 80, 80), lm("ShowAdsWantYouSelectView", False), label="X"),
    ])


def reward_after_ads():
    base = "Canvas/RewardAfterWatchAds"
    return panel("RewardAfterWatchAds", SMALL, [
        text("Description", (0, 120, 700, 60), ""),
        *[image(f"Reward{i}", (0, 0, 160, 160), sprite, active=False) for i, sprite in enumerate(REWARD_PICTURES)],
        button("OK", (0, -140, 240, 80), lm("ShowAfterAds_GetItem", False), label="OK"),
    ], [reward_controller(base)])


# ---- the reward panel's pictures, in the order of the reward table ----

REWARD_PICTURES = ["reward_drug", "reward_arrow", "reward_bomb", "reward_repair", "reward_godong",
                   "reward_gold", "reward_diamond", "reward_double_exp", "reward_hero_jegalryang",
                   "reward_hero_zhowoon"]


def reward_controller(base):
    return {"type": "RewardAfterWatchAdsCtrl", "fields": {
        "descText": ref(base + "/Description", "Text"),
        "itemList": [ref(f"{base}/Reward{i}") for i in range(len(REWARD_PICTURES))]}}


def tutorial_view():
    """The tutorial panel: the narration typed out, the step counter, next, close and don't-show-again."""
    base = "Canvas/TutorialView"

    def dutorial(method, argument=None):
        return bind(base, "DutorialCtrl", method, argument)

    content = obj("Content", (0, 10, 600, 440),
                  [{"type": "Text", "fields": {"text": "", "fontSize": 30, "richText": False}}])
    # Left of the side buttons and above the start buttons, which stay whole beside it; the narration
    # has the room its longest step needs.
    return obj("TutorialView", (440, 20, 700, 720), [
        {"type": "Image", "fields": {"sprite": "tutorial"}},
        {"type": "DutorialCtrl", "fields": {
            "stepCount_Text": ref(base + "/Step", "Text"),
            "content_Text": ref(base + "/Content", "Text"),
            "btnImage": ref(base + "/Next")}},
    ], [
        image("Narrator", (0, 270, 140, 140), "narrator_jegal"),
        text("Step", (-250, 310, 160, 50), ""),
        content,
        button("Next", (200, -295, 200, 80), dutorial("AddCount"), label="NEXT"),
        obj("DontShowAgain", (-170, -295, 300, 80), [
            {"type": "Toggle", "fields": {"onValueChanged": [dutorial("Off_Tutorial")]}}],
            [text("Label", (40, 0, 240, 60), "Don't show again", 22)]),
        button("Toggle", (-380, 0, 60, 160), lm("Show_TutorialViewOn_Off"), label="<"),
        button("Close", (300, 310, 80, 80), dutorial("ClosedView"), label="X"),
    ], active=False)


def ranking_view():
    """The leaderboard: the own line, the gold, silver and bronze sections and the rows from fourth on."""
    base = "Canvas/Ranking"

    def section(name, y, medal):
        return obj(name, (0, y, 900, 90), [{"type": "Image", "fields": {"sprite": medal}}], [
            text("Name", (-200, 0, 400, 60), "", 28), text("Level", (120, 0, 160, 60), "", 26),
            text("Exp", (320, 0, 200, 60), "", 26)], active=False)

    row = obj("List_Normal", (0, 0, 900, 70), [{"type": "Image", "fields": {"sprite": "ranking_row"}}], [
        text("Text_4", (-400, 0, 80, 60), "", 26), text("Text_UserID", (-200, 0, 400, 60), "", 26),
        text("Text_Level_Value_Lv", (120, 0, 160, 60), "", 24), text("Text_Level_Value_Exp", (320, 0, 200, 60), "", 24)],
        active=False)
    fields = {
        "lobbyManager": ref(LM, "LobbyManager"),
        "parent": ref(base + "/Rows"),
        "List_Gold": ref(base + "/Gold"), "List_Silver": ref(base + "/Silver"), "List_Bronze": ref(base + "/Bronze"),
        "List_Normal": ref(base + "/List_Normal"),
        "rankingNo": ref(base + "/Me/Rank", "Text"),
        "text_userID_me": ref(base + "/Me/Name", "Text"),
        "level_me": ref(base + "/Me/Level", "Text"), "exp_me": ref(base + "/Me/Exp", "Text"),
    }
    for place in ("gold", "silver", "bronze"):
        section_path = base + "/" + place.capitalize()
        fields["text_userID_" + place] = ref(section_path + "/Name", "Text")
        fields["level_" + place] = ref(section_path + "/Level", "Text")
        fields["exp_" + place] = ref(section_path + "/Exp", "Text")
    return panel("Ranking", DIALOG, [
        text("Title", (0, 310, 600, 60), "RANKING", 40),
        obj("Me", (0, 220, 900, 90), [{"type": "Image", "fields": {"sprite": "ranking_me"}}], [
            text("Rank", (-380, 0, 140, 80), "999th", 26), text("Name", (-120, 0, 340, 60), "", 28),
            text("Level", (160, 0, 160, 60), "", 26), text("Exp", (350, 0, 200, 60), "", 26)]),
        section("Gold", 120, "medal_gold"), section("Silver", 30, "medal_silver"),
        section("Bronze", -60, "medal_bronze"),
        obj("Rows", (0, -220, 900, 220)),
        row,
        close(base, lm("Show_RankingView", False)),
    ], [{"type": "LeaderboardCtrl", "fields": fields}])


def chat_popup():
    """The chat: the public channel's log and input line, the friend list and search, the received and
    send-message panels. Everything players typed is shown as plain text."""
    base = "Canvas/Popup_Messages_Chat"

    def chat(method, argument=None):
        return bind(base, "ChatCtrl", method, argument)

    def plain(name, at, size=26):
        return obj(name, at, [{"type": "Text", "fields": {"text": "", "fontSize": size, "richText": False}}])

    def field(name, at, limit, *on_end):
        return obj(name, at, [{"type": "Image", "fields": {"sprite": "input"}},
                              {"type": "InputField", "fields": {"characterLimit": limit, "onEndEdit": list(on_end)}}])

    entry = button("FriendEntry", (0, 0, 300, 60), bind(base + "/Friends/FriendEntry", "FriendsListCtrl", "Select_Btn"),
                   children=[plain("FriendName", (0, 0, 280, 50), 24)], active=False,
                   extra=[{"type": "FriendsListCtrl",
                           "fields": {"friend_text": ref(base + "/Friends/FriendEntry/FriendName", "Text")}}])
    send = panel("SendMessage", SMALL, [
        plain("Title", (0, 140, 700, 60), 30),
        field("PrivateInput", (0, 20, 700, 120), 500),
        button("Send", (0, -130, 240, 80), chat("Send_to_Private_Message"), label="SEND"),
        button("Close", (340, 150, 80, 80), chat("Send_MessageUI", False), label="X"),
    ], [{"type": "SendMessagePrivateCtrl", "fields": {"title_text": ref(base + "/SendMessage/Title", "Text")}}])
    received = panel("GetMessage", SMALL, [
        plain("Sender", (0, 140, 700, 60), 30),
        plain("Message", (0, 20, 700, 160), 26),
        button("Reply", (0, -130, 240, 80), chat("Reply_Message"), label="REPLY"),
        button("Close", (340, 150, 80, 80), chat("Get_MessageUI", False), label="X"),
    ])
    alarm = simple_dialog("FriendSearchAlarm", "The friend search could not be sent. Try again later.",
                          chat("Show_ErrorFriendFinds", False))
    return panel("Popup_Messages_Chat", DIALOG, [
        plain("UserName", (-300, 310, 360, 50), 24),
        text("ChannelName", (100, 310, 300, 50), "", 24),
        plain("Output", (-150, 20, 640, 500), 22),
        field("Input", (-150, -280, 640, 70), 500, chat("Input_OnEndEdit")),
        field("Search", (330, 230, 260, 60), 128),
        button("AddFriend", (330, 160, 200, 60), chat("FriendsAdd"), label="ADD"),
        obj("Friends", (330, -100, 300, 420), children=[entry]),
        send, received, alarm,
        close(base, lm("Show_ChatView", False)),
    ], [{"type": "ChatCtrl", "fields": {
        "username_text": ref(base + "/UserName", "Text"),
        "channel_Name_text": ref(base + "/ChannelName", "Text"),
        "inputField": ref(base + "/Input", "InputField"),
        "select_friend_inputField": ref(base + "/SendMessage/PrivateInput", "InputField"),
        "outputText": ref(base + "/Output", "Text"),
        "inputField_search": ref(base + "/Search", "InputField"),
        "friendsListTemplate": ref(base + "/Friends/FriendEntry"),
        "listParentTr": ref(base + "/Friends"),
        "alramUI": ref(base + "/FriendSearchAlarm"),
        "get_message_UI": ref(base + "/GetMessage"),
        "send_message_UI": ref(base + "/SendMessage"),
        "message_text": ref(base + "/GetMessage/Message", "Text"),
        "get_message_sender": ref(base + "/GetMessage/Sender", "Text"),
        "send_message_getter": ref(base + "/SendMessage/Title", "Text"),
    }}])


def language_panel():
    flags = []
    for i, name in enumerate(LANGUAGES):
        x, y = -330 + (i % 4) * 220, 200 - (i // 4) * 180
        flags.append(button(f"Flag{i}", (x, y, 180, 120), lm("BTN_SOUND_Play"), lm("Show_Choice_Flag", i),
                            sprite=f"flag_{name.lower()}",
                            children=[image("Check", (60, -40, 50, 50), "check_mark", active=False)]))
    return panel("LanguagePanel", DIALOG, flags + [
        close("Canvas/LanguagePanel", lm("Close_Btn_SOUND_Play"), lm("Show_Country_Select", False))])


SPECIAL_HOW_TO_PLAY = ("The enemies grow stronger with your level. Break the boss or the headquarters; every hit "
                       "and every fall is worth double experience.")


def special_stage_panel():
    base = "Canvas/SpecialStagePanel"
    return panel("SpecialStagePanel", DIALOG, [
        text("Title", (0, 260, 700, 70), "SPECIAL STAGE", 40),
        button("Start", (0, -200, 300, 100), lm("Start_Special_Stage", 100), label="START"),
        panel("HowToPlay", (0, 0, 900, 600), [
            text("Title", (0, 240, 700, 70), "HOW TO PLAY", 36),
            text("Text", (0, 40, 800, 300), SPECIAL_HOW_TO_PLAY, 28),
            button("DontShowAgain", (-180, -230, 300, 80), bind(base, "SpecialStageStartCtrl", "onDontWantHowToPlayView"),
                   label="DON'T SHOW"),
            button("OK", (180, -230, 240, 80), bind(base, "SpecialStageStartCtrl", "CloseHTPView"), label="OK"),
        ], active=True),
        close(base),
    ], [{"type": "SpecialStageStartCtrl", "fields": {"start_HowToPlay": ref(base + "/HowToPlay")}}])


# ---- settings, music and wager ----

WAGER_OPTIONS = ["300 Gold", "1000 Gold", "5000 Gold"]


def bgm_player():
    return {"name": "BGM", "components": [
        {"type": "AudioSource", "fields": {"clip": "lobby_music", "loop": True, "playOnAwake": True}},
        {"type": "BgmCtrl"}]}


def volume_slider(name, y, label):
    return obj(name, (60, y, 500, 40), [{"type": "Slider", "fields": {"minValue": 0, "maxValue": 1, "value": 1}}],
               [text("Label", (-380, 0, 220, 40), label, 24)])


def settings_panel():
    base = "Canvas/Settings"
    ctrl = {"type": "SettingCtrl", "fields": {
        "dropdown": ref(base + "/Wager", "Dropdown"),
        "toggle_notice": ref(base + "/Notice", "Toggle"),
        "toggle_tutorial": ref(base + "/Tutorial", "Toggle"),
        "lobbyManager": ref(LM, "LobbyManager"),
        "bgmCtrl": ref("BGM", "BgmCtrl"),
        "backVolume": ref(base + "/Music", "Slider"),
        "sfxVolume": ref(base + "/Effects", "Slider"),
    }}
    setting = lambda method, argument=None: bind(base, "SettingCtrl", method, argument)
    return panel("Settings", DIALOG, [
        image("SelectedFlag", (-300, 200, 180, 120)), text("LanguageName", (-60, 200, 240, 60), ""),
        button("Language", (250, 200, 260, 80), lm("BTN_SOUND_Play"), lm("Show_Country_Select", True),
               label="LANGUAGE"),
        volume_slider("Music", 90, "MUSIC"),
        volume_slider("Effects", 20, "EFFECTS"),
        obj("Wager", (60, -60, 400, 60), [{"type": "Image", "fields": {"sprite": "dropdown"}},
                                          {"type": "Dropdown", "fields": {
                                              "options": WAGER_OPTIONS, "value": 0,
                                              "onValueChanged": [setting("Select_Bet_Money")]}}],
            [text("Label", (-380, 0, 220, 40), "WAGER", 24)]),
        obj("Notice", (-200, -150, 60, 60), [{"type": "Image", "fields": {"sprite": "toggle"}},
                                             {"type": "Toggle", "fields": {
                                                 "onValueChanged": [setting("On_Notice")]}}],
            [text("Label", (120, 0, 180, 40), "NOTICE", 24)]),
        obj("Tutorial", (150, -150, 60, 60), [{"type": "Image", "fields": {"sprite": "toggle"}},
                                              {"type": "Toggle", "fields": {
                                                  "onValueChanged": [setting("Off_Tutorial")]}}],
            [text("Label", (120, 0, 180, 40), "TUTORIAL", 24)]),
        button("HelpVideo", (0, -250, 320, 80), lm("BTN_SOUND_Play"), setting("URLtoYOUTube"), label="HOW TO PLAY"),
        close(base, lm("Close_Btn_SOUND_Play"), lm("Show_SettingViewUI", False)),
    ], [ctrl])


# ---- start-up and accounts: splash, version check, new-version panel, login screen ----

LOGIN = "Canvas/LoginObj"


def login(method, argument=None):
    return bind(LOGIN, "LoginCtrl", method, argument)


def input_field(name, at, limit=254):
    return obj(name, at, [{"type": "Image", "fields": {"sprite": "input"}},
                          {"type": "InputField", "fields": {"characterLimit": limit}}])


def login_screen():
    """The login object: the login, sign-up, message and account panels and the platform sign-in."""
    base = LOGIN
    login_panel = panel("LoginPanel", DIALOG, [
        text("Title", (0, 280, 600, 70), "LOGIN", 40),
        text("EmailLabel", (-330, 150, 200, 60), "E-mail"), input_field("Email", (80, 150, 560, 80)),
        text("PasswordLabel", (-330, 40, 200, 60), "Password"), input_field("Password", (80, 40, 560, 80), 1024),
        obj("RememberMe", (-200, -60, 360, 60), [{"type": "Image", "fields": {"sprite": "checkbox"}},
                                                 {"type": "Toggle", "fields": {
                                                     "isOn": False, "onValueChanged": [login("RememberMe", True)]}}],
            [text("Label", (60, 0, 280, 60), "Remember me", 24)]),
        button("Login", (-160, -190, 280, 90), login("OnClickLogin"), label="LOGIN"),
        button("SignUp", (160, -190, 280, 90), login("Display_SignUP_UI", True), label="SIGN UP"),
        button("Close", (440, 300, 80, 80), login("Display_Login_UI", False), label="X"),
    ], active=True)
    sign_up_panel = panel("SignUpPanel", DIALOG, [
        text("Title", (0, 280, 600, 70), "SIGN UP", 40),
        text("EmailLabel", (-330, 160, 200, 60), "E-mail"), input_field("Email", (80, 160, 560, 80)),
        text("PasswordLabel", (-330, 60, 200, 60), "Password"), input_field("Password", (80, 60, 560, 80), 1024),
        text("NameLabel", (-330, -40, 200, 60), "Name"), input_field("DisplayName", (80, -40, 560, 80), 64),
        button("Join", (0, -190, 300, 90), login("OnClickJoin"), label="JOIN"),
        button("Close", (440, 300, 80, 80), login("Display_SignUP_UI", False), label="X"),
    ])
    message_panel = panel("MessagePanel", SMALL, [
        text("Message", (0, 60, 720, 180), "", 30),
        button("OK", (0, -120, 240, 90), login("MessageUI", False), label="OK"),
    ])
    account_panel = panel("AccountPanel", SMALL, [
        text("Title", (0, 130, 600, 60), "ACCOUNT"),
        button("ChangeUser", (-170, -60, 300, 90), login("ChangeUser"), label="CHANGE USER"),
        button("SignOut", (170, -60, 300, 90), login("LogoutUser"), label="SIGN OUT"),
        button("Close", (340, 150, 80, 80), login("Display_LoginOut_UI", False), label="X"),
    ])
    platform = button("PlatformSignIn", (0, -420, 400, 90), bind(base, "MainMenu", "PlatformSignInButtonPressed"),
                      label="PLATFORM SIGN-IN")
    ctrl = {"type": "LoginCtrl", "fields": {
        "inputEmail": ref(f"{base}/LoginPanel/Email", "InputField"),
        "inputPassword": ref(f"{base}/LoginPanel/Password", "InputField"),
        "message": ref(f"{base}/MessagePanel/Message", "Text"),
        "messageUI": ref(f"{base}/MessagePanel"),
        "inputEmail_sign": ref(f"{base}/SignUpPanel/Email", "InputField"),
        "inputPassword_sign": ref(f"{base}/SignUpPanel/Password", "InputField"),
        "inputDisplayName_sign": ref(f"{base}/SignUpPanel/DisplayName", "InputField"),
        "toggle": ref(f"{base}/LoginPanel/RememberMe", "Toggle"),
        "signUP_UI": ref(f"{base}/SignUpPanel"),
        "loginUP_UI": ref(f"{base}/LoginPanel"),
        "loginOut_UI": ref(f"{base}/AccountPanel")}}
    menu = {"type": "MainMenu", "fields": {"LoginMenu": ref(f"{base}/PlatformSignIn", "Button")}}
    return obj("LoginObj", (0, 0, 1920, 1080), [ctrl, menu],
               [login_panel, sign_up_panel, account_panel, message_panel, platform])


def new_version_panel():
    return panel("NewVersion", SMALL, [
        text("Message", (0, 70, 700, 140), "A new version is available."),
        button("Update", (0, -110, 280, 90), bind("Version Check", "VersionCheckCtrl", "OpenURL", ""), label="UPDATE"),
        button("Close", (340, 150, 80, 80), set_active("Canvas/NewVersion", False), label="X"),
    ])


def splash():
    # Last on the canvas, so it covers the lobby while it fades.
    return obj("Splash", (0, 0, 1920, 1080), [{"type": "Image", "fields": {"sprite": "splash", "color": "#ffffffff"}},
                                               {"type": "FadeSceneEffectCtrl"}])


def version_check():
    return {"name": "Version Check", "components": [{"type": "VersionCheckCtrl", "fields": {
        "CurVersion": "1.0", "newVersionAvailable": ui("NewVersion"), "loginCtrlUI": ui("LoginObj")}}]}


def loading_bar_ctrl():
    return {"type": "LoadingBarCtrl", "fields": {"textpercentile": ref("LoadingCanvas/LoadingBar/Percent", "Text")}}


def main_canvas():
    children = [
        top_bar(), hero_list(), hero_panel(), start_buttons(), side_buttons(),
        stage_select(),
        # Wide enough for the longest title on one line and the longest goal in four languages.
        panel("StageLock", (0, 0, 900, 420), [
            text("StageLabel", (0, 160, 600, 50), ""), text("Title", (0, 95, 820, 60), "", 24),
            text("Goal", (0, -30, 820, 160), "", 22),
            button("OK", (0, -160, 240, 70), lm("Show_Stage_Lock_Off"), label="OK")]),
        player_lock(),
        simple_dialog("CanPlayNewCharacter", "", lm("Show_Can_Play_NewCharacter", False)),
        panel("Caution", SMALL, [
            text("Message", (0, 60, 700, 160), "Unlock this hero?"),
            # The panel closes first; a purchase that no longer qualifies shows it again.
            button("Confirm", (-150, -120, 240, 90), lm("Show_Off_CautionUI"),
                   bind("Canvas/PlayerLock", "PlayerLockCtrl", "Cal_Money_Purchased_Character"), label="YES"),
            button("Cancel", (150, -120, 240, 90), lm("Show_Off_CautionUI"), label="NO")]),
        simple_dialog("CautionAnotherChar", "Choose a hero you own.", lm("Show_OFF_Caution_ShouldAnotherChar")),
        simple_dialog("NeedLevelSpecial", "The special stage needs level 3.", lm("All_restriction_Off")),
        simple_dialog("NeedLevelEnter", "Online battles need level 2.", lm("All_restriction_Off")),
        simple_dialog("NeedLevelMake", "Private rooms need level 2.", lm("All_restriction_Off")),
        secret_key(),
        shop(),
        shop_confirmation(),
        simple_dialog("GetItemCongratulation", "Congratulations!", lm("Show_GetItem_CongratulationUI", False)),
        # A refused price also closes the confirmation that opened with it.
        simple_dialog("CantPlayBuyItem", "Not enough gold or gems.", lm("ShowCantPLAY_withThisItemBuy", False),
                      lm("ShowItem_DetailView", False)),
        ads_choice(),
        reward_after_ads(),
        ranking_view(),
        chat_popup(),
        settings_panel(),
        language_panel(),
        # The panel offers nothing yet, and says so rather than stand empty.
        panel("FaceBookChoice", SMALL, [
            text("Message", (0, 40, 700, 120), "Coming soon.", 30),
            button("Close", (340, 150, 80, 80), lm("ShowFacebookingWantYouSelectView", False), label="X")]),
        login_screen(),
        new_version_panel(),
        special_stage_panel(),
        tutorial_view(),
        image("LoadingCircle", (0, 0, 120, 120), "loading_circle", active=False),
        image("LoadingCircleBlue", (0, 0, 120, 120), "loading_circle_blue", active=False),
        splash(),
    ]
    return {"name": "Canvas", "components": [{"type": "Canvas"}, rect(0, 0, 1920, 1080)], "children": children}


def loading_canvas():
    # Apart from the main canvas, which is switched off while a single-player battle loads.
    return {"name": "LoadingCanvas", "components": [{"type": "Canvas", "fields": {"sortingOrder": 10}},
                                                     rect(0, 0, 1920, 1080)],
            "children": [obj("LoadingBar", (0, -400, 1200, 40),
                             [{"type": "Slider", "fields": {"minValue": 0, "maxValue": 100, "value": 0}},
                              loading_bar_ctrl()],
                             [text("Percent", (0, 50, 400, 50), "", 28)], active=False)]}


# Captions shown as they stand: each follows the chosen language through the screens' table of
# captions (its English text names it).
LOCALISED_CAPTIONS = {
    "ACCOUNT", "Account", "ADD", "ATK", "HP", "SP", "SPD", "LV", "EXP", "BUY", "Buy this item?", "CHANGE USER",
    "Chat", "Choose a hero you own.", "Congratulations!", "DON'T SHOW", "E-mail", "Password", "Remember me",
    "Name", "EFFECTS", "MUSIC", "NOTICE", "TUTORIAL", "WAGER", "LANGUAGE", "HOW TO PLAY", "FRIEND", "GEMS",
    "GOLD", "KILLS", "Help", "JOIN", "LOCKED", "LOGIN", "MAKE ROOM", "Room key", "NEXT", "NO", "YES",
    "Not enough gold or gems.", "Online battles need level 2.", "Private rooms need level 2.",
    "The special stage needs level 3.", "PLATFORM SIGN-IN", "RANKING", "REPLY", "SEND", "SIGN OUT", "SIGN UP",
    "SPECIAL", "SPECIAL STAGE", "STAGE", "START", "Settings", "Shop", "Videos",
    "The friend search could not be sent. Try again later.", "UNLOCK", "UPDATE", "Unlock this hero?", "WATCH",
    "Watch a video for a reward?", "A new version is available.", "OK", "Ranking", "Don't show again",
    "Coming soon.", SPECIAL_HOW_TO_PLAY, *WAGER_OPTIONS,
}


def localised_captions(objects):
    return scene_captions.localised_captions(objects, LOCALISED_CAPTIONS)


def scene():
    return {"objects": localised_captions([lobby_manager(), hero_models(), *lobby_stage(), bgm_player(), main_canvas(),
                                           loading_canvas(), version_check()])}


def main():
    SCENES.mkdir(parents=True, exist_ok=True)
    path = SCENES / "Lobby.json"
    path.write_text(json.dumps(scene(), ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
