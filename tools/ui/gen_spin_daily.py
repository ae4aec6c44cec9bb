#!/usr/bin/env python3
"""Writes the lucky-spin panel, the daily-reward panel, their sprites, and the
prize pictures of the prize popup. Run from the project root after editing:

    python3 tools/ui/gen_spin_daily.py

The child positions the controllers address are part of their contract (see
LuckySpinController.h and the daily reward in GameplayController.h); the play
scene's contract test walks them.
"""
import json
import math
import os

INK = "#232838"
CREAM = "#FFF7E8"
AMBER = "#FFB000"
DIM = "#232838CC"

SKINS = ["Blue", "Grape", "Gray", "Green", "Melon", "Limon", "LightGreen", "Pink", "Purple"]
SKIN_COLOURS = {"Blue": "#3A7BD5", "Grape": "#7B4FB8", "Gray": "#8A93A6", "Green": "#3FA34D", "Melon": "#F08A5D",
                "Limon": "#D8D23A", "LightGreen": "#8EE07A", "Pink": "#F27AB8", "Purple": "#A24BD1"}
HEADS = ["Default", "Blue", "Pumpkin", "WitchHat", "Green", "Wuggy", "Missy", "Orage", "Purple"]
COSTUMES = ["Default", "Armor_1", "Armor_2", "Armor_3", "Armor_4", "Demon_Wing"]
WEAPONS = ["Melee", "Axe", "Dual", "GreatSword", "Hammer", "Katana", "Mace", "MiniGun", "Pistol", "Rapier",
           "Scythe", "Spear", "Sword", "Twinblade"]


def rect(pos=(0, 0), size=(0, 0), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), euler=None):
    r = {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "pivot": list(pivot),
         "position": list(pos), "size": list(size)}
    if euler is not None:
        r["euler"] = [0, 0, euler]
    return r


FULL = dict(pos=(0, 0), size=(0, 0), anchor=(0, 0), anchor_max=(1, 1))


