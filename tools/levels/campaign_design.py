"""The campaign and the challenge list, in the notation of levelgen.py.

Each level: target, look, cast (enemy characters used in turn), towers
(ground floor first) and the moves that win it (floor addresses as the board
numbers them at each drop). Comments give the intended arithmetic.
"""


def L(target, towers, moves, look="Classic", cast=None, popup=False, challenge=None):
    design = {"target": target, "towers": towers, "moves": moves, "look": look,
              "cast": cast or ["Huggy"], "popup": popup}
    if challenge:
        design["challenge"] = challenge
    return design


CAMPAIGN = [
    # 1: the drag itself; the lower enemy first (5 > 3 -> 8 > 7).
    L("kill", [["H5"], ["E3", "E7"]], [(1, 0), (1, 1)], cast=["Huggy"]),
    # 2: a second tower to conquer; the board slides on. 5 -> 7 -> 11 -> 20.
    L("kill", [["H5"], ["E2", "E4"], ["E9"]], [(1, 0), (1, 1), (2, 0)], cast=["Bunny", "Huggy"]),
    # 3: a weapon left behind at home; 8 cannot beat 12, 18 can.
    L("kill", [["W+10:Sword", "H5"], ["E3", "E12"]], [(1, 0), (0, 0), (1, 0)],
      cast=["Green", "Huggy"]),
    # 4: a power-up before the fight: 4 + 4 = 8 > 6, then 14 > 12.
    L("kill", [["H4"], ["E6", "+4", "E12"]], [(1, 1), (1, 0), (1, 1)], cast=["Bunny", "Purple"]),
    # 5: the captive girl; a tie loses (6 against 6), so the 4 first: 6 -> 10 -> 16 -> beats her
    # guard of 15.
    L("girl", [["H6"], ["E4", "E6"], ["E15 G"]], [(1, 0), (1, 1), (2, 0)], look="Castle",
      cast=["Yellow", "Green", "Killy_Willy"]),
    # 6: a multiplier: 3 x 2 = 6 > 5 -> 11 > 10.
    L("kill", [["H3", "AV"], ["x2", "E5"], ["E10"]], [(1, 0), (1, 1), (2, 0)],
      cast=["Huggy", "Bunny"]),
    # 7: a trap costs power: the 6 first (13), then the trap of 8 (5) and its keeper (8), then 8 > 7.
    # The trap first takes all 7.
    L("kill", [["H7"], ["T8 E3", "E6"], ["E7"]], [(1, 1), (1, 0), (2, 0)],
      cast=["Ghost_Base", "Green", "Bunny"]),
    # 8: the treasure behind a trap of 16: everything first (5 -> 9 -> 15 -> 27 -> 11).
    L("treasure", [["H5"], ["E4", "+6"], ["E12", "T16 $"]], [(1, 0), (1, 1), (2, 0), (2, 1)],
      look="Castle", cast=["Obbies", "Yellow"]),
    # 9: reward: bonus chests.
    L("bonus", [["H10"], ["C"], ["C"]], [(1, 0), (2, 0)]),
    # 10: the first giant boss, after a power-up: 5 -> 9 -> 15 -> 29 > 28.
    L("boss", [["H5"], ["E4", "+6", "E14"], ["B28:A_Boss@1.6"]], [(1, 0), (1, 1), (1, 1)],
      cast=["Huggy", "Mommy"]),
    # 11: a hidden floor rises under the hero with +8: 20 + 8 = 28 > 25.
    L("kill", [["H6", "~+8"], ["E5", "E9", "E25"]], [(1, 0), (1, 1), (0, 0), (1, 0)],
      look="Castle", cast=["Bendee", "Yellow", "Killy_Willy"]),
    # 12: the girl behind a trap: 4 -> 7 -> 14 -> 24 -> 16.
    L("girl", [["H4"], ["E3", "x2"], ["E10", "T8 G"]], [(1, 0), (1, 1), (2, 0), (2, 1)],
      cast=["Bunny", "Stick_Sword"], popup=True),
    # 13: two enemies on one floor: step off and land on it again.
    L("kill", [["H5"], ["E3 E6", "E12"]], [(1, 0), (0, 0), (1, 0), (1, 1)],
      cast=["Green", "Purple", "Huggy"]),
    # 14: keep the multiplier for last: 5 -> 9 -> 17 -> 34 > 30.
    L("treasure", [["H5", "AB"], ["E4", "x2", "E8"], ["E30 $"]],
      [(1, 0), (1, 2), (1, 0), (2, 0)], look="Castle", cast=["Yellow", "Boxy_AI", "Mommy"]),
    # 15: a boss at the end of three towers: 6 -> 11 -> 20 -> 32 -> 52 > 50.
    L("boss", [["H6"], ["E5", "E9"], ["+12", "E20"], ["B50:Mommy@1.8"]],
      [(1, 0), (1, 1), (2, 0), (2, 1)], look="Castle", cast=["Bunny", "Green", "Stick_Axe"]),
    # 16: a weapon for a video; the level is won without it too.
    L("kill", [["H7"], ["E5", "R+10:Katana"], ["E10", "E20"], ["E40"]],
      [(1, 0), (1, 1), (2, 0), (2, 1), (3, 0)], cast=["Huggy", "Stick_Mace", "Bendee", "A_Boss"]),
    # 17: reward: dancing girls.
    L("dance", [["H10"], ["D"], ["D", "D"]], [(1, 0), (2, 0), (2, 1)], look="Castle"),
    # 18: order puzzle: +2 first (5 > 4), then the small one before the x2.
    L("kill", [["H3"], ["E4", "+2"], ["E12", "E2", "x2"]],
      [(1, 1), (1, 0), (2, 1), (2, 2), (2, 0)], cast=["Purple", "Stick_Sword", "Green"]),
    # 19: breather; the trapped power-up is not needed.
    L("kill", [["H10"], ["E6", "E12"], ["T8 +20", "E25"], ["E40", "E70"]],
      [(1, 0), (1, 1), (2, 1), (3, 0), (3, 1)], look="Castle",
      cast=["Yellow", "Bunny", "Stick_Hammer", "Killy_Willy", "Mommy"]),
    # 20: x3 only after the first enemy: 9 x 3 = 27 > 20 -> 47 > 45.
    L("girl", [["H5"], ["E4", "x3", "E20"], ["E45 G"]], [(1, 0), (1, 1), (1, 1), (2, 0)],
      cast=["Green", "Stick_Rapier", "Bendee"], popup=True),
    # 21: five towers, the +5 is needed for the last (17 + 5 = 22 > 20).
    L("kill", [["H3", "AV"], ["E2"], ["E4"], ["E8", "+5"], ["E20"]],
      [(1, 0), (2, 0), (3, 0), (3, 1), (4, 0)], look="Castle",
      cast=["Bunny", "Huggy", "Obbies", "Stick_Dual"]),
    # 22: the saw beside the treasure is taken on a second landing.
    L("treasure", [["H6"], ["+4", "E9"], ["E15 Z10 $"]], [(1, 0), (1, 1), (2, 0), (0, 0), (2, 0)],
      cast=["Purple", "Stick_Scythe"]),
    # 23: hard: x2 after both small enemies (26 > 12, 38 > 35).
    L("kill", [["H4"], ["E3", "x2", "E6"], ["E12", "E35"]],
      [(1, 0), (1, 2), (1, 0), (2, 0), (2, 1)], cast=["Green", "Yellow", "Stick_Axe", "A_Boss"]),
    # 24: boss; the multiplier must come last (46 > 45).
    L("boss", [["H8"], ["E5", "E10", "x2"], ["B45:Killy_Willy@2"]], [(1, 0), (1, 1), (1, 1)],
      look="Castle", cast=["Huggy", "Stick_Sword"]),
    # 25: breather: a weapon rises under the hero (19 + 10 = 29 > 25).
    L("kill", [["H6", "~W+10:Axe"], ["E5", "E8"], ["E25"]], [(1, 0), (1, 1), (0, 0), (2, 0)],
      cast=["Bunny", "Obbies", "Stick_GreatSword"]),
    # 26: traps on both sides of the girl: 16 -> 11 -> 15 -> 27 -> 18 > 15.
    L("girl", [["H10"], ["T5 E4", "+6"], ["E12", "Z9 E15 G"]], [(1, 1), (1, 0), (2, 0), (2, 1)],
      look="Castle", cast=["Ghost_Base", "Stick_Mace"]),
    # 27: reward: bonus chests on three towers.
    L("bonus", [["H10"], ["C"], ["C", "C"], ["C"]], [(1, 0), (2, 0), (2, 1), (3, 0)],
      look="Castle"),
    # 28: hard: four towers, pairs on a floor.
    L("kill", [["H5"], ["E4", "x2 E10"], ["E6 E20"], ["E15", "E60"]],
      [(1, 0), (1, 1), (2, 0), (3, 0), (3, 1)],
      cast=["Green", "Bendee", "Bunny", "Stick_Dual", "Yellow", "Killy_Willy"]),
    # 29: a tie loses: x2 after the 6 (26 > 20), not before (20).
    L("treasure", [["H7"], ["E6", "x2"], ["E20 $"]], [(1, 0), (1, 1), (2, 0)], look="Castle",
      cast=["Purple", "Stick_Hammer"], popup=True),
    # 30: breather: a long row of fights.
    L("kill", [["H12", "AB"], ["E10"], ["E5", "E18"], ["E30", "E40"], ["E100"]],
      [(1, 0), (2, 0), (2, 1), (3, 0), (3, 1), (4, 0)],
      cast=["Huggy", "Bunny", "Obbies", "Stick_Rapier", "Mommy", "A_Boss"]),
    # 31: boss: x3 after both enemies of the third tower (39 x 3 = 117 > 100).
    L("boss", [["H5"], ["E3", "+7"], ["E10", "E14", "x3"], ["B100:Bendee@2.2"]],
      [(1, 0), (1, 1), (2, 0), (2, 1), (2, 1)], cast=["Green", "Yellow", "Stick_Sword"]),
    # 32: hard: keep the saw and x3 until the 9 is beaten (16 x 3 = 48, 42 > 40).
    L("kill", [["H6"], ["E5", "Z4 x3"], ["E9", "T6 E40"]],
      [(1, 0), (2, 0), (1, 1), (0, 0), (1, 2), (2, 0)], look="Castle",
      cast=["Bunny", "Stick_Axe", "Killy_Willy"]),
    # 33: reward: dancing girls.
    L("dance", [["H10"], ["D", "D"], ["D"]], [(1, 0), (1, 1), (2, 0)]),
    # 34: the rising floor's +6 makes 44 > 40.
    L("girl", [["H9", "~+6"], ["E7", "E14"], ["E8 E40 G"]], [(1, 0), (1, 1), (0, 0), (2, 0)],
      cast=["Purple", "Green", "Huggy", "Stick_GreatSword"]),
    # 35: breather: six towers in a row.
    L("kill", [["H4"], ["E3"], ["E6"], ["E12"], ["E20"], ["E40"]],
      [(1, 0), (2, 0), (3, 0), (4, 0), (5, 0)], look="Castle",
      cast=["Bunny", "Huggy", "Green", "Stick_Mace", "Mommy"], popup=True),
    # 36: the x2 pays for the saw of 40 (66 - 40 = 26).
    L("treasure", [["H10", "AV"], ["E9 T5", "E14"], ["x2", "Z40 $"]],
      [(1, 0), (1, 1), (2, 0), (2, 1)], cast=["Obbies", "Stick_Scythe"]),
    # 37: hard boss: +10 from afar first, x2 before the last guard (70 > 65).
    L("boss", [["H5"], ["E4", "x2", "T6 E12"], ["E20", "+10"], ["B65:Boxy_AI@2.2"]],
      [(2, 1), (1, 0), (1, 2), (1, 0), (2, 0)], look="Castle",
      cast=["Green", "Stick_Dual", "Killy_Willy"]),
    # 38: breather with a hammer.
    L("kill", [["H15"], ["E10", "E20"], ["W+15:Hammer", "E50"]],
      [(1, 0), (1, 1), (2, 0), (2, 1)], cast=["Huggy", "Bendee", "Mommy"]),
    # 39: x2 after the 4, so the saw still leaves 28 > 25.
    L("girl", [["H6"], ["E5 E3"], ["E4", "x2"], ["Z8 E25 G"]],
      [(1, 0), (2, 0), (2, 1), (3, 0)], look="Castle",
      cast=["Yellow", "Bunny", "Purple", "Stick_Sword"], popup=True),
    # 40: hard: five towers, two multipliers.
    L("kill", [["H3", "AB"], ["E2", "+3"], ["E9 E7", "x2"], ["T6 E20", "x3"], ["E45", "E150"]],
      [(1, 0), (1, 1), (2, 1), (2, 0), (3, 0), (3, 1), (4, 0), (4, 1)], look="Castle",
      cast=["Green", "Obbies", "Bunny", "Stick_Hammer", "Killy_Willy", "A_Boss"]),
    # 41: reward: bonus chests.
    L("bonus", [["H10"], ["C", "C"], ["C"]], [(1, 0), (1, 1), (2, 0)]),
    # 42: hard: x3 at 3 and x2 at 14 make 46 > 44; x3 at 2 makes only 42.
    L("kill", [["H2"], ["E1", "x3"], ["E5", "x2"], ["E18", "E44"]],
      [(1, 0), (1, 1), (2, 0), (2, 1), (3, 0), (3, 1)],
      cast=["Bunny", "Yellow", "Stick_Rapier", "Mommy"], popup=True),
    # 43: the saw before x3, but only after the 15 (35 - 10 = 25, x3 = 75 > 70).
    L("treasure", [["H20"], ["E15", "Z10 x3"], ["E70 $"]], [(1, 0), (1, 1), (0, 0), (1, 1), (2, 0)],
      look="Castle", cast=["Stick_Axe", "Boxy_AI"]),
    # 44: boss: the rising x2 before the last guard (33 x 2 = 66, 96 > 90).
    L("boss", [["H10", "~x2"], ["E8", "E15", "E30"], ["B90:Huggy@2.4"]],
      [(1, 0), (1, 1), (0, 0), (1, 0)], cast=["Purple", "Green", "Stick_GreatSword"]),
    # 45: four towers; the x2 above the girl's floor pays for the saw.
    L("girl", [["H8", "AV"], ["E7", "+5"], ["E12 E10"], ["Z20 E40 G", "x2"]],
      [(1, 0), (1, 1), (2, 0), (3, 1), (3, 0)],
      cast=["Bunny", "Huggy", "Obbies", "Killy_Willy"]),
    # 46: hard: the second x2 only after the 13 and the 9 (72 > 70).
    L("kill", [["H4"], ["E3 x2", "T5"], ["E13", "x2", "E9"], ["E70"]],
      [(1, 0), (2, 1), (2, 0), (2, 1), (1, 2), (3, 0)], look="Castle",
      cast=["Green", "Stick_Mace", "Yellow", "A_Boss"]),
    # 47: reward: dancing girls on three towers.
    L("dance", [["H10"], ["D"], ["D", "D"], ["D"]], [(1, 0), (2, 0), (2, 1), (3, 0)],
      look="Castle"),
    # 48: the trap before x3, after the 11 (23 - 8 = 15, x3 = 45).
    L("treasure", [["H12"], ["E11", "T8 x3"], ["E30", "E70 $"]],
      [(1, 0), (1, 1), (0, 0), (1, 1), (2, 0), (2, 1)], cast=["Bunny", "Stick_Scythe", "Mommy"],
      popup=True),
    # 49: breather before the finale.
    L("kill", [["H30"], ["E20", "E25"], ["E40 E30"]], [(1, 0), (1, 1), (2, 0)],
      cast=["Huggy", "Bendee", "Stick_Sword", "Killy_Willy"]),
    # 50: finale: the x3 of the fourth tower must come after its 25 (62 x 3 = 186 > 180).
    L("boss", [["H5"], ["E4", "x2"], ["E10", "T6 E15"], ["x3", "E25"], ["B180:A_Boss@2.6"]],
      [(1, 0), (1, 1), (2, 0), (2, 1), (3, 1), (3, 0)], look="Castle",
      cast=["Green", "Stick_Axe", "Stick_Hammer", "Mommy"]),
]

