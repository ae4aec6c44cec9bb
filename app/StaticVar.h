#pragma once
// Shared keys, build constants and small stateless helpers.
//
// Every enumeration here is exchanged by its member texts (store keys,
// document fields, event names, section names), so each one has exactly one
// table giving value and text; text <-> member goes through that table only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace tb {

class Transform;

// Plain preference-store keys.
enum class keySaveGame : std::int32_t {
    Coin, DataSave, Sound, Music, Vibration, Tutorial, IsDoneTutorial, IsRateGame, VersionDate
};

// Fields of the save document; also the kind of a gift.
enum class keyDataSave : std::int32_t {
    None, Level, Coin, SessionOpen, Score, TotalAds_TotalCount, Inter_TotalCount,
    Reward_TotalCount, Diamond, LuckySpinDate, HeadChoose, HeadUnlock, SkinChoose, SkinUnlock,
    CostumeChoose, CostumeUnlock, WeaponChoose, WeaponUnlock, Head, Skin, Costume, Weapon,
    DailyRewardDate, DailyRewardDayCount, UserProperties_userpp_resource,
    UserProperties_userpp_resource_Step, UserProperties_userpp_playtime,
    UserProperties_userpp_playtime_Step, UserProperties_userpp_viewads,
    UserProperties_userpp_viewads_Step, UserProperties_userpp_level,
    UserProperties_userpp_level_Step
};

// Sound effects; the text names the audio group and its clip.
enum class keySound : std::int32_t {
    Button, BreakWall, Buff_Stick, BuyClaim, CoinFly, CollectCoin, EnemiesDie, GetItem, Hit, Hold,
    Lose, SpinEnd, SpinWheel, StickDie, TouchGround, TrapHit, Weapon_Blade_2, Weapon_Blade_3,
    Weapon_Blade_4, Weapon_Blade_5, Weapon_Gun, Weapon_Hammer, Win, GirlWin, GirlLose, Slap, Ahhh,
    KameHa, Thunder
};

// Music tracks.
enum class keyMusic : std::int32_t {
    BGMenu, InGame, EndGameBG, LoseBG, MusicGiantBoss, MusicSeduceGirl
};

// Analytics event names. Members ending in "_" are always sent with a number
// appended. "campagin_session_" is the name the dashboards know.
enum class eventKey : std::int32_t {
    rate_show, rate_notnow, rate_submit, ad_video_load_success, ad_video_load_failed,
    ad_video_show, ad_video_reward, ad_inter_load, ad_inter_load_success, ad_inter_load_failed,
    ad_inter_show, ad_open_load, ad_open_load_success, ad_open_load_failed, ad_open_show,
    ad_banner_load_success, ad_banner_load_failed, ad_banner_show, campaign_level_complete_,
    campaign_match_start_, campaign_ad_total_view_, campaign_ad_inter_view_,
    campaign_ad_video_view_, campaign_day_, campagin_session_, campaign_first_open, setting_sound,
    setting_music, setting_vibrate, general_user_active, loading_start, loading_end,
    tutorial_begin, tutorial_complete, level_start, level_end, spend_virtual_currency,
    earn_virtual_currency, skin_unlock, skin_used, weapon_unlock, weapon_used, costume_unlock,
    costume_used, head_unlock, head_used, paid_ad_impressions, show_disconnect_network,
    reconnect_network, init_appsflyer_success, init_appsflyer_failed, init_firebase_success,
    init_firebase_failed, earn_daily_day_
};

// Remote configuration sections, in the order they are walked everywhere.
enum class remoteConfigKey : std::int32_t {
    BaseSettingConfig, AdsSettingConfig, AdmobMediationConfig, MaxMediationConfig,
    AppsFlyerConfig, IngameConfig, DataLevelConfig, CrossAdsConfig, ChangeUIConfig,
    CheckNetworkConfig, GadsmeConfig, UserPropertiesConfig, IronSourceMediationConfig
};

// Analytics user property names.
enum class UserPropertiesKey : std::int32_t {
    userpp_dateinstall, userpp_resource, userpp_playtime, userpp_viewads, userpp_level
};

enum class PlatformType : std::int32_t { Editor, Android, IOS };

// Member texts in value order, one table per enumeration.
template <typename T> struct EnumTexts;

