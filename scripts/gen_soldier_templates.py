#!/usr/bin/env python3
"""Writes the soldier templates (assets/templates/Enemy_*.json, Multi_*.json, Princess.json,
Neutral_Soldier.json, Castle.json, Baricade.json, the bought buildings Baricade_*.json,
BombWagon_*.json, Mercenary_*.json, and the buildings' wrecks Castle_Wreck.json and
Baricade_Wreck.json) from one table, so that every soldier carries the
same body, reach, sword, health bar and hit effect. The base values and their reasons are in
docs/soldiers.md. Run from anywhere: python3 scripts/gen_soldier_templates.py. The output is committed."""

import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
TEMPLATES = ROOT / "assets" / "templates"

PLAYER, ENEMY = 9, 10
PLAYER_MASK, ENEMY_MASK = 512, 1024

# name, class, tag, layer, target mask, health, damage, seconds between attacks, search radius,
# stopping distance, reach (trigger radius), sword radius, attack component (normal, power, special
# intervals and damage) or None, extra fields.
PLACED = [
    ("Enemy_Sword", "Enemy", "Untagged", ENEMY, PLAYER_MASK, 130, 6, 1.5, 12, 1, 1.3, 0.8, None, {}),
    ("Enemy_ArrowMan", "Enemy", "ArrowMan", ENEMY, PLAYER_MASK, 100, 5, 2.0, 16, 5, 6.0, 0.6,
     (1.5, 3.0, 4.0, 8), {}),
    ("Enemy_Nurse", "Enemy", "Nurse", ENEMY, ENEMY_MASK, 100, 8, 3.0, 14, 5, 1.3, 0.6, (3.0, 3.0, 3.0, 0), {}),
    ("Enemy_Boss", "Enemy", "Boss", ENEMY, PLAYER_MASK, 400, 14, 2.0, 14, 1.5, 1.8, 1.2, (1.2, 2.5, 4.0, 20), {}),
    ("Enemy_Magic", "Enemy", "Magic", ENEMY, PLAYER_MASK, 220, 10, 2.0, 16, 1.5, 4.0, 1.0, (1.5, 3.0, 5.0, 16), {}),
    # The special stage's guard: little health of its own, so that what it has is mostly what the
    # commander's level gives it (the level's square): the higher the level, the longer it stands.
    ("Enemy_Guard", "Enemy", "Untagged", ENEMY, PLAYER_MASK, 6, 6, 1.5, 12, 1, 1.3, 0.8, None, {}),
    ("Ally_Sword", "Enemy", "Untagged", PLAYER, ENEMY_MASK, 80, 6, 1.5, 12, 1, 1.3, 0.8, None, {}),
    ("Princess", "Enemy", "Princess", PLAYER, ENEMY_MASK, 120, 2, 2.0, 6, 1, 1.0, 0.4, None, {}),
    # A neutral soldier waits on the default layer with its label shown; its mask is already the
    # enemy's, so an enemy that walks into it is struck while it waits.
    ("Neutral_Soldier", "Enemy", "Untagged", 0, ENEMY_MASK, 90, 7, 1.5, 12, 1, 1.3, 0.8, None,
     {"isActing": False, "label": True}),
]

SPAWNED = [
    ("Multi_Hammer", "EnemyMulti", "Hammer", ENEMY, PLAYER_MASK, 70, 9, 2.0, 12, 1.2, 1.4, 1.0, None, {}),
    ("Multi_Center", "EnemyMulti", "Center", ENEMY, PLAYER_MASK, 2000, 0, 1.0, 14, 0, 9.0, 0.5, None, {"body": 2.4}),
    ("Multi_Sword", "EnemyMulti", "Untagged", ENEMY, PLAYER_MASK, 50, 6, 1.5, 12, 1, 1.3, 0.8, None, {}),
    ("Multi_ArrowMan", "EnemyMulti", "ArrowMan", ENEMY, PLAYER_MASK, 40, 5, 2.0, 16, 5, 6.0, 0.6, None, {}),
    ("Multi_Nurse", "EnemyMulti", "Nurse", ENEMY, PLAYER_MASK, 40, 5, 3.0, 10, 3, 1.3, 0.6, None, {}),
    ("Multi_Boss", "EnemyMulti", "Boss", ENEMY, PLAYER_MASK, 250, 14, 2.0, 14, 1.5, 1.8, 1.2, (1.2, 2.5, 4.0, 14), {}),
    ("Multi_Magic", "EnemyMulti", "Magic", ENEMY, PLAYER_MASK, 150, 10, 2.0, 16, 1.5, 4.0, 1.0, (1.5, 3.0, 5.0, 10), {}),
    ("Castle", "EnemyMulti", "Untagged", ENEMY, PLAYER_MASK, 600, 0, 2.0, 12, 0, 8.0, 0.5, None,
     {"still": True, "body": 2.0, "wreck": "Castle_Wreck"}),
    ("Baricade", "EnemyMulti", "Untagged", ENEMY, PLAYER_MASK, 300, 0, 2.0, 6, 0, 1.5, 0.5, None,
     {"still": True, "body": 1.4, "wreck": "Baricade_Wreck"}),
]

