#!/usr/bin/env python3
"""Writes the shop screen prefab (content/prefabs/meta/ShopPanel.json): the
header, the preview hero, the four tab buttons, each tab's pages of six cells
and the page arrows. Run from the project root:

    python3 tools/shop/gen_shop.py

The file it writes is committed; edit this script, not its output. The child
positions the shop addresses (tab > viewport > content > pages > cells, and
each cell's icon, locked group, owned and equipped marks) are listed in
game/meta/ShopController.h.
"""
import json
import os

ROOT = os.getcwd()
OUT = os.path.join(ROOT, "content", "prefabs", "meta", "ShopPanel.json")

INK = "#232838"
CREAM = "#FFF7E8"
HEADER = "#E9E2D3"
AMBER = "#FFB000"
GEM = "#1B8FB8"
GREEN = "#009E73"

# Tab name, item count, first item index, cell operation suffix, label.
TABS = [("Skin", 9, 0, "SKINS"), ("Head", 9, 0, "HEADS"), ("Costume", 6, 0, "COSTUMES"), ("Weapon", 15, 1, "WEAPONS")]
CELL = (280, 330)
GAP = 16
COLS, ROWS = 3, 2
PAGE_W = 900


def rect(pos=(0, 0), size=(0, 0), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "pivot": list(pivot),
            "position": list(pos), "size": list(size)}


def stretch(margin=0):
    return rect((0, 0), (-2 * margin, -2 * margin), (0, 0), (1, 1))


def node(name, r, components=None, children=None, active=None):
    n = {"name": name, "rect": r}
    if active is not None:
        n["active"] = active
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def image(color="#FFFFFF", sprite=None, radius=None, raycast=None):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if radius is not None:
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


def button(*ops):
    return {"type": "Button", "onClick": [{"controller": "UIController", "operation": "buttonMusic"}] + list(ops)}


def call(op, arg=None, controller="ShopController"):
    a = {"controller": controller, "operation": op}
    if arg:
        a["arg"] = arg
    return a


def price_button(name, color, op, label_sprite, with_text):
    kids = []
    if with_text:
        kids.append(node("Price", rect((28, 0), (170, 70)), [text("0", 44)]))
    kids.append(node("Icon", rect((-70 if with_text else 0, 0), (62, 62)), [image(sprite=label_sprite, raycast=False)]))
    return node(name, rect((0, 26), (240, 84), (0.5, 0), pivot=(0.5, 0)),
                [image(color, "button"), button(call(op, "../.."))], kids, active=False)


def badge(name, color, label):
    return node(name, rect((0, 26), (240, 84), (0.5, 0), pivot=(0.5, 0)), [image(color, radius=42, raycast=False)],
                [node("Label", stretch(), [text(label, 34)])], active=False)


def cell(tab, i):
    locked = node("Locked", stretch(), children=[
        price_button("CoinPrice", AMBER, "buy%sByCoin" % tab, "coin", True),
        price_button("VideoButton", GREEN, "buy%sByReward" % tab, "ad_video", False),
        price_button("GemPrice", GEM, "buy%sByDiamond" % tab, "gem", True),
        badge("SpinBadge", "#CC79A7", "LUCKY SPIN"),
        badge("NotInShopBadge", "#8A93A6", "LOCKED"),
        badge("DailyBadge", "#E07000", "DAILY GIFT"),
    ], active=False)
    owned = node("Owned", rect((0, 26), (240, 84), (0.5, 0), pivot=(0.5, 0)),
                 [image("#0072B2", "button"), button(call("choose" + tab, ".."))],
                 [node("Label", stretch(), [text("USE", 44)])], active=False)
    # A ring, not a wash, so the worn item's colour reads true.
    ring = [node("Ring_%d" % k, r, [image(AMBER, radius=4, raycast=False)]) for k, r in enumerate([
        rect((0, 0), (0, 10), (0, 1), (1, 1), pivot=(0.5, 1)), rect((0, 0), (0, 10), (0, 0), (1, 0), pivot=(0.5, 0)),
        rect((0, 0), (10, 0), (0, 0), (0, 1), pivot=(0, 0.5)), rect((0, 0), (10, 0), (1, 0), (1, 1), pivot=(1, 0.5))])]
    equipped = node("Equipped", stretch(), children=[
        node("Frame", stretch(), children=ring),
        node("Label", rect((0, 26), (240, 84), (0.5, 0), pivot=(0.5, 0)), [image(AMBER, radius=42, raycast=False)],
             [node("Text", stretch(), [text("EQUIPPED", 36)])]),
    ], active=False)
    icon_size = (190, 190)
    return node("ShopCell_" + tab, rect((0, 0), CELL), [image("#FFFFFF", radius=30)], [
        node("Icon", rect((0, 50), icon_size), [image(raycast=False)]),
        locked, owned, equipped])