def node(name, r, components=None, children=None, active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    n["rect"] = r
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def image(color="#FFFFFF", sprite=None, radius=None, raycast=None):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if radius:
        c["cornerRadius"] = radius
    if raycast is not None:
        c["raycastTarget"] = raycast
    return c


def text(t, size, color="#FFFFFF", outline=True):
    c = {"type": "Text", "text": t, "fontSize": size, "color": color}
    if outline:
        c["outline"] = 0.1
        c["outlineColor"] = INK
    return c


def button(controller, operation, arg=None):
    on = {"controller": controller, "operation": operation}
    if arg:
        on["arg"] = arg
    return {"type": "Button", "onClick": on}


def pulse(amount=0.12, duration=0.8):
    """A designer tween: the scale swells by amount and back, once per duration."""
    return {"type": "TweenScaleToNoneReset", "valueFrom": [1, 1, 1], "valueTo": [round(1 + amount, 4), round(1 + amount, 4), 1],
            "tweenTime": round(duration / 2, 4), "loopType": "pingPong", "easeType": "easeInOutSine",
            "ignoreTimescale": True}


def picture(name, sprite, color="#FFFFFF"):
    return node(name, rect(**FULL), [image(color, sprite, raycast=False)], active=False)


def prize_pictures(name="Pictures", r=None):
    """Coin, Diamond, Head, Skin, Costume, Weapon; the looks' children are
    named by their item (weapons "Weapon_" + item)."""
    def group(gname, items):
        return node(gname, rect(**FULL), children=[node("Items", rect(**FULL), children=items)], active=False)
    return node(name, r or rect(**FULL), children=[
        picture("Coin", "coin"),
        picture("Diamond", "gem"),
        group("Head", [picture(h, "figure_head" if h == "Default" else "head_" + h) for h in HEADS]),
        group("Skin", [picture(s, "figure_hero", SKIN_COLOURS[s]) for s in SKINS]),
        # The shop's bust wearing the costume: a bare body plate reads as a grey box.
        group("Costume", [picture(c, "icon_costume_" + c) for c in COSTUMES]),
        group("Weapon", [picture("Weapon_" + w, "weapon_" + w) for w in WEAPONS]),
    ])


def counters(wrapped=False):
    """Header/Counters with a coin and a gem counter over the menu's own;
    each counter's child 0 is its text (the UI controller writes the balance
    there) and child 1 the icon the pieces land on."""
    def counter(name, sprite, anchor, x, color):
        return node(name, rect((x, 0), (300, 100), (anchor, 0.5)), [image("#232838", radius=50)], [
            node("Value", rect((30, 2), (-120, 0), (0, 0), (1, 1)), [text("0", 52, color)]),
            node("Icon", rect((50, 0), (84, 84), (0, 0.5)), [image("#FFFFFF", sprite, raycast=False)]),
        ])
    row = node("Counters", rect((0, -40), (0, 100), (0, 1), (1, 1), pivot=(0.5, 1)), children=[
        counter("CoinCounter", "coin", 0, 190, "#FFD84D"),
        counter("GemCounter", "gem", 1, -190, "#A6EBFF"),
    ])
    # The wheel's counters sit one level deeper (its panel's contract).
    if wrapped:
        row = node("Bar", rect(**FULL), children=[row])
    return node("Header", rect(**FULL), children=[row])


def card(title, size, close_controller, close_operation, close_arg=None):
    return [
        node("Card", rect(**FULL), [image(CREAM, radius=36)]),
        node("Title", rect((0, -40), (size[0] - 200, 110), (0.5, 1), pivot=(0.5, 1)), [text(title, 80, INK, False)]),
        node("Close", rect((-20, -20), (110, 110), (1, 1), pivot=(1, 1)),
             [image("#E8453A", "close"), button(close_controller, close_operation, close_arg)]),
    ]


def big_button(name, label, color, controller, operation, pos, size=(440, 150), icon=None, active=True):
    kids = [node("Label", rect((0, 0), (0, 0), (0, 0), (1, 1)), [text(label, 56)])]
    if icon:
        kids[0]["rect"]["position"] = [40, 0]
        kids.append(node("Icon", rect((60, 0), (80, 80), (0, 0.5)), [image("#FFFFFF", icon, raycast=False)]))
    return node(name, rect(pos, size), [image(color, "button"), button(controller, operation)], kids, active)


# ---------------------------------------------------------------- lucky spin

SECTOR_COLOURS = ["#CC79A7", "#FFB000", "#1B8FB8", "#FFD84D", "#009E73", "#FFB000", "#5AD2F4", "#E07000"]


def wheel_sprite():
    shapes = [{"type": "circle", "radius": 0.5, "fill": "#C98A00", "outline": {"width": 0.03, "color": INK}}]
    for k in range(8):
        centre = 90 - 45 * k  # slot k sits k * 45 degrees clockwise from the top
        shapes.append({"type": "arc", "radius": 0.44, "inner": 0, "start": centre - 22.5, "sweep": 45,
                       "fill": SECTOR_COLOURS[k], "tint": False})
    for k in range(8):
        a = math.radians(90 - 45 * k - 22.5)
        shapes.append({"type": "line", "points": [[0, 0], [round(0.44 * math.cos(a), 4), round(0.44 * math.sin(a), 4)]],
                       "width": 0.012, "fill": CREAM, "tint": False})
    for k in range(16):
        a = math.radians(90 - 22.5 * k)
        shapes.append({"type": "circle", "center": [round(0.472 * math.cos(a), 4), round(0.472 * math.sin(a), 4)],
                       "radius": 0.014, "fill": "#FFF3B0", "tint": False})
    return {"box": [-0.5, -0.5, 0.5, 0.5], "shapes": shapes}


def pointer_sprite():
    return {"box": [-0.5, -0.5, 0.5, 0.5], "shapes": [
        {"type": "polygon", "points": [[-0.42, 0.5], [0.42, 0.5], [0, -0.5]], "fill": "#E8453A",
         "outline": {"width": 0.06, "color": INK}},
        {"type": "circle", "center": [0, 0.22], "radius": 0.13, "fill": "#FFF7E8", "tint": False}]}


def hub_sprite():
    return {"box": [-0.5, -0.5, 0.5, 0.5], "shapes": [
        {"type": "circle", "radius": 0.5, "fill": "#FFD84D", "outline": {"width": 0.08, "color": INK}},
        {"type": "circle", "radius": 0.26, "fill": AMBER, "tint": False}]}


def check_sprite():
    return {"box": [-0.5, -0.5, 0.5, 0.5], "shapes": [
        {"type": "circle", "radius": 0.5, "fill": "#009E73", "outline": {"width": 0.06, "color": INK}},
        {"type": "line", "points": [[-0.24, 0.0], [-0.06, -0.2], [0.26, 0.2]], "width": 0.11, "fill": "#FFFFFF",
         "tint": False}]}


def slot(k):
    a = math.radians(90 - 45 * k)
    r = 262
    return node("Slot_%d" % k, rect((round(r * math.cos(a), 1), round(r * math.sin(a), 1)), (170, 230), euler=-45 * k),
                children=[
                    node("Amount", rect((0, -64), (200, 70)), [text("", 46)]),
                    prize_pictures(r=rect((0, 36), (118, 118))),
                ])


def lucky_spin_panel():
    box = node("Box", rect((0, -40), (1000, 1640)), children=card("LUCKY SPIN", (1000, 1640),
                                                                    "LuckySpinController", "closeLuckySpin"))
    wheel = node("Wheel", rect(**FULL), children=[
        node("Face", rect(**FULL), [image("#FFFFFF", "lucky_wheel", raycast=False)]),
        node("Slots", rect(**FULL), children=[slot(k) for k in range(8)]),
    ])
    holder = node("WheelHolder", rect((0, 110), (820, 820)), children=[
        node("Mount", rect(**FULL), children=[
            wheel,
            node("Hub", rect((0, 0), (130, 130)), [image("#FFFFFF", "wheel_hub", raycast=False)]),
        ]),
        node("StartPoint", rect((0, 0), (10, 10))),
        node("Pointer", rect((0, 400), (110, 130)), [image("#FFFFFF", "wheel_pointer", raycast=False)]),
    ])
    buttons = node("Buttons", rect((0, -520), (900, 160)), children=[
        big_button("FreeSpinButton", "FREE SPIN", AMBER, "LuckySpinController", "spinFree", (-230, 0)),
        big_button("VideoSpinButton", "SPIN +1", "#009E73", "LuckySpinController", "spinAds", (230, 0),
                   icon="ad_video"),
    ])
    area = node("WheelArea", rect((0, -40), (1000, 1300)), children=[
        node("Glow", rect((0, 110), (900, 900)), [image("#FFD84D55", radius=450, raycast=False)]),
        holder,
        buttons,
    ])
    return node("LuckySpinPanel", rect(**FULL), [image(DIM)], [box, counters(wrapped=True), area], active=False)


# -------------------------------------------------------------- daily reward

PLAIN = [10, 1, 20, 2, 50, 3, 4, 100]


def day_slot(d):
    """Day d (1..7): 0 back and label, 1 claimable mark, 2 claimed shade,
    3 reward picture(s), 4 amount(s), 5 check mark."""
    last = d == 7
    w, h = (880, 250) if last else (270, 330)
    col, row = (d - 1) % 3, (d - 1) // 3
    pos = (0, -470) if last else (-290 + 290 * col, 330 - 360 * row)
    back = node("Back", rect(**FULL), [image("#E9E2D3", radius=30)], [
        node("Day", rect((0, -12), (0, 60), (0, 1), (1, 1), pivot=(0.5, 1)), [text("DAY %d" % d, 44, INK, False)])])
    mark = node("Claimable", rect((0, 0), (16, 16), (0, 0), (1, 1)), [image("#FFB00088", radius=36)], active=False)
    shade = node("Claimed", rect(**FULL), [image("#23283888", radius=30, raycast=False)], active=False)
    # On the card's top right corner, clear of its day label and its amount.
    check = node("Check", rect((-18, -18), (76, 76), (1, 1), pivot=(0.5, 0.5)), [image("#FFFFFF", "check", raycast=False)],
                 active=False)
    if last:
        pics = node("Pictures", rect((-60, -20), (520, 150)), children=[
            node("Coin", rect((-190, 0), (120, 120)), [image("#FFFFFF", "coin", raycast=False), pulse()]),
            node("Gem", rect((-40, 0), (120, 120)), [image("#FFFFFF", "gem", raycast=False), pulse()]),
            node("Costume", rect((140, 0), (180, 180)), [image("#FFFFFF", "icon_costume_Armor_1", raycast=False),
                                                         pulse()]),
        ])
        amounts = node("Amounts", rect((300, -20), (220, 150)), children=[
            node("Coins", rect((0, 36), (220, 70)), [text("x%d" % PLAIN[7], 48), pulse()]),
            node("Gems", rect((0, -36), (220, 70)), [text("x%d" % PLAIN[6], 48), pulse()]),
        ])
    else:
        sprite = "coin" if d % 2 == 1 else "gem"
        pics = node("Picture", rect((0, 0), (130, 130)), [image("#FFFFFF", sprite, raycast=False), pulse()])
        amounts = node("Amount", rect((0, -110), (240, 70)), [text("x%d" % PLAIN[d - 1], 50), pulse()])
    return node("Day_%d" % d, rect(pos, (w, h)), children=[back, mark, shade, pics, amounts, check])


def daily_reward_panel():
    box = node("Box", rect((0, -60), (1000, 1560)), children=[
        node("Card", rect(**FULL), [image(CREAM, radius=36)], [
            node("Title", rect((0, -40), (800, 110), (0.5, 1), pivot=(0.5, 1)), [text("DAILY REWARD", 80, INK, False)]),
            node("Close", rect((-20, -20), (110, 110), (1, 1), pivot=(1, 1)),
                 [image("#E8453A", "close"), button("UIController", "closePanel", "../../..")]),
        ]),
        node("Days", rect((0, 60), (940, 1200)), children=[day_slot(d) for d in range(1, 8)]),
        node("Buttons", rect((0, -640), (940, 160)), children=[
            big_button("Claim", "CLAIM", AMBER, "GameplayController", "claimDailyReward", (-230, 0)),
            big_button("ClaimX2", "CLAIM x2", "#009E73", "GameplayController", "claimX2DailyReward", (230, 0),
                       icon="ad_video"),
            node("Taken", rect((0, 0), (900, 120)), [text("Come back tomorrow!", 56, INK, False)], active=False),
        ]),
    ])
    return node("DailyRewardPanel", rect(**FULL), [image(DIM)], [box, counters()], active=False)


# ------------------------------------------------------------------ popup

def patch_reward_popup(path):
    with open(path) as f:
        panel = json.load(f)
    box = panel["children"][0]
    prize = box["children"][2]
    pictures = prize["children"][1]
    fresh = prize_pictures()
    # Keep the popup's own placement of the picture list; take the items.
    fresh["rect"] = pictures.get("rect", fresh["rect"])
    prize["children"][1] = fresh
    return panel


def write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    write("content/sprites/lucky_wheel.json", wheel_sprite())
    write("content/sprites/wheel_pointer.json", pointer_sprite())
    write("content/sprites/wheel_hub.json", hub_sprite())
    write("content/sprites/check.json", check_sprite())
    write("content/prefabs/meta/LuckySpinPanel.json", lucky_spin_panel())
    write("content/prefabs/session/DailyRewardPanel.json", daily_reward_panel())
    popup = "content/prefabs/session/RewardPopupPanel.json"
    write(popup, patch_reward_popup(popup))


if __name__ == "__main__":
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    main()