# What a fallen building leaves where it stood: rubble to look at, without volumes, so that nothing
# walks into it or hits it. name, size of the heap, colour.
WRECKS = [
    ("Castle_Wreck", [4.0, 0.8, 4.0], [0.45, 0.42, 0.38, 1]),
    ("Baricade_Wreck", [3.0, 0.4, 0.8], [0.42, 0.3, 0.18, 1]),
]

# The buildings the battle's building menu buys, one template per side (buildingTemplates_Player for the
# master client's, buildingTemplates_Enemy for the other device's), indexed like the menu: a spiked
# barricade that strikes what touches it, a bomb wagon that walks at the enemy and leaves its bomb lit
# where it falls, and the mercenary. Health, damage and speed here are the building table's; the purchase sets them again.
BUILDINGS = []
for side, layer, mask in (("Player", PLAYER, ENEMY_MASK), ("Enemy", ENEMY, PLAYER_MASK)):
    BUILDINGS += [
        (f"Baricade_{side}", "EnemyMulti", "Untagged", layer, mask, 500, 20, 1.5, 6, 0, 1.5, 0.9, None,
         {"still": True, "wreck": "Baricade_Wreck"}),
        (f"BombWagon_{side}", "EnemyMulti", "Untagged", layer, mask, 150, 0, 2.0, 14, 0.5, 1.3, 0.5, None,
         {"extra": [{"type": "BombWagon"}]}),
        (f"Mercenary_{side}", "EnemyMulti", "Untagged", layer, mask, 500, 30, 1.2, 14, 1, 1.4, 1.0, None, {}),
    ]


# How each kind looks: a standing figure in its side's colours with its weapon; buildings are boxes.
# (main colour, accent, weapon or shape). Heroes on the field take the look of their own template.
SIDE_COLOURS = {PLAYER: ([0.2, 0.36, 0.78, 1], [0.85, 0.85, 0.9, 1]),
                ENEMY: ([0.62, 0.16, 0.14, 1], [0.2, 0.18, 0.16, 1]),
                0: ([0.55, 0.55, 0.5, 1], [0.9, 0.8, 0.4, 1])}
WEAPONS = {"Untagged": "sword", "ArrowMan": "bow", "Nurse": "staff", "Boss": "spear", "Magic": "fan",
           "Hammer": "hammer", "Princess": ""}


def soldier_model(name, tag, layer, look=None):
    if look is not None:
        return {"type": "Model", "fields": dict(look)}
    if name == "Multi_Center":
        return {"type": "Model", "fields": {"shape": "box", "size": [5, 4, 5], "color": [0.5, 0.42, 0.34, 1],
                                            "accent": SIDE_COLOURS[ENEMY][0]}}
    if name.startswith(("Castle", "Baricade", "BombWagon")):
        size = [4, 3, 4] if name == "Castle" else [2, 1.4, 1.4] if name.startswith("BombWagon") else [3, 1.2, 0.8]
        return {"type": "Model", "fields": {"shape": "box", "size": size, "color": [0.46, 0.4, 0.34, 1],
                                            "accent": [0.3, 0.26, 0.22, 1]}}
    main, accent = SIDE_COLOURS.get(layer, SIDE_COLOURS[0])
    if tag == "Princess":
        main, accent = [0.92, 0.6, 0.75, 1], [0.95, 0.85, 0.3, 1]
    # Soldiers wear the coat of the side they are on now: either side sets them up from one template,
    # and neutral ones change sides when won over. The princess keeps her own colours.
    return {"type": "Model", "fields": {"shape": "figure", "size": [1, 1.8 if tag != "Boss" else 2.1, 1],
                                        "color": main, "accent": accent, "weapon": WEAPONS.get(tag, "sword"),
                                        "sideCoat": tag != "Princess"}}


