#!/usr/bin/env python3
"""Writes the eighteen hero templates and their attack-effect templates into assets/templates/ from
one table. Run from anywhere: python3 scripts/gen_hero_templates.py. The output is committed."""

import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
TEMPLATES = ROOT / "assets" / "templates"

# id, kind, damage, magCapacity, battle health, battle speed, lobby health, lobby speed,
# intervals (normal, power, special).
# kind: the normal-attack mark for melee heroes, or "ranged" / "magic" for the heroes without one.
HEROES = [
    ("GaunYu",        "blade",  28, 2, 100, 5.0, 100, 3.5, (0.3, 2.0, 3.0)),
    ("RyuBi",         "kick",   24, 3, 110, 5.0, 110, 3.5, (0.3, 2.0, 3.0)),
    ("ZhangBi",       "punch",  30, 2,  95, 4.8,  95, 3.4, (0.3, 2.0, 3.0)),
    ("ZhoWoon",       "slash",  32, 2, 115, 5.4, 115, 3.8, (0.3, 2.0, 3.0)),
    ("YuPo",          "slash",  38, 2, 120, 5.3, 120, 3.7, (0.3, 2.0, 3.0)),
    ("JunWei",        "punch",  36, 2, 135, 4.9, 135, 3.4, (0.3, 2.0, 3.0)),
    ("CaoCao",        "blade",  36, 3, 125, 5.2, 125, 3.6, (0.3, 2.0, 3.0)),
    ("SuSu",          "magic",  34, 3, 105, 5.0, 105, 3.5, (0.4, 2.2, 3.2)),
    ("HuJeo",         "kick",   37, 2, 140, 4.8, 140, 3.3, (0.3, 2.0, 3.0)),
    ("HaHooYun",      "ranged", 35, 3, 110, 5.5, 110, 3.8, (0.4, 2.0, 3.0)),
    ("SunYu",         "magic",  35, 3, 105, 5.1, 105, 3.6, (0.4, 2.2, 3.2)),
    ("JegalRyang",    "magic",  42, 4, 115, 5.1, 115, 3.6, (0.4, 2.2, 3.2)),
    ("HwangGae",      "slash",  38, 2, 135, 5.0, 135, 3.5, (0.3, 2.0, 3.0)),
    ("SonShangHyang", "blade",  37, 3, 115, 5.6, 115, 3.9, (0.3, 2.0, 3.0)),
    ("JooYu",         "kick",   38, 3, 120, 5.3, 120, 3.7, (0.3, 2.0, 3.0)),
    ("SonGuan",       "blade",  41, 3, 130, 5.3, 130, 3.7, (0.3, 2.0, 3.0)),
    ("BangTong",      "magic",  46, 4, 125, 5.2, 125, 3.6, (0.4, 2.2, 3.2)),
    ("SaMaYi",        "punch",  43, 4, 130, 5.2, 130, 3.6, (0.3, 2.0, 3.0)),
]

MELEE = {"blade", "punch", "slash", "kick"}
WEAPON_TAG = {"ranged": "ArrowMan", "magic": "Magic"}
EFFECT_KINDS = [("normal", "Normal", 0.6), ("power", "Power", 1.5), ("pilsal", "PilSal", 2.5)]

ORANGE = [1.0, 0.5647059, 0.0, 1.0]

# What hurts in each attack, by the hero's kind (docs/heroes.md). Every attack also switches on the
# hero's weapon: a sword volume for melee and magic heroes, the arrow launcher for the archer.
#   sweep: nothing beyond the weapon's sword sweep / launcher shot
#   blast: an explosion a little ahead (power: BombEffect; special: BombEffectUsedForEnemy)
#   wave: a blade that flies ahead and cuts everything of the other side it passes
#   volley: a fan of arrows
ATTACKS = {
    "melee": {"normal": "sweep", "power": "blast", "pilsal": "wave"},
    "magic": {"normal": "sweep", "power": "wave", "pilsal": "big_blast"},
    "ranged": {"normal": "sweep", "power": "sweep", "pilsal": "volley"},
}
SWORD_BOX = [1.5, 1.5, 2.5]


