#pragma once
// The app's store identifiers and store addresses. They are deployment
// settings (resource "store", content/store.json), never part of the code.
#include <string>
#include <string_view>

#include "app/StaticVar.h"

namespace tb {

struct StoreSettings {
    // Android package identifier ("id" of the store's details page).
    std::string packageName;
    // The Android store's web address, scheme and host ("https://store.example").
    std::string androidStoreUrl;
    // Host of the iOS store-app link (itms-apps://<host>/app/...).
    std::string iosStoreHost;
    // The iOS app identifier, with or without its "id" prefix.
    std::string packageNameIOS;

    // Loaded from the resource on first use; Set replaces them (tests).
    static const StoreSettings& Get();
    static void Set(StoreSettings settings);
    static void Reload();
    // Unknown keys are ignored; a bad text logs a warning and gives empty settings.
    static StoreSettings Parse(std::string_view jsonText);
};

// Build-time constants of the app as the rest of the game names them.
struct TarnCONST {
    static std::string PackageNameIOS() { return StoreSettings::Get().packageNameIOS; }
};

// The store page of this app for a platform; empty when a setting it needs
// is missing. Editor builds use the Android page.
std::string StorePageUrl(PlatformType platform, const StoreSettings& settings);

}  // namespace tb