# The heroes the stages put on the field, each in the look of the hero's own template (generic looks
# for the leaders who are not heroes of the roster). Generals guard an enemy headquarters: placed
# soldiers, so their fall alone ends nothing. Leaders are the bosses whose fall wins the battle.
# Neutral heroes wait to be won over; allied heroes fight beside the commander in later stages.
GENERALS = [("JunWei", "Boss"), ("HuJeo", "Boss"), ("CaoCao", "Boss"), ("HaHooYun", "Boss"), ("SunYu", "Magic"),
            ("SonGuan", "Boss"), ("SonShangHyang", "Boss"), ("HwangGae", "Boss"), ("JooYu", "Magic"),
            ("YuPo", "Boss"), ("DongTak", "Boss")]
# The leaders by the stage they lead (1, 2, 8, 9, 10) and their health: the later the stage, the
# longer its leader holds out once reached.
LEADERS = {"YellowTurban": 160, "YuPo": 160, "SaMaYi": 440, "DongTak": 380, "Unknown": 800}
RECRUITS = ["RyuBi", "GaunYu", "ZhangBi", "ZhoWoon", "SuSu", "JegalRyang", "BangTong"]
OTHER_LOOKS = {
    "YellowTurban": {"shape": "figure", "size": [1, 2.1, 1], "color": [0.85, 0.72, 0.2, 1],
                     "accent": [0.95, 0.88, 0.3, 1], "weapon": "spear"},
    "DongTak": {"shape": "figure", "size": [1.2, 2.2, 1.2], "color": [0.3, 0.12, 0.1, 1],
                "accent": [0.75, 0.6, 0.2, 1], "weapon": "sword"},
    "Unknown": {"shape": "figure", "size": [1.1, 2.3, 1.1], "color": [0.12, 0.1, 0.14, 1],
                "accent": [0.55, 0.1, 0.6, 1], "weapon": "fan"},
}


def hero_look(hero):
    if hero in OTHER_LOOKS:
        return OTHER_LOOKS[hero]
    doc = json.loads((TEMPLATES / f"{hero}.json").read_text(encoding="utf-8"))
    return next(c["fields"] for c in doc["components"] if c["type"] == "Model")


def hero_rows():
    rows = []
    for hero, tag in GENERALS:
        look = {"look": hero_look(hero), "controller": hero}
        if tag == "Magic":
            rows.append((f"General_{hero}", "Enemy", "Magic", ENEMY, PLAYER_MASK, 300, 9, 2.0, 14, 1.5, 4.0, 1.0,
                         (1.6, 3.0, 5.0, 12), look))
        else:
            rows.append((f"General_{hero}", "Enemy", "Boss", ENEMY, PLAYER_MASK, 400, 11, 2.0, 12, 1.5, 1.8, 1.2,
                         (1.3, 2.6, 4.0, 14), look))
    for hero, health in LEADERS.items():
        rows.append((f"Leader_{hero}", "EnemyMulti", "Boss", ENEMY, PLAYER_MASK, health, 11, 2.0, 12, 1.5, 1.8, 1.2,
                     (1.3, 2.6, 4.0, 9), {"look": hero_look(hero), "controller": hero}))
    for hero in RECRUITS:
        rows.append((f"Neutral_{hero}", "Enemy", "Untagged", 0, ENEMY_MASK, 140, 10, 1.5, 12, 1, 1.4, 0.9, None,
                     {"isActing": False, "label": True, "look": hero_look(hero), "controller": hero}))
        rows.append((f"Ally_{hero}", "Enemy", "Untagged", PLAYER, ENEMY_MASK, 110, 7, 1.5, 12, 1, 1.4, 0.9, None,
                     {"look": hero_look(hero), "controller": hero}))
    return rows


def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def bar_height(model):
    """The health bar floats half a metre over the model's top, and never lower than over a soldier."""
    return max(2.3, round(model["fields"]["size"][1] + 0.5, 2))