def kind_group(kind):
    return "melee" if kind in MELEE else kind


def sword(wielder=None):
    fields = {"wielder": {"ref": wielder}} if wielder else {}
    return {"type": "SwordDamageMulti", "fields": fields}


def blast_part(damage, radius, special):
    return {"name": "Blast", "position": [0, 0, 1.0],
            "components": [{"type": "BombEffectUsedForEnemy" if special else "BombEffect",
                            "fields": {"expRadius": radius, "expDamage": float(damage), "DestroyTime2": 2.5}},
                           {"type": "Model", "fields": {"shape": "sphere", "size": [radius, radius, radius],
                                                        "color": [1.0, 0.55, 0.15, 1]}}]}


def wave_part(life_time):
    return {"name": "Wave",
            "components": [{"type": "ObjectMoveUsedForEnemy",
                            "fields": {"MoveSpeed": 8.0, "time": life_time, "AbleHit": False}}],
            "children": [{"name": "Edge", "components": [
                {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [4, 2, 1.5]}},
                sword()]}]}


def arrow_part(i, yaw, damage):
    return {"name": f"Arrow{i}", "rotation": [0, yaw, 0],
            "components": [
                {"type": "Rigidbody", "fields": {"mass": 1.0, "useGravity": False}},
                {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 0.3}},
                {"type": "ArrowCtrl", "fields": {"damage": float(damage), "speed": 1000.0, "destroyTime": 1.5}},
                {"type": "Model", "fields": {"shape": "arrow", "color": [0.45, 0.3, 0.15, 1],
                                             "accent": [0.8, 0.8, 0.85, 1]}}]}


def volley_parts(count, spread, damage):
    step = 2 * spread / (count - 1)
    return [arrow_part(i, -spread + i * step, damage) for i in range(count)]


def attack_parts(what, damage, life_time):
    if what == "sweep":
        return []
    if what == "blast":
        return [blast_part(round(damage * 1.5), 3.0, False)]
    if what == "big_blast":
        return [blast_part(round(damage * 2.0), 5.0, True)]
    if what == "wave":
        return [wave_part(life_time)]
    if what == "volley":
        return volley_parts(7, 30, damage)
    raise ValueError(what)


# How each hero looks on the field: coat and helmet colours, and the weapon in hand.
LOOKS = {
    "GaunYu": ([0.13, 0.5, 0.24, 1], [0.75, 0.16, 0.12, 1], "spear"),
    "RyuBi": ([0.85, 0.78, 0.35, 1], [0.2, 0.45, 0.2, 1], "sword"),
    "ZhangBi": ([0.2, 0.2, 0.22, 1], [0.55, 0.12, 0.1, 1], "spear"),
    "ZhoWoon": ([0.9, 0.9, 0.92, 1], [0.3, 0.5, 0.85, 1], "spear"),
    "YuPo": ([0.55, 0.15, 0.12, 1], [0.9, 0.75, 0.2, 1], "spear"),
    "JunWei": ([0.35, 0.25, 0.15, 1], [0.6, 0.6, 0.62, 1], "hammer"),
    "CaoCao": ([0.15, 0.22, 0.55, 1], [0.85, 0.7, 0.25, 1], "sword"),
    "SuSu": ([0.55, 0.35, 0.7, 1], [0.95, 0.9, 0.95, 1], "staff"),
    "HuJeo": ([0.45, 0.3, 0.2, 1], [0.25, 0.25, 0.3, 1], "hammer"),
    "HaHooYun": ([0.25, 0.45, 0.6, 1], [0.7, 0.7, 0.72, 1], "bow"),
    "SunYu": ([0.3, 0.55, 0.55, 1], [0.95, 0.95, 0.9, 1], "staff"),
    "JegalRyang": ([0.92, 0.92, 0.85, 1], [0.25, 0.35, 0.3, 1], "fan"),
    "HwangGae": ([0.7, 0.35, 0.12, 1], [0.35, 0.2, 0.1, 1], "hammer"),
    "SonShangHyang": ([0.85, 0.35, 0.5, 1], [0.95, 0.8, 0.3, 1], "sword"),
    "JooYu": ([0.75, 0.15, 0.2, 1], [0.95, 0.95, 0.95, 1], "sword"),
    "SonGuan": ([0.6, 0.1, 0.1, 1], [0.9, 0.7, 0.2, 1], "sword"),
    "BangTong": ([0.4, 0.4, 0.3, 1], [0.6, 0.5, 0.3, 1], "staff"),
    "SaMaYi": ([0.2, 0.2, 0.45, 1], [0.5, 0.5, 0.55, 1], "fan"),
}
EFFECT_LOOKS = {"Normal": (0.6, [1.0, 0.85, 0.4, 1]), "Power": (1.1, [1.0, 0.55, 0.15, 1]),
                "PilSal": (1.8, [0.95, 0.25, 0.15, 1])}