template <> struct EnumTexts<keySaveGame> {
    static constexpr std::string_view typeName = "keySaveGame";
    static constexpr auto texts = std::to_array<std::string_view>({
        "Coin", "DataSave", "Sound", "Music", "Vibration", "Tutorial", "IsDoneTutorial",
        "IsRateGame", "VersionDate"});
};
template <> struct EnumTexts<keyDataSave> {
    static constexpr std::string_view typeName = "keyDataSave";
    static constexpr auto texts = std::to_array<std::string_view>({
        "None", "Level", "Coin", "SessionOpen", "Score", "TotalAds_TotalCount",
        "Inter_TotalCount", "Reward_TotalCount", "Diamond", "LuckySpinDate", "HeadChoose",
        "HeadUnlock", "SkinChoose", "SkinUnlock", "CostumeChoose", "CostumeUnlock",
        "WeaponChoose", "WeaponUnlock", "Head", "Skin", "Costume", "Weapon", "DailyRewardDate",
        "DailyRewardDayCount", "UserProperties_userpp_resource",
        "UserProperties_userpp_resource_Step", "UserProperties_userpp_playtime",
        "UserProperties_userpp_playtime_Step", "UserProperties_userpp_viewads",
        "UserProperties_userpp_viewads_Step", "UserProperties_userpp_level",
        "UserProperties_userpp_level_Step"});
};
template <> struct EnumTexts<keySound> {
    static constexpr std::string_view typeName = "keySound";
    static constexpr auto texts = std::to_array<std::string_view>({
        "Button", "BreakWall", "Buff_Stick", "BuyClaim", "CoinFly", "CollectCoin", "EnemiesDie",
        "GetItem", "Hit", "Hold", "Lose", "SpinEnd", "SpinWheel", "StickDie", "TouchGround",
        "TrapHit", "Weapon_Blade_2", "Weapon_Blade_3", "Weapon_Blade_4", "Weapon_Blade_5",
        "Weapon_Gun", "Weapon_Hammer", "Win", "GirlWin", "GirlLose", "Slap", "Ahhh", "KameHa",
        "Thunder"});
};
template <> struct EnumTexts<keyMusic> {
    static constexpr std::string_view typeName = "keyMusic";
    static constexpr auto texts = std::to_array<std::string_view>({
        "BGMenu", "InGame", "EndGameBG", "LoseBG", "MusicGiantBoss", "MusicSeduceGirl"});
};
template <> struct EnumTexts<eventKey> {
    static constexpr std::string_view typeName = "eventKey";
    static constexpr auto texts = std::to_array<std::string_view>({
        "rate_show", "rate_notnow", "rate_submit", "ad_video_load_success",
        "ad_video_load_failed", "ad_video_show", "ad_video_reward", "ad_inter_load",
        "ad_inter_load_success", "ad_inter_load_failed", "ad_inter_show", "ad_open_load",
        "ad_open_load_success", "ad_open_load_failed", "ad_open_show", "ad_banner_load_success",
        "ad_banner_load_failed", "ad_banner_show", "campaign_level_complete_",
        "campaign_match_start_", "campaign_ad_total_view_", "campaign_ad_inter_view_",
        "campaign_ad_video_view_", "campaign_day_", "campagin_session_", "campaign_first_open",
        "setting_sound", "setting_music", "setting_vibrate", "general_user_active",
        "loading_start", "loading_end", "tutorial_begin", "tutorial_complete", "level_start",
        "level_end", "spend_virtual_currency", "earn_virtual_currency", "skin_unlock",
        "skin_used", "weapon_unlock", "weapon_used", "costume_unlock", "costume_used",
        "head_unlock", "head_used", "paid_ad_impressions", "show_disconnect_network",
        "reconnect_network", "init_appsflyer_success", "init_appsflyer_failed",
        "init_firebase_success", "init_firebase_failed", "earn_daily_day_"});
};
template <> struct EnumTexts<remoteConfigKey> {
    static constexpr std::string_view typeName = "remoteConfigKey";
    static constexpr auto texts = std::to_array<std::string_view>({
        "BaseSettingConfig", "AdsSettingConfig", "AdmobMediationConfig", "MaxMediationConfig",
        "AppsFlyerConfig", "IngameConfig", "DataLevelConfig", "CrossAdsConfig", "ChangeUIConfig",
        "CheckNetworkConfig", "GadsmeConfig", "UserPropertiesConfig",
        "IronSourceMediationConfig"});
};
template <> struct EnumTexts<UserPropertiesKey> {
    static constexpr std::string_view typeName = "UserPropertiesKey";
    static constexpr auto texts = std::to_array<std::string_view>({
        "userpp_dateinstall", "userpp_resource", "userpp_playtime", "userpp_viewads",
        "userpp_level"});
};
template <> struct EnumTexts<PlatformType> {
    static constexpr std::string_view typeName = "PlatformType";
    static constexpr auto texts = std::to_array<std::string_view>({"Editor", "Android", "IOS"});
};

