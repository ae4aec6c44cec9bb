#pragma once
// Calls the session makes into pieces that live elsewhere: the ads policy,
// analytics, connectivity, and features of later screens (daily reward,
// challenges, offers, tutorial overlay, characters, board routines, screen
// setup). Each has a default that reaches the real module when it exists;
// the others are installed by their owners. A call nobody installed is
// logged once and takes a safe fallback, so a level never stops on a
// missing piece. Tests replace any of them.
#include <functional>
#include <string>
#include <vector>

#include "analytics/Parameter.h"
#include "game/data/LevelData.h"

namespace tb {

class GameObject;

struct SessionCalls {
    // Ads policy (the AdsController when unset).
    static inline std::function<bool()> checkShowInterHook, checkRewardedAdHook;
    static inline std::function<void(std::function<void()> onClosed)> showInterHook;
    static inline std::function<void(std::function<void()> onRewarded)> showRewardedHook;
    // Analytics (the event entry point when unset).
    static inline std::function<void(const std::string&, const std::vector<Parameter>&)> logEventHook;
    // Connectivity (the device's reachability when unset).
    static inline std::function<bool()> checkNetworkHook;

    // Later screens and other modules.
    static inline std::function<void()> loadDailyRewardHook;
    static inline std::function<void()> showChallengePanelHook;  // level 0 selected, panel shown, list loaded
    static inline std::function<void()> showAdsPlayPanelHook;
    static inline std::function<void(const std::vector<WeaponsAds>&)> showWeaponsAdsPanelHook;
    static inline std::function<std::vector<WeaponsAds>(int level)> weaponsAdsConfigHook;
    static inline std::function<void(int step)> setTutorialIsCheckFirstTimeHook;
    static inline std::function<void(GameObject* figure)> resetSkinCharacterHook;
    static inline std::function<void(bool isDelay, float time)> boardWinHook;
    // The hero plays its pick-up clips and its label counts to the new power.
    static inline std::function<void(int oldValue, int newValue)> heroPowerChangedHook;
    static inline std::function<void()> setFHDPlusHook;
    static inline std::function<bool()> isPlusFHDHook;

    static bool CheckShowInter();
    static bool CheckRewardedAd();
    static void ShowIntersitialAd(std::function<void()> onClosed);
    static void ShowRewardedAd(std::function<void()> onRewarded);
    static void ShowRewardedAdNoReward();
    static void logEvent(const std::string& name, const std::vector<Parameter>& parameters = {});
    static bool checkNetwork();

    static void loadDailyReward();
    static void showChallengePanel();
    static void showAdsPlayPanel();
    static void showWeaponsAdsPanel(const std::vector<WeaponsAds>& offer);
    static std::vector<WeaponsAds> GetWeaponsAdsConfigByLv(int level);
    static void setTutorialIsCheckFirstTime(int step);
    static void resetSkinCharacter(GameObject* figure);
    static void boardWin(bool isDelay, float time);
    static void heroPowerChanged(int oldValue, int newValue);
    static void setFHD_Plus();
    static bool isPlusFHD();

    // Drops every hook and the once-only notes (tests).
    static void Reset();
};

}  // namespace tb
