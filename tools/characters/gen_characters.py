#!/usr/bin/env python3
"""Writes the character content: rig sprites, held weapons, heads, costumes,
enemy looks, girls, materials, effect prefabs, character prefabs and clip
controllers. Run from the project root:

    python3 tools/characters/gen_characters.py

Every file it writes is committed; edit this script, not its output.
"""
import json
import math
import os

ROOT = os.getcwd()
SPRITES = os.path.join(ROOT, "content", "sprites")
PREFABS = os.path.join(ROOT, "content", "prefabs", "board")
EFFECTS = os.path.join(ROOT, "content", "prefabs", "effects")
ANIM = os.path.join(ROOT, "content", "anim")
BOARD = os.path.join(ROOT, "content", "board")

INK = "#232838"
WHITE = "#FFFFFF"
STEEL = {"from": "#AEB8C8", "to": "#E8EDF5", "angle": 0}
WOOD = "#8C5A36"
GOLD = "#F2B705"

WEAPONS = ["Null", "Melee", "Axe", "Dual", "GreatSword", "Hammer", "Katana", "Mace", "MiniGun", "Pistol",
           "Rapier", "Scythe", "Spear", "Sword", "Twinblade"]
HEADS = ["Default", "Blue", "Pumpkin", "WitchHat", "Green", "Wuggy", "Missy", "Orage", "Purple"]
SKINS = {"Blue": "#3A7BD5", "Grape": "#5B3B96", "Gray": "#8A93A6", "Green": "#3FA34D", "Melon": "#F08A5D",
         "Limon": "#D8D23A", "LightGreen": "#8EE07A", "Pink": "#F27AB8", "Purple": "#C35BE6"}
COSTUMES = ["Default", "Armor_1", "Armor_2", "Armor_3", "Armor_4", "Demon_Wing"]
ENEMIES = ["A_Boss", "Bendee", "Boxy_AI", "Bunny", "Ghost_Base", "Green", "Huggy", "Killy_Willy", "Mommy",
           "Obbies", "Purple", "Yellow", "Stick_Axe", "Stick_Dual", "Stick_GreatSword", "Stick_Hammer",
           "Stick_Mace", "Stick_Rapier", "Stick_Scythe", "Stick_Sword"]