def cell_at(tab, i):
    x = (i % COLS - 1) * (CELL[0] + GAP)
    y = (0.5 - i // COLS) * (CELL[1] + GAP)
    return {"name": "Cell_%d" % i, "prefab": "prefabs/meta/ShopCell_" + tab, "rect": rect((x, y), CELL)}


def tab_pages(tab, count, first):
    pages = []
    n_pages = (count - first + 5) // 6
    for p in range(n_pages):
        pages.append(node("Page_%d" % p, rect((p * PAGE_W, 0), (PAGE_W, 2 * CELL[1] + 20), (0.5, 0.5)),
                          children=[cell_at(tab, i) for i in range(6)]))
    viewport = node("Viewport", rect((0, 20), (PAGE_W, 2 * CELL[1] + 40), (0.5, 0.5)),
                    [{"type": "RectMask"}, {"type": "ShopPager", "dots": "../Dots"}],
                    [node("Content", stretch(), children=pages)])
    dots = node("Dots", rect((0, 40), (60 * n_pages, 40), (0.5, 0), pivot=(0.5, 0)), children=[
        node("Dot_%d" % p, rect((60 * p + 30 - 30 * n_pages, 0), (30, 30)), [image(INK, radius=15, raycast=False)],
             [node("On", stretch(), [image(AMBER, radius=15, raycast=False)])]) for p in range(n_pages)])
    arrows = [
        node("Prev", rect((42, 20), (70, 150), (0, 0.5)), [image("#FFFFFFCC", radius=24),
                                                           button(call("pagePrev", "../Viewport"))],
             [node("Label", stretch(), [text("<", 72, INK, outline=False)])]),
        node("Next", rect((-42, 20), (70, 150), (1, 0.5)), [image("#FFFFFFCC", radius=24),
                                                            button(call("pageNext", "../Viewport"))],
             [node("Label", stretch(), [text(">", 72, INK, outline=False)])]),
    ]
    return node(tab + "Shop", stretch(), children=[viewport, dots] + arrows, active=tab == "Skin")


def tab_button(i, tab, label):
    x = (i - 1.5) * 255
    icon = {"Skin": "icon_skin", "Head": "icon_head_WitchHat", "Costume": "icon_costume_Armor_2",
            "Weapon": "weapon_Sword"}[tab]
    return node(tab + "Tab", rect((x, 0), (240, 140)), [image(HEADER, radius=28), button(call("show%sTab" % tab))], [
        node("Selected", stretch(), [image(AMBER, radius=28, raycast=False)], active=tab == "Skin"),
        node("Icon", rect((0, 18), (84, 84)), [image("#3A7BD5" if tab == "Skin" else "#FFFFFF", icon, raycast=False)]),
        node("Label", rect((0, 12), (230, 40), (0.5, 0), pivot=(0.5, 0)), [text(label, 30)]),
    ])


def main():
    # The preview hero dresses itself from the save whenever it is shown.
    figure = {"name": "PlayerUICharacter", "prefab": "prefabs/characters/PlayerUICharacter",
              "components": [{"type": "PlayerUICharacter", "eventEnable": [
                  {"controller": "PlayerUICharacter", "operation": "resetSkinCharacter", "arg": "."}]}]}
    # The preview fills what the header and the tab bar leave, so a tall
    # screen gives the hero more sky instead of a gap above the cells.
    preview = node("Preview", rect((0, -170), (1080, -1410), (0.5, 0), (0.5, 1), pivot=(0.5, 1)), children=[
        node("Pedestal", rect((0, 30), (380, 70), (0.5, 0)), [image("#FFFFFF66", radius=45, raycast=False)]),
        node("Hero", rect((0, 30), (380, 440), (0.5, 0), pivot=(0.5, 0)),
             [{"type": "FigureView", "unitsHigh": 2.3, "footPoint": [0.5, 0.06]}], [figure]),
        node("SpinButton", rect((-120, 100), (190, 150), (1, 0)), [image("#CC79A7", "button"), button(call("openSpin"))],
             [node("Icon", rect((0, 20), (70, 70)), [image(sprite="spinner", raycast=False)]),
              node("Label", rect((0, 10), (180, 40), (0.5, 0), pivot=(0.5, 0)), [text("SPIN", 30)])]),
        node("DailyButton", rect((120, 100), (190, 150), (0, 0)), [image("#E07000", "button"),
                                                                   button(call("openDailyPanel"))],
             [node("Icon", rect((0, 20), (70, 70)), [image(sprite="reward_badge", raycast=False)]),
              node("Label", rect((0, 10), (180, 40), (0.5, 0), pivot=(0.5, 0)), [text("DAILY", 30)])]),
    ])
    header = node("Header", rect((0, 0), (0, 170), (0, 1), (1, 1), pivot=(0.5, 1)), [image("#2E3A59")], [
        node("Title", rect((0, -10), (500, 150)), [text("SHOP", 80, "#FFD84D")]),
        node("Close", rect((-60, -150), (100, 100), (1, 0)), [image("#E8453A", "close"), button(call("closeShop"))]),
    ])
    tabbar = node("TabBar", rect((0, 1100), (1060, 140), (0.5, 0), pivot=(0.5, 0)),
                  children=[tab_button(i, t[0], t[3]) for i, t in enumerate(TABS)])
    # The card stands clear of the bottom banner strip.
    tabs = node("Tabs", rect((0, 190), (1060, 890), (0.5, 0), pivot=(0.5, 0)), [image(CREAM, radius=36)],
                [tab_pages(t, n, first) for t, n, first, _ in TABS])
    panel = node("ShopPanel", stretch(), [image("#8FD3F4")], [header, preview, tabbar, tabs], active=False)
    write(OUT, panel)
    # One cell per tab: the same look, the tab's own buy and equip operations.
    for t, _, _, _ in TABS:
        write(os.path.join(os.path.dirname(OUT), "ShopCell_%s.json" % t), cell(t, 0))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
