"""Writes the campaign and challenge level files from the compact designs in
campaign_design.py.

Floor notation, ground floor first in each tower, one string per floor:
  H5            the hero with power 5 (always first on its floor)
  E7  E7:Bunny  an enemy of power 7 (the level's cast is used in turn unless named)
  +5  x2        a power-up adding 5 / multiplying by 2 (":Key" names its look)
  W+4:Axe       a weapon pickup;  R+6:Katana  a weapon granted for a video
  T4  Z6        a trap / saw blade taking 4 / 6 power
  G  $          the captive girl / the treasure chest
  B50  B50:Mommy@2   the giant boss of power 50 (a Mommy of size 2)
  D  C          a group of dancing girls / of bonus chests
  AV  AB        an in-game video / banner ad placement
A floor string starting with "~" is a hidden reserve floor. Objects stand
at PosCenter, PosRight and PosLastRight in the order written.

Run from the project root: python3 tools/levels/levelgen.py
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import campaign_design  # noqa: E402

POSITIONS = ["PosCenter", "PosRight", "PosLastRight"]
PLUS_LOOKS = ["Health", "Thunder"]
TIMES_LOOKS = ["Shield", "Key"]
TARGETS = {
    "kill": "KillAllEnemies", "girl": "SaveGirl", "boss": "KillGiantBoss",
    "treasure": "FindTreasure", "dance": "SeduceGirl", "bonus": "BonusLevel",
}


class Cast:
    def __init__(self, names):
        self.names, self.i = names, 0

    def next(self):
        n = self.names[self.i % len(self.names)]
        self.i += 1
        return n


def parse_object(token, cast, looks, where):
    name, size = None, None
    if "@" in token:
        token, size = token.split("@", 1)
    if ":" in token:
        token, name = token.split(":", 1)
    head = token[0]
    if head == "H":
        return {"objectType": "PlayerCharacter", "value": int(token[1:])}
    if head == "E":
        return {"objectType": "EnemyCharacter", "value": int(token[1:]),
                "enemyCharacterId": name or cast.next()}
    if head in "+x":
        look_list = PLUS_LOOKS if head == "+" else TIMES_LOOKS
        look = name or look_list[looks[head] % len(look_list)]
        looks[head] += 1
        return {"objectType": "BuffItem", "value": int(token[1:]), "prefixChar": head,
                "buffItemId": look}
    if head in "WR":
        kind = "WeaponsItem" if head == "W" else "WeaponsItemReward"
        if not name:
            raise SystemExit(f"{where}: weapon {token} needs a weapon name")
        return {"objectType": kind, "value": int(token[2:]), "prefixChar": token[1],
                "weaponsId": name}
    if head in "TZ":
        return {"objectType": "ObstacleObject", "value": int(token[1:]),
                "obstacleObjectId": "Trap" if head == "T" else "SawBlade"}
    if token == "G":
        return {"objectType": "SaveGirl"}
    if token == "$":
        return {"objectType": "Treasure"}
    if head == "B":
        return {"objectType": "GIANT_BOSS", "value": int(token[1:]),
                "enemyCharacterId": name or "A_Boss", "sizeObject": float(size or 1.8)}
    if token == "D":
        return {"objectType": "SeduceGirls"}
    if token == "C":
        return {"objectType": "TreasureBonus"}
    if token == "AV":
        return {"objectType": "GadsmeVideoObject"}
    if token == "AB":
        return {"objectType": "GadsmeBannerObject"}
    raise SystemExit(f"{where}: unknown token {token!r}")


def build(design, level_id):
    where = f"level {level_id}"
    cast = Cast(design.get("cast", ["Huggy"]))
    looks = {"+": level_id, "x": level_id}
    towers = []
    for t, floors in enumerate(design["towers"]):
        out_floors = []
        for f, text in enumerate(floors):
            shown = not text.startswith("~")
            recs, slot = [], 0
            for token in text.lstrip("~").split():
                obj = parse_object(token, cast, looks, f"{where} tower {t} floor {f}")
                if obj["objectType"] == "PlayerCharacter":
                    recs.insert(0, {"posType": "PosLeft", "posDataObject": obj})
                    continue
                if slot >= len(POSITIONS):
                    raise SystemExit(f"{where} tower {t} floor {f}: more than three objects")
                recs.append({"posType": POSITIONS[slot], "posDataObject": obj})
                slot += 1
            floor = {"floorPosDatas": recs}
            if not shown:
                floor["isShowStart"] = False
            out_floors.append(floor)
        towers.append({"floorDatas": out_floors})
    level = {"levelId": level_id, "typeLevelTargetWin": TARGETS[design["target"]],
             "towerType": design.get("look", "Classic"), "towerDatas": towers}
    if design.get("popup"):
        level["isShowPopupAds"] = True
    if "challenge" in design:
        enemy, gems, coins = design["challenge"]
        level["challengeData"] = {"enemyChallengeId": enemy, "gemReward": gems,
                                  "coinReward": coins}
    level["winningMoves"] = [list(m) for m in design["moves"]]
    return level


def write_set(root, folder, stem, designs, list_name):
    os.makedirs(os.path.join(root, folder), exist_ok=True)
    names = []
    for i, design in enumerate(designs, start=1):
        name = f"{folder}/{stem}_{i:03d}.json"
        with open(os.path.join(root, name), "w") as f:
            json.dump(build(design, i), f, indent=1)
            f.write("\n")
        names.append(name)
    with open(os.path.join(root, list_name), "w") as f:
        json.dump({"levelDataScriptables": names}, f, indent=1)
        f.write("\n")


def main():
    root = os.path.join("content", "levels")
    if not os.path.isdir(root):
        raise SystemExit("run from the project root")
    write_set(root, "campaign", "level", campaign_design.CAMPAIGN, "campaign.json")
    write_set(root, "challenge", "challenge", campaign_design.CHALLENGES, "challenges.json")
    print(f"{len(campaign_design.CAMPAIGN)} campaign levels, {len(campaign_design.CHALLENGES)} challenges")


if __name__ == "__main__":
    main()