CHALLENGES = [
    # The x2 on the floor of the 20 comes first, the 40 falls by itself.
    L("kill", [["H6"], ["E5", "x2 E20"], ["E8 E40"]], [(1, 0), (1, 1), (2, 0)],
      cast=["Huggy"], challenge=("Huggy", 5, 200)),
    L("girl", [["H7"], ["T3 E3", "+6"], ["E12", "x2"], ["E45 G"]],
      [(1, 1), (1, 0), (2, 0), (2, 1), (3, 0)], look="Castle",
      cast=["Bunny"], challenge=("Bunny", 8, 300)),
    L("treasure", [["H10"], ["E9", "+8", "Z7 x3"], ["E40", "E50 $"]],
      [(1, 0), (1, 2), (1, 1), (1, 2), (2, 1)],
      cast=["Stick_Sword"], challenge=("Stick_Sword", 10, 400)),
    L("boss", [["H8"], ["E7", "x2"], ["E12", "E25"], ["B75:Killy_Willy@2.2"]],
      [(1, 0), (2, 0), (1, 1), (2, 0)], look="Castle",
      cast=["Killy_Willy", "Stick_Axe"], challenge=("Killy_Willy", 15, 500)),
    L("kill", [["H3"], ["E2", "x2"], ["T4 E5", "+10"], ["E20", "x2"], ["E50 E60"]],
      [(1, 0), (1, 1), (2, 1), (2, 0), (3, 0), (3, 1), (4, 0)],
      cast=["Mommy", "Huggy"], challenge=("Mommy", 20, 600)),
    L("girl", [["H5", "~x2"], ["E4", "E8"], ["Z10 x3", "E30"], ["E60 E100 G"]],
      [(1, 0), (1, 1), (0, 0), (2, 1), (3, 0)], look="Castle",
      cast=["Stick_GreatSword", "Bendee"], challenge=("Stick_GreatSword", 25, 800)),
    L("boss", [["H6"], ["E5", "x3"], ["E25", "E30"], ["x2", "E60"], ["B280:A_Boss@2.6"]],
      [(1, 0), (1, 1), (2, 0), (2, 1), (3, 1), (3, 0)],
      cast=["Green", "Stick_Dual", "Yellow"], challenge=("A_Boss", 30, 1000)),
    L("kill", [["H2"], ["E1"], ["x2", "E3"], ["T3 E4", "+8"], ["E10", "x2", "E15"], ["E70", "E120"]],
      [(1, 0), (2, 0), (2, 1), (3, 1), (3, 0), (4, 0), (4, 2), (4, 0), (5, 0), (5, 1)],
      look="Castle", cast=["Boxy_AI", "Purple"], challenge=("Boxy_AI", 40, 1200)),
]