def template(row):
    (name, cls, tag, layer, mask, health, damage, between, radius, stop, reach, sword, attack, extra) = row
    multi = cls == "EnemyMulti"
    components = []
    if multi:
        components.append({"type": "NetworkView"})
    # Castles and barricades are buildings: they have no agent and stay where they are built.
    if not extra.get("still"):
        components.append({"type": "NavMeshAgent", "fields": {"radius": 0.45, "stoppingDistance": stop,
                                                              "acceleration": 8.0, "angularSpeed": 360.0}})
    model = soldier_model(name, tag, layer, extra.get("look"))
    components += [
        {"type": "Animator", "fields": {"controller": extra.get("controller", name)}},
        model,
        {"type": "AudioSource"},
        # Buildings are as wide as they look, so nobody walks into them.
        {"type": "CapsuleCollider", "fields": {"radius": extra.get("body", 0.45), "height": 1.8,
                                               "center": [0, 0.9, 0]}},
        {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": reach, "center": [0, 0.9, 0]}},
    ]
    if attack:
        normal, power, special, attack_damage = attack
        components.append({"type": "Attack", "fields": {
            "damage": float(attack_damage), "timeBetFire_normal": normal, "timeBetFire_power": power,
            "timeBetFire_pilsal": special, "timeBetFire": normal}})
    fields = {
        "startingHealth": float(health),
        "parentObj": ref(name),
        "whatIsTarget": mask,
        "targetTrackingDistance": float(radius),
        "damage": float(damage),
        "timerBetAttack": between,
        "modifiedTimeBetAttack": between,
        "healthSlider": ref(name + "/HealthBar", "Slider"),
        "swordObj": ref(name + "/Sword"),
        "hitEffect": ref(name + "/HitEffect"),
        "deathSound": "soldier_death",
        "hitSound": "soldier_hit",
    }
    if multi:
        fields["oldPathFinderStopDistance"] = float(stop)
        fields["oldtargetTrackingDistance"] = float(radius)
    else:
        fields["isActing"] = extra.get("isActing", True)
        if extra.get("label"):
            fields["readyLabel"] = ref(name + "/ReadyLabel")
    components.append({"type": cls, "fields": fields})
    if multi:
        components.append({"type": "SoldierSync"})
    components += extra.get("extra", [])
    if extra.get("wreck"):
        # The falling building calls it by name (single-player) to leave its wreck.
        components.append({"type": "AfterDestroyCtrl", "fields": {"destroyEffect": {"template": extra["wreck"]}}})
    children = [
        # The melee hit volume, switched on while the soldier swings (for an archer, its launcher).
        {"name": "Sword", "active": False, "position": [0, 1, 0.9],
         "components": [{"type": "SphereCollider", "fields": {"isTrigger": True, "radius": sword}},
                        # Spawned soldiers exist on every device of a room; placed ones only offline.
                        {"type": "SwordDamageMulti" if multi else "SwordDamage",
                         "fields": {"wielder": ref(name)}}]},
        {"name": "HealthBar", "position": [0, bar_height(model), 0],
         "components": [{"type": "Slider", "fields": {"minValue": 0.0, "maxValue": float(health),
                                                     "value": float(health)}}],
         "children": [{"name": "Fill", "components": [{"type": "Image", "fields": {
             "color": [0.2, 0.8, 0.2, 1.0] if layer == PLAYER else [0.85, 0.15, 0.1, 1.0]}}]}]},
        {"name": "HitEffect", "active": False},
    ]
    if extra.get("label"):
        children.append({"name": "ReadyLabel", "position": [0, 2.8, 0],
                         "components": [{"type": "Text", "fields": {"text": "?", "fontSize": 32}}]})
    doc = {"name": name, "layer": layer, "components": components, "children": children}
    if tag != "Untagged":
        doc["tag"] = tag
    return doc


def wreck(row):
    name, size, colour = row
    return {"name": name, "components": [{"type": "Model", "fields": {
        "shape": "box", "size": size, "color": colour}}]}


def write(path, doc):
    path.write_text(json.dumps(doc, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


def main():
    TEMPLATES.mkdir(parents=True, exist_ok=True)
    for row in PLACED + SPAWNED + BUILDINGS + hero_rows():
        write(TEMPLATES / f"{row[0]}.json", template(row))
    for row in WRECKS:
        write(TEMPLATES / f"{row[0]}.json", wreck(row))


if __name__ == "__main__":
    main()