static_assert(EnumTexts<keySaveGame>::texts.size() == 9);
static_assert(EnumTexts<keyDataSave>::texts.size() == 32);
static_assert(EnumTexts<keySound>::texts.size() == 29);
static_assert(EnumTexts<keyMusic>::texts.size() == 6);
static_assert(EnumTexts<eventKey>::texts.size() == 54);
static_assert(EnumTexts<remoteConfigKey>::texts.size() == 13);
static_assert(EnumTexts<UserPropertiesKey>::texts.size() == 5);

struct StaticVar {
    using keySaveGame = tb::keySaveGame;
    using keyDataSave = tb::keyDataSave;
    using keySound = tb::keySound;
    using keyMusic = tb::keyMusic;
    using eventKey = tb::eventKey;
    using remoteConfigKey = tb::remoteConfigKey;
    using UserPropertiesKey = tb::UserPropertiesKey;
    using PlatformType = tb::PlatformType;

    // Build constants.
    static constexpr std::string_view versionDate = "2023/01/14 08:00";
    static constexpr std::string_view conventionConfigFileName = "ConfigureIntegrationsData";
    static constexpr bool isCounterVailingAttack = true;
    static constexpr std::array<int, 6> levelShowRate{3, 8, 14, 19, 24, 29};
    static constexpr std::string_view crossAdsDomainKey = "tarn_cross_promo_domain";
    static constexpr int tutorialFlagCount = 62;
    // 62 flags "0" joined by ",".
    static const std::string tutorialKey;
    static constexpr int maxTutorialStep = 22;
    static constexpr int tutorialStepReset = 8;

    // The platform this build is for (the build option TB_PLATFORM); the
    // only place the build flavour is read.
    static PlatformType GetPlatform();
    // Plays as the other flavour (its screen layouts) without rebuilding:
    // the --platform option and tests. nullopt goes back to the build's own.
    static void PlayAsPlatform(std::optional<PlatformType> platform);

    // Enumeration texts. ToText of a value outside the table is empty.
    template <typename T>
    static constexpr std::size_t EnumCount() {
        return EnumTexts<T>::texts.size();
    }
    template <typename T>
    static constexpr std::string_view ToText(T member) {
        const auto v = static_cast<std::int64_t>(member);
        if (v < 0 || v >= static_cast<std::int64_t>(EnumCount<T>())) return {};
        return EnumTexts<T>::texts[static_cast<std::size_t>(v)];
    }
    // Exact, case-sensitive.
    template <typename T>
    static constexpr std::optional<T> FromText(std::string_view text) {
        for (std::size_t k = 0; k < EnumCount<T>(); ++k)
            if (EnumTexts<T>::texts[k] == text) return static_cast<T>(k);
        return std::nullopt;
    }
    // Member texts of T in value order.
    template <typename T>
    static std::vector<std::string> EnumToList() {
        std::vector<std::string> out;
        out.reserve(EnumCount<T>());
        for (auto t : EnumTexts<T>::texts) out.emplace_back(t);
        return out;
    }

    // Integers of s split at every stringSplit; pieces are trimmed, and empty
    // pieces or pieces that are not 32-bit integers are skipped.
    static std::vector<int> getListByString(std::optional<std::string_view> s, std::string_view stringSplit);
    // Not empty and a 32-bit signed integer (optional sign, digits only).
    static bool IsInt(std::string_view s);
    // Sum of the array; saturates at the 32-bit limits instead of wrapping.
    static int totalArrayValue(const std::vector<int>& arr);

    // The packed text resource at path ("Data/TypeTargetWin"); empty, with an
    // error logged, when there is none.
    static std::string loadText(std::string_view path);
    using TextLoader = std::function<std::optional<std::string>(std::string_view path)>;
    // Replaces the resource reader (content loader, tests); empty restores
    // the file reader, which looks under the content folder for path.json,
    // path.txt and path.
    static void SetTextLoader(TextLoader loader);
    // Folder of the file reader; "content" under the working folder by default.
    static void SetContentRoot(std::string root);

    // v turned counter-clockwise by degrees.
    static glm::vec2 Rotate(glm::vec2 v, float degrees);
    // Activates the children of t_Parent named nameChild, deactivates the rest.
    static void setActiveChildTransform(Transform* t_Parent, std::string_view nameChild);
    // r mod count for a random r in 0..9999 (r itself when count is 0).
    static int getRandom(int count);
};

}  // namespace tb
