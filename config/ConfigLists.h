#pragma once
// The list forms found in configuration texts. Level lists and threshold
// lists look alike ("3-5-8") but are read differently; every reader goes
// through these functions.
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Level lists: items split at "-" and compared as exact text (no trimming)
// with the decimal 1-based level number.
bool LevelListContains(std::string_view list, int levelNumber);

// Threshold lists: items split at the separator, trimmed; empty items and
// items that are not 32-bit integers are skipped.
std::vector<int> ParseIntList(std::string_view text, std::string_view separator = "-");

// True when the text (not trimmed) is a 32-bit signed integer.
bool IsInt(std::string_view text);

// A cross-promotion address counts as set when it is not empty, not "null"
// or "Null", and contains "http".
bool IsCrossAdsDomainSet(std::string_view domain);

// One weapon offered before a level: weapon member name (trimmed) and value.
struct WeaponOffer {
    std::string weapon;
    int value = 0;
};
// The weapons of every enabled element of the weapon-offer list whose
// "Level" equals the zero-based level index, two per element in order.
// Empty text reads as an empty list; malformed text logs a warning.
std::vector<WeaponOffer> WeaponOffersForLevel(std::string_view dataWeaponsAdsPanel, int levelIndex);

}  // namespace tb
