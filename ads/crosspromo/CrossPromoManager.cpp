/*
 * Keeps the records of promoted apps in step with the files in the cache folder and the copy in
 * the preference store. Initialize settles the server domain and loads the saved records, and must
 * run before a sync, since loading replaces what is in memory. SyncPlacement then changes records
 * and files together, storing the result as downloads finish, and ReadyApps reads back those that
 * can be shown. The _isInitialized flag also guards the saves made on resume and on destruction.
 */
#include "ads/crosspromo/CrossPromoManager.h"

#include <memory>
#include <system_error>

#include "ads/crosspromo/TarnCrossPromo.h"
#include "analytics/ServiceSettings.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileDownloads.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UserData.h"

namespace tb::crosspromo {

void CrossPromoManager::Awake() { Claim(this); }

void CrossPromoManager::OnDestroy() {
    // Quitting stores the data one last time.
    if (_isInitialized) SaveData();
    Release(this);
}

void CrossPromoManager::Initialize() {
    if (_isInitialized) return;
    // A second run would reload the stored text over the records in memory, so later calls stop at
    // this flag.
    _isInitialized = true;
    ImportDomain();
    ImportSaveData();
    FileDownloads::SetMaxConcurrent(CrossPromoConst::Common::MaxConcurrentDownloads);
    FileDownloads::RemoveStalePartials(CacheFolder());
}

void CrossPromoManager::ImportDomain() {
    // The setting goes in first, so each early return below leaves it in force.
    CrossPromoConst::ServerConfig::SERVER_DOMAIN = ServiceSettings::Get().crossPromoServerUrl;
    PreferenceStore& prefs = PreferenceStore::Get();
    if (!prefs.HasKey(PLAYER_PREF_SAVE_DOMAIN)) return;
    const std::string domain = prefs.GetString(PLAYER_PREF_SAVE_DOMAIN);
    if (domain.empty()) return;
    // Only a web address may become the server; anything else keeps the setting.
    if (domain.rfind("http://", 0) != 0 && domain.rfind("https://", 0) != 0) {
        log::Warning("Stored cross-promotion domain is not a web address; ignored");
        return;
    }
    CrossPromoConst::ServerConfig::SERVER_DOMAIN = domain;
}

void CrossPromoManager::ImportSaveData() {
    PreferenceStore& prefs = PreferenceStore::Get();
    // A missing key or an unreadable text leaves this empty data in place.
    SavePromoData = {};
    if (prefs.HasKey(PLAYER_PREF_SAVE_PROMO)) {
        std::string error;
        if (auto saved = ParseSaveData(prefs.GetString(PLAYER_PREF_SAVE_PROMO), &error))
            SavePromoData = std::move(*saved);
        else
            log::Warning("Saved cross-promotion data unreadable (" + error + "); starting empty");
    }
    SaveData();
}

void CrossPromoManager::SaveData(const std::optional<CrossPromoSaveData>& data) {
    // Without an argument the data already in memory is stored as it is.
    if (data) SavePromoData = *data;
    PreferenceStore::Get().SetString(PLAYER_PREF_SAVE_PROMO, ToJson(SavePromoData));
}

void CrossPromoManager::OnApplicationPause(bool paused) {
    // Runs on the return, when paused is false. Before Initialize the records in memory are still
    // empty, and saving them would overwrite the stored ones.
    if (!paused && _isInitialized) SaveData();
}

void CrossPromoManager::OpenOtherApp(const std::string& appId) {
    if (!TarnCrossPromo::_isOpenPackageDefault || appId.empty()) return;
    // A desktop or browser has no installed apps to launch: the store page opens.
    OpenURL("market://details?id=" + appId);
}

std::filesystem::path CrossPromoManager::CacheFolder() {
    return UserDataDir() / std::string(CrossPromoConst::Common::FolderSavePath);
}

void CrossPromoManager::SyncPlacement(const std::string& placement, std::vector<CrossPromoData> apps,
                                      std::function<void(const CrossPromoData&)> onEach,
                                      std::function<void()> onAll) {
    // A placement seen for the first time gets an empty entry here. The reference stays valid
    // while other placements are added, as std::map does not move its elements.
    auto& saved = SavePromoData.DictionaryAllCrossPromo[placement];
    std::map<std::string, CrossPromoData> listed;
    // The name is worked out here and any value sent by the server is replaced, as is its
    // download_success. Entries with the same address and kind get the same name, so the last one
    // wins: three apps of which two share an address give two in listed.
    for (CrossPromoData& app : apps) {
        app.placement_id = placement;
        app.unique_hash = UniqueHash(placement, app);
        app.download_success = false;
        listed[app.unique_hash] = app;
    }
    std::error_code ec;
    // Apps the server dropped leave the cache.
    for (auto it = saved.begin(); it != saved.end();) {
        if (!listed.count(it->first)) {
            std::filesystem::remove(CacheFolder() / it->first, ec);
            // erase returns the next entry, so the loop steps forward itself only when it keeps
            // one.
            it = saved.erase(it);
        } else {
            ++it;
        }
    }
    std::filesystem::create_directories(CacheFolder(), ec);
    // Shared by the download callbacks, which can run after this function has returned. With five
    // apps listed and two cached, it starts at 3 and onAll runs when the third download ends.
    auto pending = std::make_shared<int>(0);
    auto finishOne = [pending, onAll]() {
        if (--*pending == 0 && onAll) onAll();
    };
    std::vector<CrossPromoData> toFetch;
    for (auto& [hash, app] : listed) {
        if (std::filesystem::is_regular_file(CacheFolder() / hash, ec)) {
            app.download_success = true;
            saved[hash] = app;
            if (onEach) onEach(app);
        } else {
            // Recorded with download_success false, so ReadyApps leaves the app out until its
            // download succeeds.
            saved[hash] = app;
            toFetch.push_back(app);
        }
    }
    SaveData();
    // With nothing to fetch no callback would ever count down to zero, so onAll is called
    // directly. An empty list from the server ends here too.
    if (toFetch.empty()) {
        if (onAll) onAll();
        return;
    }
    *pending = int(toFetch.size());
    // A negative setting becomes 0, because converting a negative double to an unsigned type is
    // undefined.
    const auto cap = std::size_t(std::max(0.0, ServiceSettings::Get().crossPromoMaxDownloadBytes));
    for (const CrossPromoData& app : toFetch) {
        // The manager may be gone when the download ends, so the callback reaches it through a Ref
        // and checks it first.
        Ref<CrossPromoManager> self(this);
        FileDownloads::Queue(app.url_asset, CacheFolder() / app.unique_hash, cap,
                             [self, app, placement, onEach, finishOne](const FileDownloadResult& result) {
                                 if (CrossPromoManager* m = self.get()) {
                                     auto& map = m->SavePromoData.DictionaryAllCrossPromo[placement];
                                     // Looked up again by hash, because a later sync may have
                                     // dropped the app meanwhile; its record is then not brought
                                     // back.
                                     if (auto it = map.find(app.unique_hash); it != map.end()) {
                                         // A failed download is stored and passed to onEach as
                                         // well, with download_success false.
                                         it->second.download_success = result.ok;
                                         m->SaveData();
                                         if (onEach) onEach(it->second);
                                     }
                                 }
                                 // Counted outside the checks above, so a failed or dropped
                                 // download cannot keep onAll from running.
                                 finishOne();
                             });
    }
}

std::vector<CrossPromoData> CrossPromoManager::ReadyApps(const std::string& placement) const {
    std::vector<CrossPromoData> out;
    auto it = SavePromoData.DictionaryAllCrossPromo.find(placement);
    if (it == SavePromoData.DictionaryAllCrossPromo.end()) return out;
    std::error_code ec;
    // The map is sorted by hash, which gives the stable order. The file is checked again because
    // it can vanish from the folder after the record was stored.
    for (const auto& [hash, app] : it->second)
        if (app.download_success && std::filesystem::is_regular_file(CacheFolder() / hash, ec)) out.push_back(app);
    return out;
}

void CrossPromoManager::ResetForTests() {
    PersistentLazySingleton<CrossPromoManager>::ResetForTests();
    // The domain is a static outside the singleton, so it needs its own reset; the next Initialize
    // fills it from the settings again.
    CrossPromoConst::ServerConfig::SERVER_DOMAIN.clear();
}

}  // namespace tb::crosspromo
