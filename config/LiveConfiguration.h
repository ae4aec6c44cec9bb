#pragma once
// The start-up and override steps of the live configuration. The persistent
// boot object owns one LiveConfiguration for the life of the app; consumers
// read its ConfigureIntegration. The object is never replaced after start-up;
// later section texts only override keys in it.
#include <functional>
#include <memory>
#include <string_view>

#include "config/ConfigureIntegration.h"

namespace tb {

class PreferenceStore;

// Name of the packed configuration resource under "ConfigureIntegrations/".
inline constexpr std::string_view kConventionConfigFileName = "ConfigureIntegrationsData";
// Store key of the cross-promotion address.
inline constexpr std::string_view kCrossAdsDomainKey = "tarn_cross_promo_domain";

class LiveConfiguration {
public:
    // The store defaults to PreferenceStore::Get().
    explicit LiveConfiguration(PreferenceStore* store = nullptr);
    ~LiveConfiguration();

    // Start-up: a new configuration from the resource, then the stored
    // section texts in section order, then the cross-promotion check; marks
    // the configuration ready. Completes even without resource or store texts.
    void initConfig();
    // Keeps the stored cross-promotion address in step with the configuration
    // and restarts cross promotion when it changed.
    void configDomainCrossAds();
    // A section text that arrived while the app runs: stored as received, then
    // applied when it is a JSON object, then the cross-promotion check.
    void applyRemoteSection(std::string_view sectionName, std::string_view text);

    ConfigureIntegration* configureIntegration() { return config_.get(); }
    const ConfigureIntegration* configureIntegration() const { return config_.get(); }
    bool isInitConfig() const { return isInitConfig_; }

    // The instance the boot object registered (nullptr when there is none).
    static LiveConfiguration* Current();
    static void SetCurrent(LiveConfiguration* live);
    // What restarts cross promotion (installed by the cross-promotion module).
    static void SetCrossAdsRestart(std::function<void()> restart);

private:
    PreferenceStore& store() const;

    PreferenceStore* store_;
    std::unique_ptr<ConfigureIntegration> config_;
    bool isInitConfig_ = false;
};

// The resource with the stored section texts applied in section order (the
// first steps of initConfig, without its side effects).
std::unique_ptr<ConfigureIntegration> BuildConfiguration(PreferenceStore* store = nullptr);

// Writes each section's text from the resource under its name when the store
// has no text there or an empty one; existing texts are left alone.
void SeedStoredSections(PreferenceStore* store = nullptr);

}  // namespace tb