def figure_model(hero):
    color, accent, weapon = LOOKS[hero]
    return {"type": "Model", "fields": {"shape": "figure", "size": [1, 1.8, 1], "color": color, "accent": accent,
                                        "weapon": weapon}}


def mark_model(shape, color):
    return [{"type": "Model", "fields": {"shape": shape, "size": [0.45, 0.35, 0.45], "color": color}}]


def effect_model(name):
    size, color = EFFECT_LOOKS.get(name.rsplit("_", 1)[-1], (1.2, [1.0, 0.6, 0.2, 1]))
    return {"type": "Model", "fields": {"shape": "sphere", "size": [size, size, size], "offset": [0, 0.6, 0],
                                        "color": color}}


def effect_name(hero, suffix):
    return f"{hero}_Effect_{suffix}"


def effect_template(name, life_time, parts=()):
    doc = {
        "name": name,
        "components": [
            {"type": "NetworkView"},
            {"type": "AttackEffect", "fields": {"lifeTime": life_time}},
            {"type": "AudioSource", "fields": {"clip": name, "playOnAwake": True}},
            effect_model(name),
        ],
    }
    if parts:
        doc["children"] = list(parts)
    return doc


# Resource effects that lobby items put in place of a hero's own power and special effects: BangTong's
# great explosion around the hero, and JegalRyang's wide volley.
ITEM_EFFECTS = [
    ("Power Attack BangTong Multi", 1.5, [blast_part(115, 5.0, False)]),
    ("PilSal Attack JegalRyang Multi", 2.5, volley_parts(9, 40, 40)),
]


