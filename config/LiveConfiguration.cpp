/*
 * Builds the game's settings in layers on one ConfigureIntegration, where each later text replaces
 * just the keys it holds. Start-up (initConfig) and fetched sections (applyRemoteSection) both end
 * in configDomainCrossAds, which compares the configured address with the stored one and runs the
 * registered restart callback when they differ. The current instance and that callback sit in
 * function-local statics shared by the whole process. A null store pointer means
 * PreferenceStore::Get() throughout.
 */
#include "config/LiveConfiguration.h"

#include <string>

#include "config/ConfigLists.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {
namespace {

LiveConfiguration*& CurrentSlot() {
    static LiveConfiguration* current = nullptr;
    return current;
}

std::function<void()>& CrossAdsRestartSlot() {
    static std::function<void()> restart;
    return restart;
}

// An exception derived from std::exception ends here as a log line, so a failing callback can't
// keep initConfig from reaching its ready flag.
void RestartCrossAds() {
    auto& restart = CrossAdsRestartSlot();
    if (!restart) return;
    try {
        restart();
    } catch (const std::exception& e) {
        log::Error(std::string("Cross promotion restart failed: ") + e.what());
    }
}

}  // namespace

LiveConfiguration::LiveConfiguration(PreferenceStore* store) : store_(store) {}

// The slot is a plain pointer without ownership. It is cleared just when it names this object, so
// a successor already registered stays current.
LiveConfiguration::~LiveConfiguration() {
    if (CurrentSlot() == this) CurrentSlot() = nullptr;
}

PreferenceStore& LiveConfiguration::store() const { return store_ ? *store_ : PreferenceStore::Get(); }

namespace {

// Empty texts are skipped silently; a malformed one is logged and the walk goes on. If two
// sections hold the same key, the later section wins.
void ApplyStoredSections(ConfigureIntegration& config, PreferenceStore& prefs) {
    for (const auto& name : ConfigSectionNames()) {
        if (!prefs.HasKey(name)) continue;
        const std::string text = prefs.GetString(name);
        if (text.empty()) continue;
        if (!config.updateConventionData(text)) log::Warning("Stored configuration section " + name + " ignored");
    }
}

}  // namespace

std::unique_ptr<ConfigureIntegration> BuildConfiguration(PreferenceStore* store) {
    auto config = std::make_unique<ConfigureIntegration>();
    config->loadConventionData(kConventionConfigFileName);
    ApplyStoredSections(*config, store ? *store : PreferenceStore::Get());
    return config;
}

void LiveConfiguration::initConfig() {
    // The object is created once and kept: consumers may hold on to it.
    if (!config_) config_ = std::make_unique<ConfigureIntegration>();
    // On a repeated call this resets every field first. Fetched overrides come back in the next
    // step because applyRemoteSection stored them.
    config_->loadConventionData(kConventionConfigFileName);
    ApplyStoredSections(*config_, store());
    configDomainCrossAds();
    isInitConfig_ = true;
}

void LiveConfiguration::configDomainCrossAds() {
    if (!config_) return;
    PreferenceStore& prefs = store();
    const std::string& domain = config_->crossAdsConfig.crossAdsDomain;
    if (!IsCrossAdsDomainSet(domain)) {
        if (prefs.HasKey(kCrossAdsDomainKey)) {
            prefs.DeleteKey(kCrossAdsDomainKey);
            prefs.Save();
            RestartCrossAds();
        }
        return;
    }
    // An unchanged address causes neither a write nor a restart.
    if (prefs.HasKey(kCrossAdsDomainKey) && prefs.GetString(kCrossAdsDomainKey) == domain) return;
    prefs.SetString(kCrossAdsDomainKey, domain);
    RestartCrossAds();
}

void LiveConfiguration::applyRemoteSection(std::string_view sectionName, std::string_view text) {
    // Storing comes before the config_ check, so a section fetched before initConfig still takes
    // effect once that runs.
    store().SetString(sectionName, text);
    store().Save();
    if (!config_) return;
    if (!config_->updateConventionData(text))
        log::Warning("Fetched configuration section " + std::string(sectionName) + " is not a JSON object");
    configDomainCrossAds();
}

LiveConfiguration* LiveConfiguration::Current() { return CurrentSlot(); }
void LiveConfiguration::SetCurrent(LiveConfiguration* live) { CurrentSlot() = live; }
void LiveConfiguration::SetCrossAdsRestart(std::function<void()> restart) { CrossAdsRestartSlot() = std::move(restart); }

void SeedStoredSections(PreferenceStore* store) {
    PreferenceStore& prefs = store ? *store : PreferenceStore::Get();
    ConfigureIntegration fromResource;
    // Without the resource there is nothing to seed: storing zero texts would
    // later hide the defaults of a build that has it.
    if (!fromResource.loadConventionData(kConventionConfigFileName)) return;
    for (const auto& name : ConfigSectionNames()) {
        // An empty text counts as missing, just as ApplyStoredSections treats it.
        if (prefs.HasKey(name) && !prefs.GetString(name).empty()) continue;
        prefs.SetString(name, fromResource.sectionToJson(name));
    }
    prefs.Save();
}

}  // namespace tb
