#pragma once
// Cross promotion's state for the run: the server domain, the saved app
// records of every placement and the cache folder of their pictures and
// videos. Created on first use; survives scene loads.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ads/crosspromo/CrossPromoTypes.h"
#include "engine/core/Behaviour.h"
#include "engine/core/PersistentLazySingleton.h"

namespace tb::crosspromo {

class CrossPromoManager : public Behaviour, public PersistentLazySingleton<CrossPromoManager> {
public:
    static constexpr const char* kSingletonName = "CrossPromoManager";
    static constexpr std::string_view PLAYER_PREF_SAVE_PROMO = "TarnCrossPromoData";
    static constexpr std::string_view PLAYER_PREF_SAVE_DOMAIN = "tarn_cross_promo_domain";

    bool _isInitialized = false;
    CrossPromoSaveData SavePromoData;

    void Awake() override;
    void OnDestroy() override;

    // Once per run: the stored domain, then the saved data.
    void Initialize();
    void OpenOtherApp(const std::string& appId);
    // Replaces the saved data when given, then stores it.
    void SaveData(const std::optional<CrossPromoSaveData>& data = std::nullopt);
    // The app returning from the background stores the data too.
    void OnApplicationPause(bool paused);

    static std::filesystem::path CacheFolder();
    std::filesystem::path CachedFile(const CrossPromoData& app) const { return CacheFolder() / app.unique_hash; }

    // Brings a placement's cache in line with the server's list: drops apps
    // it no longer lists, keeps files already cached, downloads the rest (at
    // most two at a time). onEach after every file, onAll once at the end.
    void SyncPlacement(const std::string& placement, std::vector<CrossPromoData> apps,
                       std::function<void(const CrossPromoData&)> onEach, std::function<void()> onAll);
    // Apps of the placement whose file is in the cache, in a stable order.
    std::vector<CrossPromoData> ReadyApps(const std::string& placement) const;

    // Tests: the settings' domain back, nothing initialised.
    static void ResetForTests();

private:
    void ImportDomain();
    void ImportSaveData();
};

}  // namespace tb::crosspromo