BLOOD = {"Red": "#C8283C"}
BLOOD.update(SKINS)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def lines(value, depth, fold):
    """JSON text with one line per member down to `fold` levels; deeper values on their line."""
    if depth >= fold or not isinstance(value, (dict, list)) or not value:
        return json.dumps(value)
    pad = " " * (depth + 1)
    if isinstance(value, dict):
        items = [pad + json.dumps(k) + ": " + lines(v, depth + 1, fold) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * depth + "}"
    items = [pad + lines(v, depth + 1, fold) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * depth + "]"


def write_controller(path, clips):
    # A bone's keys on one line: a figure's controller holds many clips, read at every start.
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(lines({"clips": clips}, 0, 4))
        f.write("\n")


def sprite(name, shapes, box=None):
    d = {"shapes": shapes}
    if box:
        d["box"] = box
    write(os.path.join(SPRITES, name + ".json"), d)


def ol(w=0.04):
    return {"width": w, "color": INK}


def rect(c, s, fill, r=0.0, outline=True, tint=True, w=0.04):
    d = {"type": "rect", "center": list(c), "size": list(s), "radius": r, "fill": fill}
    if outline:
        d["outline"] = ol(w)
    if not tint:
        d["tint"] = False
    return d


def circle(c, r, fill, outline=True, tint=True, w=0.04):
    d = {"type": "circle", "center": list(c), "radius": r, "fill": fill}
    if outline:
        d["outline"] = ol(w)
    if not tint:
        d["tint"] = False
    return d


def ellipse(c, radii, fill, outline=True, tint=True, w=0.04):
    d = {"type": "ellipse", "center": list(c), "radii": list(radii), "fill": fill}
    if outline:
        d["outline"] = ol(w)
    if not tint:
        d["tint"] = False
    return d


def poly(points, fill, outline=True, tint=True, w=0.04):
    d = {"type": "polygon", "points": [list(p) for p in points], "fill": fill}
    if outline:
        d["outline"] = ol(w)
    if not tint:
        d["tint"] = False
    return d


def line(points, width, color, tint=False):
    d = {"type": "line", "points": [list(p) for p in points], "width": width, "fill": color}
    if not tint:
        d["tint"] = False
    return d


def arc(c, r, inner, start, sweep, fill, tint=False):
    return {"type": "arc", "center": list(c), "radius": r, "inner": inner, "start": start, "sweep": sweep,
            "fill": fill, "tint": tint}


def eyes(cx, cy, gap=0.09, r=0.045, angry=False):
    out = []
    for dx in (-gap / 2, gap / 2):
        out.append(circle((cx + dx, cy), r, WHITE, outline=True, tint=False, w=0.02))
        out.append(circle((cx + dx + r * 0.3, cy), r * 0.5, INK, outline=False, tint=False))
    if angry:
        out.append(line([(cx - gap / 2 - r, cy + r * 1.6), (cx - 0.005, cy + r * 1.0)], 0.03, INK))
        out.append(line([(cx + gap / 2 + r, cy + r * 1.6), (cx + 0.005, cy + r * 1.0)], 0.03, INK))
    return out


# --- hero rig sprites ---------------------------------------------------------------------------

def rig_sprites():
    # Limbs hang from their pivot along -y; tinted by the body colour.
    sprite("rig_limb", [rect((0, -0.26), (0.15, 0.6), WHITE, r=0.075)])
    sprite("rig_torso", [rect((0, -0.24), (0.19, 0.56), WHITE, r=0.095)])
    sprite("rig_head", [circle((0, 0.02), 0.22, WHITE, w=0.045)] + eyes(0.07, 0.05, gap=0.1, r=0.045)
           + [line([(0.06, -0.08), (0.14, -0.07)], 0.03, INK)])
    sprite("rig_hand", [circle((0, 0), 0.085, WHITE, w=0.035)])
    sprite("rig_shadow", [ellipse((0, 0), (0.42, 0.07), "#23283840", outline=False, tint=False)])
    # The giant boss's ring is stretched 3.5 times on the board while its
    # figure grows by its level's size (1.6 as shipped): drawn smaller, so
    # it ends as wide under the boss as the others' under them.
    sprite("rig_shadow_boss", [ellipse((0, 0), (0.19, 0.032), "#23283840", outline=False, tint=False)])
    # Captive girl and dancer pieces (tinted by the girl's dress colour).
    sprite("girl_dress", [poly([(-0.1, 0.02), (0.1, 0.02), (0.26, -0.5), (-0.26, -0.5)], WHITE)])
    sprite("girl_head", [circle((0, 0.02), 0.2, "#FFD8B8", tint=False, w=0.04)]
           + eyes(0.06, 0.05, gap=0.09, r=0.04)
           + [arc((0.07, -0.06), 0.05, 0.03, 200, 140, INK)])
    sprite("girl_hair", [ellipse((-0.05, 0.1), (0.24, 0.18), WHITE),
                         ellipse((-0.2, -0.12), (0.09, 0.2), WHITE)])
    sprite("girl_bow", [poly([(0, 0), (-0.12, 0.08), (-0.12, -0.08)], WHITE),
                        poly([(0, 0), (0.12, 0.08), (0.12, -0.08)], WHITE), circle((0, 0), 0.04, WHITE)])
    sprite("girl_limb", [rect((0, -0.22), (0.12, 0.5), "#FFD8B8", r=0.06, tint=False)])
    sprite("girl_tear", [poly([(0, 0.05), (0.03, -0.01), (0, -0.04), (-0.03, -0.01)], "#5AD2F4", outline=False,
                              tint=False)])
    sprite("girl_rope", [rect((0, 0), (0.5, 0.08), "#B08A69", r=0.03, tint=False),
                         rect((0, 0.12), (0.5, 0.08), "#B08A69", r=0.03, tint=False)])


# --- held weapons (grip at the origin, pointing along +y) ----------------------------------------------

def held_weapons():
    w = {}
    w["Melee"] = [circle((0, 0.05), 0.13, "#D64545", tint=False), rect((0, -0.09), (0.18, 0.08), WHITE, r=0.03,
                                                                        tint=False)]
    w["Axe"] = [rect((0, 0.35), (0.07, 0.95), WOOD, r=0.03, tint=False),
                poly([(0.03, 0.62), (0.3, 0.78), (0.34, 0.55), (0.3, 0.36), (0.03, 0.5)], STEEL, tint=False)]
    w["Dual"] = [rect((0, -0.02), (0.07, 0.14), WOOD, tint=False), rect((0, 0.06), (0.2, 0.05), GOLD, tint=False),
                 poly([(-0.045, 0.09), (0.045, 0.09), (0, 0.48)], STEEL, tint=False)]
    w["GreatSword"] = [rect((0, -0.05), (0.08, 0.26), WOOD, tint=False),
                       rect((0, 0.1), (0.42, 0.08), "#5A6275", r=0.03, tint=False),
                       poly([(-0.1, 0.14), (0.1, 0.14), (0.1, 1.15), (0, 1.3), (-0.1, 1.15)], STEEL, tint=False)]
    w["Hammer"] = [rect((0, 0.3), (0.07, 0.9), WOOD, r=0.03, tint=False),
                   rect((0, 0.78), (0.46, 0.26), "#5A6275", r=0.05, tint=False),
                   rect((0.2, 0.78), (0.06, 0.3), "#3E4556", tint=False)]
    w["Katana"] = [rect((0, -0.02), (0.06, 0.24), "#3E4556", tint=False),
                   ellipse((0, 0.12), (0.09, 0.04), GOLD, tint=False),
                   poly([(-0.03, 0.14), (0.03, 0.14), (0.1, 0.7), (0.14, 1.05), (0.08, 1.0), (-0.03, 0.7)], STEEL,
                        tint=False)]
    w["Mace"] = [rect((0, 0.25), (0.07, 0.7), WOOD, r=0.03, tint=False)]
    for k in range(8):
        a = math.radians(k * 45)
        w["Mace"].append(poly([(0.13 * math.cos(a - 0.35), 0.68 + 0.13 * math.sin(a - 0.35)),
                               (0.24 * math.cos(a), 0.68 + 0.24 * math.sin(a)),
                               (0.13 * math.cos(a + 0.35), 0.68 + 0.13 * math.sin(a + 0.35))], "#5A6275",
                              tint=False, w=0.025))
    w["Mace"].append(circle((0, 0.68), 0.15, "#7C8598", tint=False))
    w["MiniGun"] = [rect((0, 0.0), (0.2, 0.2), "#3E4556", r=0.04, tint=False),
                    rect((0, 0.3), (0.26, 0.42), "#5A6275", r=0.04, tint=False)]
    for dx in (-0.08, 0.0, 0.08):
        w["MiniGun"].append(rect((dx, 0.68), (0.06, 0.4), "#AEB8C8", tint=False, w=0.025))
    w["MiniGun"].append(rect((0, 0.5), (0.3, 0.06), GOLD, tint=False, w=0.02))
    w["Pistol"] = [rect((0, -0.02), (0.1, 0.18), "#3E4556", r=0.03, tint=False),
                   rect((0, 0.18), (0.12, 0.34), "#5A6275", r=0.03, tint=False)]
    w["Rapier"] = [rect((0, -0.03), (0.05, 0.2), WOOD, tint=False),
                   arc((0, 0.08), 0.13, 0.0, 0, 180, GOLD),
                   poly([(-0.018, 0.1), (0.018, 0.1), (0.004, 1.15), (-0.004, 1.15)], STEEL, tint=False, w=0.02)]
    w["Scythe"] = [rect((0, 0.4), (0.07, 1.3), WOOD, r=0.03, tint=False),
                   poly([(0.0, 1.05), (-0.15, 1.0), (-0.45, 0.86), (-0.62, 0.62), (-0.4, 0.78), (0.0, 0.92)],
                        STEEL, tint=False)]
    w["Spear"] = [rect((0, 0.45), (0.06, 1.4), WOOD, r=0.03, tint=False),
                  poly([(0, 1.38), (0.1, 1.2), (0, 1.12), (-0.1, 1.2)], STEEL, tint=False),
                  rect((0, 1.1), (0.14, 0.05), "#C8283C", tint=False, w=0.02)]
    w["Sword"] = [rect((0, -0.02), (0.07, 0.2), WOOD, tint=False), rect((0, 0.1), (0.3, 0.06), GOLD, tint=False),
                  poly([(-0.06, 0.13), (0.06, 0.13), (0.06, 0.8), (0, 0.92), (-0.06, 0.8)], STEEL, tint=False)]
    w["Twinblade"] = [rect((0, 0), (0.07, 0.7), "#3E4556", r=0.03, tint=False),
                      poly([(-0.05, 0.34), (0.05, 0.34), (0.03, 0.8), (0, 0.86), (-0.03, 0.8)], STEEL, tint=False),
                      poly([(-0.05, -0.34), (0.05, -0.34), (0.03, -0.8), (0, -0.86), (-0.03, -0.8)], STEEL,
                           tint=False), rect((0, 0), (0.12, 0.12), GOLD, r=0.03, tint=False)]
    for name, shapes in w.items():
        sprite("held_" + name, shapes)
    return w


# --- heads and costumes ---------------------------------------------------------------------------------------

def head_items():
    h = {}
    h["Blue"] = [poly([(-0.22, 0.08), (0.22, 0.08), (0.2, 0.2), (0.1, 0.28), (-0.12, 0.28), (-0.21, 0.18)],
                      "#1B5FB8", tint=False), rect((0.26, 0.09), (0.22, 0.05), "#1B5FB8", r=0.02, tint=False)]
    h["Pumpkin"] = [ellipse((0, 0.02), (0.29, 0.25), "#F08A1C", tint=False),
                    ellipse((0, 0.02), (0.1, 0.25), "#F5A040", tint=False, w=0.02),
                    rect((0, 0.3), (0.06, 0.1), "#3FA34D", tint=False),
                    poly([(0.04, 0.08), (0.12, 0.08), (0.08, 0.16)], INK, outline=False, tint=False),
                    poly([(0.15, 0.08), (0.23, 0.08), (0.19, 0.16)], INK, outline=False, tint=False),
                    poly([(0.02, -0.08), (0.24, -0.08), (0.2, -0.14), (0.06, -0.14)], INK, outline=False,
                         tint=False)]
    h["WitchHat"] = [ellipse((0, 0.17), (0.34, 0.06), "#3B2A5C", tint=False),
                     poly([(-0.16, 0.18), (0.16, 0.18), (-0.02, 0.62), (-0.12, 0.56)], "#3B2A5C", tint=False),
                     rect((0, 0.22), (0.3, 0.06), "#FFB000", tint=False, w=0.02)]
    h["Green"] = [arc((0, 0.06), 0.24, 0.0, 0, 180, "#3FA34D"), rect((0, 0.07), (0.5, 0.07), "#2E7D3A", r=0.03,
                                                                        tint=False),
                  circle((0, 0.33), 0.06, "#FFF7E8", tint=False, w=0.02)]
    h["Wuggy"] = [ellipse((0, 0.1), (0.27, 0.2), "#4FB3A9", tint=False),
                  poly([(-0.2, 0.22), (-0.3, 0.42), (-0.08, 0.28)], "#4FB3A9", tint=False),
                  poly([(0.2, 0.22), (0.3, 0.42), (0.08, 0.28)], "#4FB3A9", tint=False),
                  ellipse((0.02, 0.02), (0.2, 0.1), "#FFF7E8", tint=False, w=0.02)]
    h["Missy"] = [ellipse((-0.04, 0.12), (0.26, 0.16), "#F27AB8", tint=False),
                  poly([(0.0, 0.3), (-0.14, 0.4), (-0.14, 0.2)], "#FF4D8D", tint=False),
                  poly([(0.0, 0.3), (0.14, 0.4), (0.14, 0.2)], "#FF4D8D", tint=False),
                  circle((0, 0.3), 0.04, "#FF4D8D", tint=False, w=0.02)]
    h["Orage"] = [poly([(-0.22, 0.1), (-0.2, 0.34), (-0.1, 0.2), (-0.02, 0.4), (0.06, 0.2), (0.16, 0.36),
                        (0.22, 0.1)], "#FF8A1C", tint=False)]
    h["Purple"] = [poly([(-0.24, 0.0), (-0.2, 0.24), (0.0, 0.34), (0.2, 0.24), (0.24, 0.0), (0.14, 0.14),
                         (-0.14, 0.14)], "#7B3FB8", tint=False),
                   poly([(-0.04, 0.32), (0.0, 0.46), (0.04, 0.32)], "#FFD84D", tint=False, w=0.02)]
    for n, s in h.items():
        sprite("head_" + n, s)
    # Costume headgear (first costume holder) and body pieces.
    g = {}
    g["Armor_1"] = [arc((0, 0.04), 0.26, 0.0, 0, 180, "#AEB8C8"), rect((0, 0.05), (0.54, 0.06), "#7C8598",
                                                                          tint=False)]
    g["Armor_2"] = [arc((0, 0.04), 0.26, 0.0, 0, 180, GOLD), rect((0, 0.05), (0.54, 0.06), "#C98A00", tint=False),
                    ellipse((-0.05, 0.34), (0.14, 0.06), "#C8283C", tint=False)]
    g["Armor_3"] = [arc((0, 0.04), 0.25, 0.0, 0, 180, "#8C6A4F"),
                    poly([(-0.22, 0.14), (-0.36, 0.34), (-0.3, 0.1)], "#FFF7E8", tint=False),
                    poly([(0.22, 0.14), (0.36, 0.34), (0.3, 0.1)], "#FFF7E8", tint=False)]
    g["Armor_4"] = [arc((0, 0.04), 0.26, 0.0, 0, 180, "#5A2A3A"),
                    poly([(-0.04, 0.28), (0.0, 0.48), (0.04, 0.28)], "#FFB000", tint=False),
                    rect((0.12, 0.0), (0.2, 0.06), "#5A2A3A", tint=False)]
    g["Demon_Wing"] = [poly([(-0.12, 0.16), (-0.2, 0.36), (-0.03, 0.2)], "#C8283C", tint=False),
                       poly([(0.12, 0.16), (0.2, 0.36), (0.03, 0.2)], "#C8283C", tint=False)]
    for n, s in g.items():
        sprite("costume_head_" + n, s)
    b = {}
    b["Armor_1"] = [rect((0, -0.2), (0.32, 0.36), "#AEB8C8", r=0.06, tint=False),
                    line([(-0.1, -0.12), (0.1, -0.12)], 0.03, "#7C8598")]
    b["Armor_2"] = [rect((0, -0.2), (0.34, 0.38), GOLD, r=0.08, tint=False),
                    circle((0, -0.18), 0.06, "#C8283C", tint=False, w=0.02)]
    b["Armor_3"] = [rect((0, -0.22), (0.3, 0.34), "#8C6A4F", r=0.05, tint=False),
                    line([(-0.12, -0.05), (0.12, -0.36)], 0.04, "#B08A69")]
    b["Armor_4"] = [rect((0, -0.2), (0.34, 0.38), "#5A2A3A", r=0.06, tint=False),
                    rect((0, -0.1), (0.34, 0.05), "#FFB000", tint=False, w=0.02),
                    rect((0, -0.26), (0.34, 0.05), "#FFB000", tint=False, w=0.02)]
    for n, s in b.items():
        sprite("costume_body_" + n, s)
    global BACK
    BACK = [
        poly([(0, -0.05), (-0.55, 0.25), (-0.45, -0.05), (-0.5, -0.3), (-0.3, -0.18), (-0.2, -0.35)], "#5A2A3A",
             tint=False),
        poly([(0, -0.05), (0.45, 0.3), (0.38, 0.0), (0.45, -0.22), (0.26, -0.12), (0.18, -0.3)], "#6E3448",
             tint=False)]
    sprite("costume_back_Demon_Wing", BACK)
    return h, g, b


# --- enemies -------------------------------------------------------------------------------------------------------

# Each non-stick enemy: body colour, chest sprite shapes (body), head sprite shapes and limb look.
def enemy_looks():
    L = {}
    # A brute in horned armour.
    L["A_Boss"] = dict(color="#8E2F3B", limb=0.2, torso=[rect((0, -0.26), (0.5, 0.62), WHITE, r=0.16),
                                                          rect((0, -0.1), (0.5, 0.12), "#3E4556", tint=False)],
                       head=[circle((0, 0.02), 0.25, WHITE), poly([(-0.18, 0.16), (-0.34, 0.4), (-0.08, 0.22)],
                                                                 "#FFF7E8", tint=False),
                             poly([(0.18, 0.16), (0.34, 0.4), (0.08, 0.22)], "#FFF7E8", tint=False)]
                       + eyes(0.06, 0.04, angry=True)
                       + [arc((0.07, -0.02), 0.1, 0.06, 215, 110, INK),
                          poly([(0.0, -0.1), (0.03, -0.06), (0.05, -0.1)], WHITE, outline=False, tint=False),
                          poly([(0.1, -0.1), (0.12, -0.06), (0.15, -0.1)], WHITE, outline=False, tint=False)])
    # A teal slime blob with one big eye.
    L["Bendee"] = dict(color="#2FA3A0", limb=0.13, torso=[poly([(-0.3, 0.0), (0.3, 0.0), (0.34, -0.56),
                                                                  (0.18, -0.48), (0.06, -0.6), (-0.08, -0.48),
                                                                  (-0.2, -0.6), (-0.34, -0.52)], WHITE)],
                       head=[ellipse((0, 0.0), (0.26, 0.22), WHITE), circle((0.05, 0.03), 0.1, WHITE, tint=False),
                             circle((0.08, 0.03), 0.05, INK, outline=False, tint=False),
                             arc((0.05, -0.08), 0.08, 0.05, 200, 140, INK)])
    # A cardboard robot with a screen face and antenna.
    L["Boxy_AI"] = dict(color="#C9A26B", limb=0.14, torso=[rect((0, -0.25), (0.46, 0.52), WHITE, r=0.04),
                                                            line([(-0.2, -0.12), (0.2, -0.12)], 0.03, "#8C6A4F"),
                                                            rect((0, -0.34), (0.16, 0.12), "#5AD2F4", tint=False,
                                                                 w=0.02)],
                        head=[rect((0, 0.02), (0.46, 0.4), WHITE, r=0.04), rect((0.04, 0.02), (0.32, 0.24),
                                                                                "#2B3A4F", r=0.03, tint=False),
                              rect((-0.02, 0.04), (0.06, 0.06), "#5AF48A", outline=False, tint=False),
                              rect((0.12, 0.04), (0.06, 0.06), "#5AF48A", outline=False, tint=False),
                              line([(0, 0.22), (0, 0.36)], 0.03, INK), circle((0, 0.38), 0.04, "#C8283C",
                                                                             tint=False, w=0.02)])
    # A round rabbit with tall ears.
    L["Bunny"] = dict(color="#F2A7C3", limb=0.14, torso=[ellipse((0, -0.25), (0.26, 0.3), WHITE),
                                                          ellipse((0.02, -0.28), (0.15, 0.18), "#FFF7E8",
                                                                  tint=False, w=0.02)],
                      head=[ellipse((-0.1, 0.34), (0.07, 0.22), WHITE), ellipse((0.08, 0.36), (0.07, 0.22), WHITE),
                            circle((0, 0.02), 0.22, WHITE)] + eyes(0.06, 0.05)
                      + [circle((0.16, -0.03), 0.03, "#C8283C", outline=False, tint=False)])
    # A sheet ghost.
    L["Ghost_Base"] = dict(color="#E4E0F5", limb=0.0, torso=[poly([(-0.3, 0.02), (0.3, 0.02), (0.32, -0.56),
                                                                   (0.2, -0.46), (0.1, -0.58), (0.0, -0.46),
                                                                   (-0.1, -0.58), (-0.2, -0.46), (-0.32, -0.56)],
                                                                  WHITE)],
                           head=[arc((0, -0.04), 0.3, 0.0, 0, 180, "#E4E0F5", tint=True),
                                 ellipse((0.02, 0.06), (0.05, 0.08), INK, outline=False, tint=False),
                                 ellipse((0.14, 0.06), (0.05, 0.08), INK, outline=False, tint=False),
                                 ellipse((0.08, -0.08), (0.05, 0.04), INK, outline=False, tint=False)])
    # A frog-like round fellow.
    L["Green"] = dict(color="#5DBB4A", limb=0.14, torso=[ellipse((0, -0.24), (0.3, 0.3), WHITE),
                                                          ellipse((0.04, -0.28), (0.17, 0.18), "#D8F1A0",
                                                                  tint=False, w=0.02)],
                      head=[ellipse((0, 0.0), (0.28, 0.18), WHITE), circle((-0.08, 0.17), 0.08, WHITE),
                            circle((0.12, 0.17), 0.08, WHITE), circle((-0.06, 0.18), 0.035, INK, outline=False,
                                                                      tint=False),
                            circle((0.14, 0.18), 0.035, INK, outline=False, tint=False),
                            arc((0.05, -0.02), 0.14, 0.11, 200, 140, INK)])
    # A big cuddly orange bear with a belly patch.
    L["Huggy"] = dict(color="#E8893A", limb=0.18, torso=[ellipse((0, -0.26), (0.32, 0.34), WHITE),
                                                          ellipse((0.03, -0.28), (0.2, 0.22), "#FFE2B8",
                                                                  tint=False, w=0.02)],
                      head=[circle((-0.17, 0.18), 0.08, WHITE), circle((0.17, 0.18), 0.08, WHITE),
                            circle((0, 0.02), 0.23, WHITE), ellipse((0.08, -0.06), (0.1, 0.07), "#FFE2B8",
                                                                    tint=False, w=0.02),
                            circle((0.1, -0.04), 0.03, INK, outline=False, tint=False)] + eyes(0.05, 0.07))
    # A spiky hedgehog-like critter.
    L["Killy_Willy"] = dict(color="#3E6D8C", limb=0.13,
                            torso=[poly([(-0.28, 0.0), (-0.36, -0.1), (-0.28, -0.2), (-0.36, -0.32),
                                         (-0.26, -0.42), (-0.2, -0.56), (0.22, -0.56), (0.26, -0.1), (0.2, 0.0)],
                                        WHITE), ellipse((0.08, -0.3), (0.14, 0.2), "#F2D6B0", tint=False,
                                                        w=0.02)],
                            head=[poly([(-0.24, 0.0), (-0.34, 0.12), (-0.2, 0.18), (-0.24, 0.32), (-0.06, 0.26),
                                        (0.0, 0.38), (0.1, 0.24), (0.24, 0.2), (0.3, -0.04), (0.1, -0.2),
                                        (-0.16, -0.16)], WHITE)] + eyes(0.1, 0.04, angry=True))
    # A tall figure in a long dress with a bun.
    L["Mommy"] = dict(color="#B8377F", limb=0.12, torso=[poly([(-0.12, 0.0), (0.12, 0.0), (0.32, -0.7),
                                                                (-0.32, -0.7)], WHITE)],
                      head=[circle((-0.12, 0.2), 0.12, "#3B2A5C", tint=False),
                            ellipse((0, 0.02), (0.19, 0.23), "#F2D6B0", tint=False)] + eyes(0.06, 0.05)
                      + [arc((0.06, -0.06), 0.05, 0.03, 200, 140, "#B8377F")])
    # A toy of stacked building blocks, studs on top.
    L["Obbies"] = dict(color="#E8665A", limb=0.16, torso=[rect((0, -0.26), (0.42, 0.5), WHITE, r=0.02),
                                                           rect((0, -0.14), (0.42, 0.08), "#FFF7E8", tint=False,
                                                                w=0.02)],
                       head=[rect((0, 0.02), (0.36, 0.36), "#9AD0C2", r=0.04, tint=False),
                             rect((0, 0.17), (0.36, 0.06), "#6FB3A4", tint=False, w=0.02),
                             rect((0.04, 0.06), (0.05, 0.07), INK, outline=False, tint=False),
                             rect((0.14, 0.06), (0.05, 0.07), INK, outline=False, tint=False),
                             rect((0.09, -0.07), (0.14, 0.03), INK, outline=False, tint=False),
                             rect((-0.09, 0.24), (0.09, 0.06), "#9AD0C2", tint=False, w=0.02),
                             rect((0.09, 0.24), (0.09, 0.06), "#9AD0C2", tint=False, w=0.02)])
    # A round purple blob wearing a crown.
    L["Purple"] = dict(color="#8A4FD1", limb=0.12, torso=[ellipse((0, -0.3), (0.3, 0.3), WHITE)],
                       head=[ellipse((0, 0.0), (0.24, 0.2), WHITE),
                             poly([(-0.14, 0.16), (-0.14, 0.32), (-0.07, 0.24), (0.0, 0.34), (0.07, 0.24),
                                   (0.14, 0.32), (0.14, 0.16)], GOLD, tint=False)] + eyes(0.06, 0.02)
                       + [arc((0.06, -0.07), 0.07, 0.045, 200, 140, INK)])
    # A tall yellow triangle with an antenna.
    L["Yellow"] = dict(color="#F0C419", limb=0.13, torso=[poly([(0.0, 0.06), (0.32, -0.62), (-0.32, -0.62)],
                                                                WHITE)],
                       head=[circle((0, 0.02), 0.2, WHITE), line([(0, 0.2), (0.08, 0.38)], 0.03, INK),
                             circle((0.08, 0.4), 0.05, "#FF8A1C", tint=False, w=0.02)] + eyes(0.06, 0.04))
    for n, l in L.items():
        sprite("enemy_torso_" + n, l["torso"])
        sprite("enemy_head_" + n, l["head"])
    sprite("enemy_limb_thick", [rect((0, -0.24), (0.2, 0.56), WHITE, r=0.1)])
    sprite("enemy_limb", [rect((0, -0.26), (0.14, 0.58), WHITE, r=0.07)])
    sprite("stick_bandana", [rect((0, 0.1), (0.46, 0.08), WHITE, r=0.03),
                             poly([(-0.2, 0.1), (-0.36, 0.02), (-0.34, 0.14)], WHITE)])
    return L


STICK_COLORS = {"Stick_Axe": "#C8283C", "Stick_Dual": "#1B8FB8", "Stick_GreatSword": "#5A6275",
                "Stick_Hammer": "#8C5A36", "Stick_Mace": "#7B4FB8", "Stick_Rapier": "#E07000",
                "Stick_Scythe": "#2E2E3A", "Stick_Sword": "#3FA34D"}


# --- materials -----------------------------------------------------------------------------------------------

def materials(enemy):
    mats = [{"name": n, "color": c} for n, c in SKINS.items()]
    mats += [{"name": "Ink", "color": INK}, {"name": "White", "color": WHITE}]
    for n, l in enemy.items():
        mats.append({"name": "Enemy_" + n, "color": l["color"]})
    for n, c in STICK_COLORS.items():
        mats.append({"name": "Enemy_" + n, "color": "#3A3F4F"})
        mats.append({"name": "Band_" + n, "color": c})
    for n, c in {"Girl_Rose": "#FF6FA8", "Girl_Sky": "#5AB8F4", "Girl_Mint": "#4FD1A0", "Girl_Sun": "#FFB000",
                 "Girl_Lilac": "#B48CF0", "Hair_Brown": "#7A4A2A", "Hair_Gold": "#E8B84A",
                 "Hair_Dark": "#3B2A3A", "Hair_Red": "#C85A2A"}.items():
        mats.append({"name": n, "color": c})
    write(os.path.join(BOARD, "Materials.json"), {"materials": mats})


# --- prefab helpers ---------------------------------------------------------------------------------------------

def node(name, pos=(0, 0, 0), children=None, components=None, euler=None, scale=None, active=None, layer=None):
    n = {"name": name}
    t = {}
    if any(pos):
        t["position"] = list(pos)
    if euler:
        t["euler"] = list(euler)
    if scale:
        t["scale"] = list(scale)
    if t:
        n["transform"] = t
    if active is not None:
        n["active"] = active
    if layer is not None:
        n["layer"] = layer
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


# Board objects draw over the floors (orders 0 and 1); parts of one figure sort by depth.
def look(sprite_name, materials=None, skinned=False, order=5):
    c = {"type": "SkinnedMeshRenderer" if skinned else "MeshRenderer", "sprite": sprite_name}
    if materials:
        c["materials"] = materials
    if order:
        c["order"] = order
    return c


def body(kinematic=True, mass=1.0):
    return {"type": "Rigidbody", "isKinematic": kinematic, "mass": mass}


def joint(path, anchor=(0, 0)):
    return {"type": "PointJoint", "connectedBody": path, "anchor": list(anchor)}


def circle_collider(r):
    return {"type": "CircleCollider", "radius": r}


LAYER = 11  # characters' limbs


def rig(skin_mat, limb_sprite="rig_limb", torso_sprite="rig_torso", head_sprite="rig_head",
        arm_materials=None, extra_head=None, extra_chest_front=None, extra_chest_back=None, socket_r=None,
        socket_l=None, torso_scale=None, limb_scale=None, hips_y=0.58, chest_len=0.48, head_y=0.2,
        hand_sprite="rig_hand"):
    """Hips (root body) > legs, chest > arms (hands, sockets), head. Paths are from the character root's
    model node; joints use paths relative to the limb."""
    m = arm_materials or [skin_mat]
    limb_sc = list(limb_scale) if limb_scale else None
    # Light limbs on a heavier trunk: a blow throws the whole figure.
    leg = lambda name, z, x: node(name, (x, 0, z), components=[
        look(limb_sprite, m, True), body(mass=0.3), joint("..", (0, 0)), circle_collider(0.08)], scale=limb_sc,
        layer=LAYER)
    hand_r_children = [socket_r] if socket_r else []
    hand_l_children = [socket_l] if socket_l else []
    arm = lambda name, z, hand_children: node(name, (0, -0.02, z), components=[
        look(limb_sprite, m, True), body(mass=0.25), joint("..", (0, 0)), circle_collider(0.08)], scale=limb_sc,
        layer=LAYER, children=[node("Hand" + name[-1], (0, -0.52, -0.001),
                                    components=[look(hand_sprite, m, True)] if hand_sprite else None,
                                    children=hand_children)])
    head_children = list(extra_head or [])
    chest_children = list(extra_chest_back or []) + [
        arm("ArmL", 0.03, hand_l_children),
        node("Head", (0, head_y, -0.01), components=[look(head_sprite, [skin_mat], True), body(mass=0.3),
                                                    joint("..", (0, -head_y)), circle_collider(0.2)],
             layer=LAYER, children=head_children),
    ] + list(extra_chest_front or []) + [arm("ArmR", -0.03, hand_r_children)]
    chest = node("Chest", (0, chest_len, 0), components=[look(torso_sprite, [skin_mat], True), body(mass=0.6),
                                                         joint("..", (0, -chest_len)), circle_collider(0.12)],
                 layer=LAYER, scale=list(torso_scale) if torso_scale else None, children=chest_children)
    hips = node("Hips", (0, hips_y, 0), components=[body(), circle_collider(0.1)], layer=LAYER,
                children=[leg("LegL", 0.02, -0.04), leg("LegR", -0.02, 0.04), chest])
    return hips


def label(kind, y):
    return node("Label", (0, y, -0.1), children=[node("Bubble_" + kind)])


def damage_pos(top, mid, bottom):
    return node("DamagePos", children=[node("Top", (0, top, 0)), node("Middle", (0, mid, 0)),
                                       node("Bottom", (0, bottom, 0))])


def border(w, top, y):
    return node("Border", children=[node("Right", (w, y, 0)), node("Top", (0, top, 0)), node("Left", (-w, y, 0))])


def weapon_socket(name, weapons, hand="R"):
    kids = []
    for wname in WEAPONS:
        if wname not in weapons:
            continue
        comps = [look("held_" + wname)] if wname in HELD else None
        kids.append(node(wname, (0, 0, -0.002), components=comps))
    return node(name, euler=(0, 0, -70 if hand == "R" else -50), scale=(0.85, 0.85, 1), children=kids)


def hero_prefab():
    socket_r = weapon_socket("WeaponR", WEAPONS)
    socket_l = weapon_socket("WeaponL", ["Null", "Dual"], "L")
    head_items = node("HeadPos", children=[node(h, (0, 0, -0.003), components=[look("head_" + h)] if h != "Default"
                                                else None) for h in HEADS])
    costume_head = node("CostumeHead", children=[
        node(c, (0, 0, -0.004), components=[look("costume_head_" + c)] if c in COSTUME_HEAD else None)
        for c in COSTUMES])
    costume_body = node("CostumeBody", (0, 0, -0.015), children=[
        node(c, components=[look("costume_body_" + c)] if c in COSTUME_BODY else None) for c in COSTUMES])
    costume_back = node("CostumeBack", (0, -0.1, 0.05), children=[
        node(c, components=[look("costume_back_" + c)] if c == "Demon_Wing" else None) for c in COSTUMES])
    hips = rig("Blue", extra_head=[head_items, costume_head], extra_chest_front=[costume_body],
               extra_chest_back=[costume_back], socket_r=socket_r, socket_l=socket_l)
    figure = node("Figure", (0, 0, -0.2), active=False, scale=(1.25, 1.25, 1),
                  components=[{"type": "SkeletonAnimation", "controller": "HeroTransform"}],
                  children=[rig("Gold_Figure" if False else "Limon", limb_sprite="rig_limb",
                                head_sprite="figure_head")])
    effects = node("Effects", (0.6, 0.9, -0.3), children=[
        node("Stage_%d" % i, active=False, components=[look("beam_stage_%d" % i)]) for i in range(4)])
    model = node("Model", components=[{"type": "RagdollHelper"}], children=[
        hips, node("Shadow", (0, 0.02, 0.1), components=[look("rig_shadow")]), node("Feet", children=[node("Point")]),
        node("Transform", children=[figure, effects])])
    prefab = {
        "name": "PlayerCharacter",
        "components": [
            {"type": "Animator", "controller": "Hero"},
            {"type": "ScriptEvent"},
            {"type": "PlayerCharacterController", "numberValueScript": ".", "modelPos": "./Model",
             "model": "./Model", "borderPos": "./Border", "damagePos": "./DamagePos",
             "weaponsPos": ["./Model/Hips/Chest/ArmR/HandR/WeaponR", "./Model/Hips/Chest/ArmL/HandL/WeaponL"],
             "ragdollHelper": "./Model", "rootRigidbody": "./Model/Hips",
             "headPos": "./Model/Hips/Chest/Head/HeadPos",
             "costumePos": ["./Model/Hips/Chest/Head/CostumeHead", "./Model/Hips/Chest/CostumeBody",
                            "./Model/Hips/Chest/CostumeBack"]},
            {"type": "NumberValue", "numberPos": "./Label"},
        ],
        "children": [model, damage_pos(1.25, 0.85, 0.35), border(0.4, 1.5, 0.6), label("hero", 1.95)],
    }
    write(os.path.join(PREFABS, "PlayerCharacter.json"), prefab)
    # The same figure for the menus (shop, home): no label, no ragdoll use.
    ui = {
        "name": "PlayerUICharacter",
        "components": [
            {"type": "Animator", "controller": "Hero"},
            {"type": "ScriptEvent"},
            {"type": "PlayerUICharacter", "modelPos": "./Model", "model": "./Model",
             "weaponsPos": prefab["components"][2]["weaponsPos"],
             "headPos": prefab["components"][2]["headPos"], "costumePos": prefab["components"][2]["costumePos"],
             "defaultAnimOnEnable": "Null_Idle"},
        ],
        "children": [model],
    }
    write(os.path.join(ROOT, "content", "prefabs", "characters", "PlayerUICharacter.json"), ui)


def enemy_prefab(name, looks):
    stick = name.startswith("Stick_")
    if stick:
        weapon = name.split("_", 1)[1]
        mat = "Enemy_" + name
        band = node("Bandana", (0, 0, -0.004), components=[look("stick_bandana", ["Band_" + name])])
        sockets_r = weapon_socket("WeaponR", [weapon])
        sockets_l = weapon_socket("WeaponL", [weapon] if weapon == "Dual" else [], "L")
        hips = rig(mat, extra_head=[band], socket_r=sockets_r, socket_l=sockets_l)
        height = 1.3
    else:
        l = looks[name]
        mat = "Enemy_" + name
        limb = "enemy_limb_thick" if l["limb"] >= 0.17 else "enemy_limb"
        if l["limb"] == 0.0:
            limb = None
        big = name in ("A_Boss", "Huggy")
        hips = rig(mat, limb_sprite=limb or "enemy_limb", torso_sprite="enemy_torso_" + name,
                   head_sprite="enemy_head_" + name, hips_y=0.6 if not big else 0.62,
                   chest_len=0.58 if big else 0.5, head_y=0.28 if big else 0.22,
                   hand_sprite="rig_hand")
        if limb is None:
            # A ghost floats: no legs or arms are drawn.
            for leg in hips["children"][:2]:
                leg["components"][0]["sprite"] = "none"
            for c in hips["children"][2]["children"]:
                if c["name"].startswith("Arm"):
                    c["components"][0]["sprite"] = "ghost_hand"
                    c["children"][0].pop("components", None)
        height = 1.45 if big else 1.3
    model = node("Model", components=[{"type": "RagdollHelper"}], children=[
        node("Rig", scale=(-1, 1, 1), children=[hips]), node("Feet", children=[node("Point")])])
    prefab = {
        "name": "EnemyCharacter_" + name,
        "components": [
            {"type": "Animator", "controller": "Enemy_" + name},
            {"type": "ScriptEvent"},
            {"type": "EnemyCharacterScript", "enemyCharacterId": name, "numberValueScript": ".",
             "modelPos": "./Model", "model": "./Model", "borderPos": "./Border", "damagePos": "./DamagePos",
             "ragdollHelper": "./Model", "rootRigidbody": "./Model/Rig/Hips"},
            {"type": "NumberValue", "numberPos": "./Label"},
        ],
        "children": [model, node("Shadow", (0, 0.02, 0.1), children=[
                         node("Ring", components=[look("rig_shadow_boss" if name == "A_Boss" else "rig_shadow")])]),
                     border(0.45, height + 0.1, 0.6), damage_pos(height - 0.15, 0.8, 0.3),
                     label("enemy", height + 0.45)],
    }
    write(os.path.join(PREFABS, "EnemyCharacter_" + name + ".json"), prefab)


GIRL_LOOKS = [("Girl_Rose", "Hair_Brown"), ("Girl_Sky", "Hair_Gold"), ("Girl_Mint", "Hair_Dark"),
              ("Girl_Sun", "Hair_Red"), ("Girl_Lilac", "Hair_Gold")]


def girl_node(name, dress, hair, pos=(0, 0, 0), captive=False, scale=None):
    limbs = lambda n, z, x=0.0: node(n, (x, 0, z), components=[look("girl_limb"), body(), joint("..")],
                                     layer=LAYER)
    head_kids = [node("Hair", (0, 0, 0.01), components=[look("girl_hair", [hair])]),
                 node("Bow", (-0.12, 0.2, -0.005), components=[look("girl_bow", [dress])])]
    if captive:
        head_kids.append(node("Tears", (0.14, 0.0, -0.01), active=True,
                              components=[look("girl_tear")]))
    chest = node("Chest", (0, 0.42, 0), components=[look("girl_dress", [dress]), body(), joint("..", (0, -0.42))],
                 layer=LAYER, children=[
                     limbs("ArmL", 0.02),
                     node("Head", (0, 0.2, -0.01), components=[look("girl_head"), body(), joint("..", (0, -0.2))],
                          layer=LAYER, children=head_kids),
                     limbs("ArmR", -0.02)])
    hips = node("Hips", (0, 0.5, 0), components=[body()], layer=LAYER,
                children=[limbs("LegL", 0.02, -0.05), limbs("LegR", -0.02, 0.05), chest])
    kids = [node("Model", children=[node("Rig", scale=(-1, 1, 1), children=[hips])]),
            node("Shadow", (0, 0.02, 0.1), components=[look("rig_shadow")])]
    if captive:
        kids.append(node("Rope", (0, 0.75, -0.02), components=[look("girl_rope")]))
    return node(name, pos, scale=scale, components=[{"type": "Animator", "controller": "Girl"},
                                                    {"type": "ScriptEvent"}, {"type": "AnimScript"}],
                children=kids)


def girl_prefabs():
    for i, (dress, hair) in enumerate(GIRL_LOOKS[:2]):
        g = girl_node("GirlSave_%d" % i, dress, hair, captive=True)
        write(os.path.join(PREFABS, "GirlSave_%d.json" % i), g)
    for gi in range(3):
        members = []
        for k in range(3):
            dress, hair = GIRL_LOOKS[(gi + k) % len(GIRL_LOOKS)]
            members.append(girl_node("Girl_%d" % k, dress, hair, pos=(-0.45 + 0.45 * k, 0, 0.01 * k),
                                     scale=(0.8, 0.8, 1)))
        write(os.path.join(PREFABS, "GirlBonus_%d.json" % gi), {"name": "GirlBonus_%d" % gi, "children": members})


# --- effects ----------------------------------------------------------------------------------------------------------

def effect_prefabs():
    def fx(name, colors, count=14, speed=4.5, size=0.12, lifetime=0.7, gravity=-9.0, spread=160, direction=90):
        write(os.path.join(EFFECTS, name + ".json"), {
            "name": name, "components": [{"type": "ParticleEffect", "count": count, "speed": speed, "size": size,
                                          "lifetime": lifetime, "gravity": gravity, "spread": spread,
                                          "direction": direction, "colors": colors}]})

    def darker(c, k=0.7):
        r, g, b = int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16)
        return "#%02X%02X%02X" % (int(r * k), int(g * k), int(b * k))

    names = []
    for n, c in BLOOD.items():
        fx(n + "Blood", [c, darker(c)], count=14)
        fx(n + "BloodBoss", [c, darker(c)], count=30, speed=7.0, size=0.22, lifetime=0.9)
        names += [n + "Blood", n + "BloodBoss"]
    fx("Confetti", ["#FFB000", "#0072B2", "#009E73", "#CC79A7", "#FFFFFF"], count=40, speed=7.0, size=0.14,
       lifetime=1.4, gravity=-5.0, spread=120)
    fx("RedBoxDestroyEffect", ["#C8283C", "#E8775B", "#FFD84D"], count=20, speed=5.0, size=0.16, lifetime=0.6,
       spread=360)
    names += ["Confetti", "RedBoxDestroyEffect"]
    pools = [node(n, components=[{"type": "PoolingScript", "objectToPool": "prefabs/effects/" + n,
                                  "amountToPool": 3 if "Boss" not in n else 1}]) for n in names]
    write(os.path.join(EFFECTS, "EffectPools.json"), {"name": "EffectPools", "children": pools})


# --- clips --------------------------------------------------------------------------------------------------------------

def rot(keys):
    return [[t, [0, 0, a]] for t, a in keys]


def pos(keys):
    return [[t, list(p)] for t, p in keys]


def clip(name, length, tracks, loop=False, events=None):
    c = {"name": name, "length": round(length, 3), "loop": loop, "tracks": tracks}
    if events:
        c["events"] = events
    return c


def ev(fn, t, word="Middle"):
    return {"function": fn, "time": round(t, 3), "parameter": word}


REST = {"ArmR": 20, "ArmL": -15, "LegL": -8, "LegR": 8, "Chest": 0, "Head": 0}


def pose(length, frames, hips_y=0.58, loop=False):
    """frames: list of (t, {bone: angle}, hips offset (dx, dy)). Bones missing from a frame keep rest."""
    tracks = {}
    for bone in REST:
        tracks[bone] = {"rotation": rot([(t, f.get(bone, REST[bone])) for t, f, _ in frames])}
    tracks["Hips"] = {"position": pos([(t, (o[0], hips_y + o[1], 0)) for t, _, o in frames])}
    return tracks


def idle(length=1.2, arm=20, hips_y=0.58):
    return pose(length, [(0, {"ArmR": arm}, (0, 0)), (length / 2, {"ArmR": arm + 6, "ArmL": -20, "Chest": 3},
                                                        (0, -0.02)), (length, {"ArmR": arm}, (0, 0))], hips_y)


def attack_clips(prefix, style, variant, hips_y=0.58):
    """Returns a clip with blows (eventDamageCall) and a final blow (eventEndDamage) after them."""
    words = ["Top", "Middle", "Bottom"]
    if style == "swing":
        L = 0.75 if variant == 0 else 0.9
        frames = [(0, {}, (0, 0)), (0.2, {"ArmR": 165, "Chest": 8, "ArmL": -40}, (-0.04, 0)),
                  (0.38, {"ArmR": 20, "Chest": -12, "LegR": 25, "LegL": -20}, (0.12, -0.04)),
                  (L, {}, (0, 0))]
        if variant == 1:
            frames = [(0, {}, (0, 0)), (0.18, {"ArmR": 150, "Chest": 6}, (-0.03, 0)),
                      (0.32, {"ArmR": 40, "Chest": -10}, (0.1, -0.03)),
                      (0.5, {"ArmR": 140, "Chest": 4}, (0.0, 0)),
                      (0.64, {"ArmR": 10, "Chest": -14, "LegR": 25}, (0.14, -0.05)), (L, {}, (0, 0))]
            events = [ev("eventDamageCall", 0.32, words[1]), ev("eventDamageCall", 0.64, words[0]),
                      ev("eventEndDamage", 0.7, words[1])]
        else:
            events = [ev("eventDamageCall", 0.38, words[0]), ev("eventEndDamage", 0.45, words[1])]
    elif style == "thrust":
        L = 0.7 if variant == 0 else 0.85
        frames = [(0, {}, (0, 0)), (0.18, {"ArmR": 60, "Chest": 10}, (-0.08, 0)),
                  (0.32, {"ArmR": 95, "Chest": -8, "LegR": 30, "LegL": -25}, (0.18, -0.05)), (L, {}, (0, 0))]
        events = [ev("eventDamageCall", 0.32, "Middle"), ev("eventEndDamage", 0.4, "Middle")]
        if variant == 1:
            frames = [(0, {}, (0, 0)), (0.15, {"ArmR": 60}, (-0.05, 0)), (0.28, {"ArmR": 95}, (0.15, 0)),
                      (0.42, {"ArmR": 60}, (0.0, 0)), (0.56, {"ArmR": 100, "LegR": 30}, (0.18, -0.05)),
                      (L, {}, (0, 0))]
            events = [ev("eventDamageCall", 0.28, "Top"), ev("eventDamageCall", 0.56, "Middle"),
                      ev("eventEndDamage", 0.62, "Middle")]
    elif style == "shoot":
        L = 0.8 if variant == 0 else 1.0
        frames = [(0, {}, (0, 0)), (0.15, {"ArmR": 90, "ArmL": 70}, (0, 0))]
        events = []
        shots = 3 if variant == 0 else 5
        for k in range(shots):
            t = 0.25 + k * 0.1
            frames.append((t, {"ArmR": 98, "ArmL": 76, "Chest": 4}, (-0.02, 0)))
            frames.append((t + 0.05, {"ArmR": 90, "ArmL": 70}, (0, 0)))
            events.append(ev("eventDamageCall", t, words[k % 3]))
        events.append(ev("eventEndDamage", 0.25 + shots * 0.1, "Middle"))
        frames.append((L, {}, (0, 0)))
    else:  # punch
        L = 0.6 if variant == 0 else 0.8
        frames = [(0, {}, (0, 0)), (0.14, {"ArmR": 60, "ArmL": 80, "Chest": 8}, (-0.04, 0)),
                  (0.26, {"ArmR": 95, "ArmL": 20, "Chest": -10}, (0.1, 0)), (L, {}, (0, 0))]
        events = [ev("eventDamageCall", 0.26, "Middle"), ev("eventEndDamage", 0.32, "Middle")]
        if variant == 1:
            frames = [(0, {}, (0, 0)), (0.12, {"ArmR": 95, "ArmL": 20}, (0.08, 0)),
                      (0.26, {"ArmR": 20, "ArmL": 95}, (0.1, 0)),
                      (0.42, {"LegR": 80, "ArmR": 40, "Chest": 15}, (0.0, 0.05)), (L, {}, (0, 0))]
            events = [ev("eventDamageCall", 0.12, "Top"), ev("eventDamageCall", 0.26, "Middle"),
                      ev("eventDamageCall", 0.42, "Bottom"), ev("eventEndDamage", 0.5, "Middle")]
    return clip("%s_Attack_%d" % (prefix, variant + 1), L, pose(L, frames, hips_y), events=events)


STYLE = {"Null": "punch", "Melee": "punch", "Axe": "swing", "Dual": "swing", "GreatSword": "swing",
         "Hammer": "swing", "Katana": "swing", "Mace": "swing", "MiniGun": "shoot", "Pistol": "shoot",
         "Rapier": "thrust", "Scythe": "swing", "Spear": "thrust", "Sword": "swing", "Twinblade": "swing"}
HOLD = {"MiniGun": 85, "Pistol": 80}


def hero_clips():
    clips = []
    for w in WEAPONS:
        arm = HOLD.get(w, 20)
        clips.append(clip(w + "_Idle", 1.2, idle(1.2, arm), loop=True))
        for v in (0, 1):
            clips.append(attack_clips(w, STYLE[w], v))
    for word, (chest, head, dy) in {"Top": (-14, -20, 0), "Middle": (-22, -8, -0.04),
                                    "Bottom": (-8, 0, -0.08)}.items():
        clips.append(clip("Hit_" + word, 0.4, pose(0.4, [(0, {}, (0, 0)),
                                                          (0.1, {"Chest": chest, "Head": head, "ArmR": -10,
                                                                 "ArmL": -40}, (-0.1, dy)), (0.4, {}, (0, 0))])))
    simple = {
        "Dash": (0.3, [(0, {}, (0, 0)), (0.1, {"Chest": -25, "ArmR": -40, "ArmL": -60, "LegR": 40, "LegL": -40},
                                           (0.05, -0.05)), (0.3, {}, (0, 0))]),
        "Get": (0.5, [(0, {}, (0, 0)), (0.15, {"ArmR": 170, "ArmL": -170}, (0, 0.06)), (0.5, {}, (0, 0))]),
        "PickUp": (0.5, [(0, {}, (0, 0)), (0.2, {"Chest": -40, "ArmR": 60}, (0, -0.12)), (0.5, {}, (0, 0))]),
        "Run": (0.5, [(0, {"LegL": -35, "LegR": 35, "ArmR": -30, "ArmL": 30, "Chest": -8}, (0, 0)),
                      (0.25, {"LegL": 35, "LegR": -35, "ArmR": 30, "ArmL": -30, "Chest": -8}, (0, 0.04)),
                      (0.5, {"LegL": -35, "LegR": 35, "ArmR": -30, "ArmL": 30, "Chest": -8}, (0, 0))]),
        "OpenChest": (1.0, [(0, {}, (0, 0)), (0.3, {"Chest": -30, "ArmR": 80, "ArmL": 80}, (0, -0.1)),
                            (0.7, {"Chest": 5, "ArmR": 160, "ArmL": -160}, (0, 0.05)), (1.0, {}, (0, 0))]),
        "Win_1": (1.0, [(0, {}, (0, 0)), (0.25, {"ArmR": 170, "ArmL": -170}, (0, 0.2)),
                        (0.5, {"ArmR": 150, "ArmL": -150}, (0, 0)), (0.75, {"ArmR": 170, "ArmL": -170}, (0, 0.2)),
                        (1.0, {}, (0, 0))]),
        "Win_2": (1.2, [(0, {}, (0, 0)), (0.3, {"ArmR": 160, "ArmL": -30, "Chest": 8}, (0, 0)),
                        (0.6, {"ArmR": 120, "ArmL": -30, "Chest": -8}, (0, 0)),
                        (0.9, {"ArmR": 160, "ArmL": -30, "Chest": 8}, (0, 0)), (1.2, {}, (0, 0))]),
        "Charge": (1.0, [(0, {}, (0, 0)), (0.3, {"ArmR": -40, "ArmL": 40, "Chest": -15, "LegL": -25, "LegR": 25},
                                               (0, -0.08)),
                         (1.0, {"ArmR": -50, "ArmL": 50, "Chest": -18, "LegL": -25, "LegR": 25}, (0, -0.1))]),
        "RagePower": (0.8, [(0, {"ArmR": -50, "ArmL": 50, "Chest": -18}, (0, -0.1)),
                            (0.3, {"ArmR": 150, "ArmL": -150, "Chest": 10}, (0, 0.08)),
                            (0.8, {"ArmR": 140, "ArmL": -140, "Chest": 8}, (0, 0.05))]),
        "StartLanding": (0.3, [(0, {}, (0, 0)), (0.3, {"LegL": -40, "LegR": 40, "ArmR": 120, "ArmL": -120},
                                                      (0, 0.05))]),
        "EndLanding": (0.35, [(0, {"LegL": -40, "LegR": 40}, (0, -0.12)), (0.35, {}, (0, 0))]),
        "StartTranform": (0.6, [(0, {}, (0, 0)), (0.3, {"ArmR": 170, "ArmL": -170, "Head": 15}, (0, 0.1)),
                                (0.6, {"ArmR": 170, "ArmL": -170, "Head": 15}, (0, 0.15))]),
        "Tranform": (0.6, [(0, {}, (0, 0)), (0.6, {"ArmR": 170, "ArmL": -170}, (0, 0.15))]),
        "ATK_Kick": (0.6, [(0, {}, (0, 0)), (0.25, {"LegR": 95, "Chest": 15}, (0, 0.02)), (0.6, {}, (0, 0))]),
        "Cry": (1.0, [(0, {}, (0, 0)), (0.3, {"ArmR": 150, "ArmL": -150, "Head": -20}, (0, -0.05)),
                      (1.0, {"ArmR": 150, "ArmL": -150, "Head": -20}, (0, -0.05))]),
        "Cry_Loop": (0.8, [(0, {"ArmR": 150, "ArmL": -150, "Head": -20}, (0, -0.05)),
                           (0.4, {"ArmR": 145, "ArmL": -145, "Head": -12}, (0, -0.03)),
                           (0.8, {"ArmR": 150, "ArmL": -150, "Head": -20}, (0, -0.05))]),
        # Slumped with the head hung (the lose panel's hero).
        "Sad_Loop": (1.6, [(0, {"ArmR": 4, "ArmL": -2, "LegL": -4, "LegR": 4, "Chest": -20, "Head": -40}, (0, -0.1)),
                           (0.8, {"ArmR": 8, "ArmL": -6, "LegL": -4, "LegR": 4, "Chest": -16, "Head": -32}, (0, -0.09)),
                           (1.6, {"ArmR": 4, "ArmL": -2, "LegL": -4, "LegR": 4, "Chest": -20, "Head": -40}, (0, -0.1))]),
        "Stick_Trampling_A_Knockout": (0.8, [(0, {}, (0, 0)), (0.3, {"LegR": 70, "ArmR": 120}, (0, 0.15)),
                                             (0.5, {"LegR": -10, "ArmR": 40}, (0, -0.05)), (0.8, {}, (0, 0))]),
        "Stick_Trampling_B_Kick": (0.6, [(0, {}, (0, 0)), (0.25, {"LegR": 100, "Chest": 20}, (0, 0)),
                                         (0.6, {}, (0, 0))]),
        "Stick_Trampling_C_Kick": (0.6, [(0, {}, (0, 0)), (0.25, {"LegL": -100, "Chest": -20}, (0, 0)),
                                         (0.6, {}, (0, 0))]),
        "Stick_Smoke": (1.0, [(0, {}, (0, 0)), (0.5, {"ArmR": 100, "Head": 10}, (0, 0)), (1.0, {}, (0, 0))]),
        "Stick_Win_Boss": (1.2, [(0, {}, (0, 0)), (0.3, {"ArmR": 170, "ArmL": -170}, (0, 0.25)),
                                 (0.6, {"ArmR": 100, "ArmL": -100}, (0, 0)),
                                 (0.9, {"ArmR": 170, "ArmL": -170}, (0, 0.25)), (1.2, {}, (0, 0))]),
    }
    for n, (L, frames) in simple.items():
        loop = n in ("Run", "Cry_Loop", "Sad_Loop", "Win_1", "Win_2")
        clips.append(clip(n, L, pose(L, frames), loop=loop))
    # The chest and the transformed figure have their own controllers.
    write_controller(os.path.join(ANIM, "Hero.json"), clips)
    figure = [clip("Idle", 1.0, idle(1.0), loop=True),
              clip("ATK_Kame", 1.4, pose(1.4, [(0, {}, (0, 0)), (0.4, {"ArmR": 60, "ArmL": 60, "Chest": 15},
                                                                  (-0.1, -0.05)),
                                                (0.7, {"ArmR": 95, "ArmL": 95, "Chest": -10}, (0.1, 0)),
                                                (1.4, {"ArmR": 95, "ArmL": 95, "Chest": -10}, (0.1, 0))]),
                   events=[ev("eventDamageCall", 0.7, "Middle"), ev("eventEndDamage", 1.2, "Middle")])]
    write_controller(os.path.join(ANIM, "HeroTransform.json"), figure)


def enemy_clips(name):
    stick = name.startswith("Stick_")
    style = STYLE[name.split("_", 1)[1]] if stick else ("punch" if name not in ("A_Boss", "Huggy") else "swing")
    hips_y = 0.58 if stick else (0.62 if name in ("A_Boss", "Huggy") else 0.6)
    clips = [clip(name + "_Idle", 1.4, idle(1.4, 20, hips_y), loop=True)]
    for v in (0, 1):
        clips.append(attack_clips(name, style, v, hips_y))
    clips.append(clip(name + "_Hit", 0.4, pose(0.4, [(0, {}, (0, 0)), (0.1, {"Chest": -20, "Head": -15,
                                                                            "ArmR": -20}, (-0.1, 0)),
                                                     (0.4, {}, (0, 0))], hips_y)))
    clips.append(clip(name + "_Win", 1.0, pose(1.0, [(0, {}, (0, 0)), (0.25, {"ArmR": 170, "ArmL": -170},
                                                                        (0, 0.15)),
                                                     (0.5, {"ArmR": 140, "ArmL": -140}, (0, 0)),
                                                     (0.75, {"ArmR": 170, "ArmL": -170}, (0, 0.15)),
                                                     (1.0, {}, (0, 0))], hips_y), loop=True))
    write_controller(os.path.join(ANIM, "Enemy_" + name + ".json"), clips)


def girl_clips():
    hy = 0.5
    rest = (0, {}, (0, 0))
    clips = [
        clip("Idle", 1.6, pose(1.6, [rest, (0.8, {"Head": 6, "ArmR": 25, "ArmL": -25}, (0, -0.01)),
                                     (1.6, {}, (0, 0))], hy), loop=True),
        clip("Crying", 1.6, pose(1.6, [rest, (0.2, {"ArmR": 150, "ArmL": -150, "Head": -18}, (0, -0.03)),
                                       (0.8, {"ArmR": 145, "ArmL": -145, "Head": -10}, (0, -0.02)),
                                       (1.6, {"ArmR": 150, "ArmL": -150, "Head": -18}, (0, -0.03))], hy)),
        # Happy hops with arms up.
        clip("Dance_1", 1.2, pose(1.2, [rest, (0.3, {"ArmR": 160, "ArmL": -160}, (0, 0.12)),
                                        (0.6, {"ArmR": 120, "ArmL": -120}, (0, 0)),
                                        (0.9, {"ArmR": 160, "ArmL": -160}, (0, 0.12)), (1.2, {}, (0, 0))], hy)),
        # A side-step sway with a twirling arm.
        clip("Dance_2", 1.2, pose(1.2, [rest, (0.3, {"Chest": 12, "ArmR": 140, "ArmL": -40}, (-0.06, 0)),
                                        (0.6, {"Chest": -12, "ArmR": 40, "ArmL": -140}, (0.06, 0)),
                                        (0.9, {"Chest": 12, "ArmR": 140, "ArmL": -40}, (-0.06, 0)),
                                        (1.2, {}, (0, 0))], hy)),
        # Cheerful cheerleader routine.
        clip("Girl_Secude_Dance", 1.0, pose(1.0, [rest, (0.25, {"ArmR": 150, "ArmL": -60, "LegR": 20}, (0, 0.05)),
                                                  (0.5, {"ArmR": 60, "ArmL": -150, "LegL": -20}, (0, 0)),
                                                  (0.75, {"ArmR": 150, "ArmL": -60, "LegR": 20}, (0, 0.05)),
                                                  (1.0, {}, (0, 0))], hy), loop=True),
        # A little hip wiggle.
        clip("Girl_Show_Ass", 1.0, pose(1.0, [rest, (0.25, {"Chest": 8, "ArmR": 60, "ArmL": -60}, (-0.05, 0)),
                                              (0.5, {"Chest": -8, "ArmR": 60, "ArmL": -60}, (0.05, 0)),
                                              (0.75, {"Chest": 8, "ArmR": 60, "ArmL": -60}, (-0.05, 0)),
                                              (1.0, {}, (0, 0))], hy)),
        # A high-five clap.
        clip("Girl_Slap_Ass", 0.6, pose(0.6, [rest, (0.2, {"ArmR": 170, "ArmL": -170}, (0, 0.04)),
                                              (0.35, {"ArmR": 150, "ArmL": -150}, (0, 0.02)), (0.6, {}, (0, 0))],
                                        hy)),
    ]
    write_controller(os.path.join(ANIM, "Girl.json"), clips)
    # Opening squashes the chest, swings the lid up on its left hinge and lets
    # the gold inside pop up; the last frame holds, so a taken chest stays open.
    write_controller(os.path.join(ANIM, "Treasure.json"), [
        clip("Treasure_Idle", 1.0, {"Model": {"scale": [[0, [1, 1, 1]], [1.0, [1, 1, 1]]]}}, loop=True),
        clip("Treasure_Open", 0.6, {
            "Model": {"scale": [[0, [1, 1, 1]], [0.15, [1.15, 0.85, 1]], [0.3, [0.9, 1.2, 1]], [0.6, [1, 1, 1]]]},
            "Lid": {"rotation": [[0, [0, 0, 0]], [0.1, [0, 0, 0]], [0.28, [0, 0, 84]], [0.4, [0, 0, 70]],
                                 [0.6, [0, 0, 76]]]},
            "Gold": {"scale": [[0, [0, 0, 1]], [0.12, [0, 0, 1]], [0.3, [1.2, 1.2, 1]], [0.45, [0.95, 0.95, 1]],
                               [0.6, [1, 1, 1]]]}})])


def misc_sprites():
    sprite("ghost_hand", [ellipse((0, -0.3), (0.08, 0.12), WHITE)])
    sprite("figure_head", [circle((0, 0.02), 0.22, WHITE, w=0.045),
                           poly([(-0.2, 0.1), (-0.1, 0.42), (-0.02, 0.2), (0.08, 0.46), (0.12, 0.2), (0.26, 0.38),
                                 (0.2, 0.08)], "#FFD84D", tint=False)] + eyes(0.07, 0.04, angry=True))
    for i in range(4):
        r = 0.18 + 0.12 * i
        shapes = [circle((0, 0), r, "#5AD2F480", outline=False, tint=False),
                  circle((0, 0), r * 0.6, "#FFFFFFC0", outline=False, tint=False)]
        if i >= 2:
            shapes.insert(0, rect((4.0, 0), (8.0, r * 1.4), "#5AD2F4A0", r=r * 0.7, outline=False, tint=False))
        sprite("beam_stage_%d" % i, shapes)


def chest_parts(name, w, h, lid_h):
    """A chest in three parts: the body (with its shadow and lock), the lid with its pivot on the
    left hinge, and the gold inside with its pivot on the rim. Returns the model node's children."""
    k = w / 0.55
    sprite(name + "_body", [
        ellipse((0, 0), (w * 0.55, 0.05 * k), "#23283840", outline=False, tint=False),
        rect((0, h / 2), (w, h), {"from": "#8C5A36", "to": "#B07A4A", "angle": 90}, r=0.05 * k, w=0.05),
        rect((0, h - 0.035 * k), (w, 0.07 * k), GOLD, w=0.03),
        rect((0, h - 0.06 * k), (0.14 * k, 0.18 * k), GOLD, r=0.02 * k, w=0.03),
        circle((0, h - 0.075 * k), 0.025 * k, INK, outline=False, tint=False)],
        box=[-w / 2 - 0.05, 0, w / 2 + 0.05, h + lid_h])
    sprite(name + "_lid", [
        poly([(0, 0), (w, 0), (w - 0.05 * k, lid_h), (0.05 * k, lid_h)],
             {"from": "#A06A40", "to": "#C98A55", "angle": 90}, w=0.05),
        rect((w / 2, 0.03 * k), (w, 0.06 * k), GOLD, w=0.03)])
    sprite(name + "_gold", [
        ellipse((0, 0.0), (w * 0.4, 0.09 * k), "#C98A00", tint=False, w=0.03),
        circle((-0.12 * k, 0.07 * k), 0.07 * k, {"from": "#F2B705", "to": "#FFD84D", "angle": 90}, tint=False, w=0.03),
        circle((0.1 * k, 0.09 * k), 0.07 * k, {"from": "#F2B705", "to": "#FFD84D", "angle": 90}, tint=False, w=0.03),
        circle((-0.01 * k, 0.13 * k), 0.07 * k, {"from": "#F2B705", "to": "#FFD84D", "angle": 90}, tint=False, w=0.03),
        poly([(0.16 * k, 0.34 * k), (0.18 * k, 0.27 * k), (0.25 * k, 0.25 * k), (0.18 * k, 0.23 * k),
              (0.16 * k, 0.16 * k), (0.14 * k, 0.23 * k), (0.07 * k, 0.25 * k), (0.14 * k, 0.27 * k)],
             WHITE, outline=False, tint=False)])
    return [node("Gold", (0, h - 0.03 * k, 0), components=[look(name + "_gold", order=4)], scale=(0, 0, 1)),
            node("Lid", (-w / 2, h, 0), components=[look(name + "_lid", order=6)])]


def chest_prefabs():
    anim = [{"type": "Animator", "controller": "Treasure"}, {"type": "ScriptEvent"}, {"type": "AnimScript"}]
    write(os.path.join(PREFABS, "Treasure.json"), {"name": "Treasure", "components": anim, "children": [
        node("Model", components=[look("treasure_chest_body")], children=chest_parts("treasure_chest", 1.0, 0.6, 0.3))]})
    write(os.path.join(PREFABS, "TreasureBonus.json"), {"name": "TreasureBonus", "children": [
        node("Chest_%d" % i, (-0.3 + 0.3 * i, 0, 0.01 * i), components=anim,
             children=[node("Model", components=[look("bonus_chest_body")],
                            children=chest_parts("bonus_chest", 0.55, 0.36, 0.18))]) for i in range(3)]})


def burst_prefabs():
    """The floor the grown hero bursts (pieces under its first child) and the boss's tower with its
    trigger (pieces are grandchildren) and the wall the flying boss lands against."""
    sprite("wall_piece", [rect((0, 0), (0.68, 0.96), {"from": "#9AA6BD", "to": "#C3CCDD", "angle": 90}, r=0.06,
                               tint=False), line([(-0.3, 0.0), (0.3, 0.0)], 0.03, "#7C8598")])
    def piece(i, x, y):
        return node("Piece_%d" % i, (x, y, 0), components=[look("wall_piece"),
                                                           {"type": "Rigidbody", "isKinematic": True,
                                                            "mass": 0.5}])
    xs = [-1.05, -0.35, 0.35, 1.05]
    write(os.path.join(PREFABS, "Tower_1_Floor.json"), {"name": "Tower_1_Floor", "children": [
        node("Pieces", children=[piece(i, x, 1.0) for i, x in enumerate(xs)])]})
    wall = [piece(r * 4 + i, x, 0.5 + r) for r in range(12) for i, x in enumerate(xs)]
    write(os.path.join(PREFABS, "TowerBossDestroy.json"), {
        "name": "TowerBossDestroy",
        "components": [{"type": "BoxCollider", "isTrigger": True, "size": [2.8, 40], "offset": [0, 10]},
                       {"type": "TowerBossBoxCollision"}],
        "children": [node("Wall", children=wall),
                     node("Landing", (9, 0, 0), components=[{"type": "BoxCollider", "size": [6, 60],
                                                              "offset": [0, 10]},
                                                             {"type": "BossBoxCollision"}])]})


def item_scripts():
    """Power-ups and traps carry their board scripts and looks; the rest of their prefab is left as it is."""
    def patch(name, component, sprite_name):
        path = os.path.join(PREFABS, name + ".json")
        with open(path) as f:
            d = json.load(f)
        comps = [c for c in d.get("components", []) if c["type"] != component["type"]]
        d["components"] = [component] + comps
        for child in d.get("children", []):
            if child["name"] == "Model":
                child["components"] = [look(sprite_name)]
        write(path, d)
    for b in ["Key", "Thunder", "Shield", "Health"]:
        patch("BuffItem_" + b, {"type": "BuffItemScript", "buffItemId": b, "numberValueScript": ".",
                                "modelPos": "./Model", "model": "./Model"}, "buff_" + b)
    for o in ["Trap", "SawBlade"]:
        patch("ObstacleObject_" + o, {"type": "ObstacleObjectScript", "obstacleObjectId": o,
                                      "numberValueScript": ".", "modelPos": "./Model", "model": "./Model"},
              "trap_" + o)


# --- shop icons ---------------------------------------------------------------------------------

def shifted(shapes, dx, dy):
    """Copies of shapes moved by (dx, dy)."""
    out = []
    for sh in shapes:
        sh = json.loads(json.dumps(sh))
        if "center" in sh:
            sh["center"] = [sh["center"][0] + dx, sh["center"][1] + dy]
        if "points" in sh:
            sh["points"] = [[p[0] + dx, p[1] + dy] for p in sh["points"]]
        out.append(sh)
    return out


def fixed(shapes, fill):
    """The rig's white, tinted shapes in one colour of their own."""
    out = []
    for sh in shapes:
        sh = json.loads(json.dumps(sh))
        if sh.get("tint", True) and sh.get("fill") == WHITE:
            sh["fill"] = fill
            sh["tint"] = False
        out.append(sh)
    return out


def shop_icons(heads, costume_head, costume_body, held):
    """Cell pictures of the shop: the hero's bust wearing the item, drawn
    from the same shapes the figure wears, so a cell shows what the hero
    gets. The skin icon is white and tinted with the skin's colour."""
    head = [circle((0, 0.02), 0.22, WHITE, w=0.045)] + eyes(0.07, 0.05, gap=0.1, r=0.045) + [
        line([(0.06, -0.08), (0.14, -0.07)], 0.03, INK)]
    torso = [rect((0, -0.24), (0.19, 0.56), WHITE, r=0.095)]
    arm = [rect((0, -0.22), (0.13, 0.46), WHITE, r=0.065)]
    bust = shifted(arm, -0.13, -0.02) + torso + shifted(arm, 0.13, -0.02)
    sprite("icon_skin", shifted(bust + shifted(head, 0, 0.2), 0, 0.12), box=[-0.42, -0.42, 0.42, 0.62])
    neutral = "#DCE3EF"
    for h in HEADS:
        sprite("icon_head_" + h, fixed(head, neutral) + heads.get(h, []), box=[-0.4, -0.3, 0.4, 0.66])
    back = json.loads(json.dumps(BACK))
    for c in COSTUMES:
        shapes = []
        if c == "Demon_Wing":
            shapes += shifted(back, 0, -0.1)
        shapes += fixed(bust, neutral) + costume_body.get(c, [])
        shapes += shifted(fixed(head, neutral) + costume_head.get(c, []), 0, 0.2)
        sprite("icon_costume_" + c, shifted(shapes, 0, 0.1), box=[-0.6, -0.48, 0.6, 0.82])
    # Weapons as the hero holds them (dual blades come as a pair), each in a
    # box of at least 0.6 units a side, so a glove stays a glove beside a spear.
    for w, shapes in held.items():
        if w == "Dual":
            shapes = shifted(shapes, -0.11, 0) + shifted(shapes, 0.11, 0)
        lo, hi = bounds(shapes)
        mid = [(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2]
        half = [max(hi[0] - lo[0], 0.6) / 2, max(hi[1] - lo[1], 0.6) / 2]
        sprite("icon_weapon_" + w, shapes, box=[round(mid[0] - half[0], 3), round(mid[1] - half[1], 3),
                                                round(mid[0] + half[0], 3), round(mid[1] + half[1], 3)])


def bounds(shapes):
    xs, ys = [], []
    for sh in shapes:
        c = sh.get("center", [0, 0])
        if sh["type"] in ("circle", "arc"):
            r = sh["radius"]
            xs += [c[0] - r, c[0] + r]
            ys += [c[1] - r, c[1] + r]
        elif sh["type"] == "ellipse":
            xs += [c[0] - sh["radii"][0], c[0] + sh["radii"][0]]
            ys += [c[1] - sh["radii"][1], c[1] + sh["radii"][1]]
        elif sh["type"] == "rect":
            xs += [c[0] - sh["size"][0] / 2, c[0] + sh["size"][0] / 2]
            ys += [c[1] - sh["size"][1] / 2, c[1] + sh["size"][1] / 2]
        else:
            xs += [p[0] for p in sh["points"]]
            ys += [p[1] for p in sh["points"]]
    return [min(xs), min(ys)], [max(xs), max(ys)]


def main():
    global HELD, COSTUME_HEAD, COSTUME_BODY
    rig_sprites()
    HELD = held_weapons()
    heads, COSTUME_HEAD, COSTUME_BODY = head_items()
    shop_icons(heads, COSTUME_HEAD, COSTUME_BODY, HELD)
    looks = enemy_looks()
    misc_sprites()
    materials(looks)
    hero_prefab()
    for e in ENEMIES:
        enemy_prefab(e, looks)
        enemy_clips(e)
    girl_prefabs()
    chest_prefabs()
    burst_prefabs()
    item_scripts()
    effect_prefabs()
    hero_clips()
    girl_clips()


if __name__ == "__main__":
    main()