def hero_template(row):
    hero, kind, damage, cap, health, speed, _lobby_health, _lobby_speed, (t_normal, t_power, t_pilsal) = row
    ref = lambda path, component=None: ({"ref": f"{hero}/{path}", "component": component}
                                        if component else {"ref": f"{hero}/{path}"})
    root = lambda component: {"ref": hero, "component": component}
    weapon = {"name": "Weapon", "active": False, "position": [0, 1, 1],
              "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": SWORD_BOX}},
                             sword(hero)]}
    if kind not in MELEE:
        weapon["tag"] = WEAPON_TAG[kind]
    if kind == "ranged":
        weapon["components"] = [{"type": "ArrowShootMulti", "fields": {"archerObj": {"ref": hero}}}]
    marks = [{"name": m, "active": False} for m in ("slash", "kick", "punch", "blade")]
    return {
        "name": hero,
        "tag": "Player",
        "layer": 9,
        "components": [
            {"type": "NetworkView"},
            {"type": "Rigidbody", "fields": {"mass": 1.0, "useGravity": False}},
            {"type": "CapsuleCollider", "fields": {"radius": 0.5, "height": 2.0, "center": [0, 1, 0]}},
            {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 1.2, "center": [0, 1, 0]}},
            {"type": "Animator", "fields": {"controller": hero}},
            figure_model(hero),
            {"type": "AudioSource"},
            {"type": "PlayerControllerTotal", "fields": {
                "movespeed": speed,
                "rb": root("Rigidbody"),
                "animator": root("Animator"),
                "flagObject_Crown": ref("HealthBar/Crown"),
                "flagObject_Skull": ref("HealthBar/Skull"),
                "fillObject": ref("HealthBar/Fill"),
            }},
            {"type": "PlayerCharacterCtrl"},
            {"type": "CameraSetup"},
            {"type": "Attack", "fields": {
                "fireTransform": ref("FirePoint"),
                "muzzleFlashEffect_normal": {"template": effect_name(hero, "Normal")},
                "muzzleFlashEffect_power": {"template": effect_name(hero, "Power")},
                "muzzleFlashEffect_pilsal": {"template": effect_name(hero, "PilSal")},
                "audioClip_normal": f"{hero}_normal",
                "audioClip_power": f"{hero}_power",
                "audioClip_pilsal": f"{hero}_pilsal",
                "damage": float(damage),
                "magCapacity": cap,
                "timeBetFire_normal": t_normal,
                "timeBetFire_power": t_power,
                "timeBetFire_pilsal": t_pilsal,
                "timeBetFire": t_normal,
                "swordObj": ref("Weapon"),
            }},
            {"type": "NormalAttackCtrl", "fields": {m: ref(f"Marks/{m}") for m in ("slash", "kick", "punch", "blade")}},
            {"type": "PlayerHealth", "fields": {
                "startingHealth": float(health),
                "healthSlider": ref("HealthBar", "Slider"),
                "deathClip": ["death_0", "death_1"],
                "hitClip": [f"hit_{i}" for i in range(5)],
                "itemPickUpClip": "item_pickup",
                "playerAudioPlayer": root("AudioSource"),
                "playerAnimator": root("Animator"),
                "playerMovement": root("PlayerControllerTotal"),
                "playerShooter": root("Attack"),
            }},
            # The other device's copy walks, turns and swings as the owner's hero does.
            {"type": "SoldierSync", "fields": {"flags": [], "numbers": ["speedv"],
                                               "triggers": ["Attack", "Active", "Passive", "Die"]}},
        ],
        "children": [
            {"name": "FirePoint", "position": [0, 1, 1.5]},
            weapon,
            {"name": "HealthBar", "position": [0, 2.6, 0],
             "components": [{"type": "Slider", "fields": {"minValue": 0.0, "maxValue": float(health),
                                                           "value": float(health)}}],
             "children": [
                 {"name": "Fill", "components": [{"type": "Image", "fields": {"color": ORANGE}}]},
                 {"name": "Crown", "active": False, "position": [0, 0.5, 0],
                  "components": mark_model("cone", [1.0, 0.82, 0.1, 1])},
                 {"name": "Skull", "active": False, "position": [0, 0.5, 0],
                  "components": mark_model("sphere", [0.95, 0.95, 0.9, 1])},
             ]},
            {"name": "Marks", "position": [0, 3.2, 0], "children": marks},
        ],
    }


def write(name, doc):
    path = TEMPLATES / f"{name}.json"
    path.write_text(json.dumps(doc, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


def main():
    TEMPLATES.mkdir(parents=True, exist_ok=True)
    for row in HEROES:
        hero = row[0]
        write(hero, hero_template(row))
        group = kind_group(row[1])
        for field, suffix, life in EFFECT_KINDS:
            parts = attack_parts(ATTACKS[group][field], row[2], life)
            write(effect_name(hero, suffix), effect_template(effect_name(hero, suffix), life, parts))
    for name, life, parts in ITEM_EFFECTS:
        write(name, effect_template(name, life, parts))


if __name__ == "__main__":
    main()
