#pragma once
// A prize saved in one store write: its coins, gems, looks and the document
// fields that mark it taken (the day of a free spin, the daily track). A run
// closed at any moment keeps all of it or none; the flights that follow
// only show what is already stored.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/meta/ItemUnlocks.h"

namespace tb {

struct Prize {
    int coin = 0;
    int diamond = 0;
    std::vector<std::pair<ItemKind, std::string>> items;           // unlocked and equipped
    std::vector<std::pair<std::string, nlohmann::ordered_json>> fields;  // document members set as given
};

struct PrizeGrant {
    // Saves the prize; returns the looks that were new (an owned look is
    // never paid twice). Call NotifyUnlocked for them once shown.
    static std::vector<std::pair<ItemKind, std::string>> Save(const Prize& prize);
};

}  // namespace tb
