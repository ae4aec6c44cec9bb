/*
 * Holds the plugin's common settings and builds the object tree for the loading popup. Initialize
 * reads the settings, then creates the root, canvas and popup; the other functions read the state
 * it leaves in the file's globals until Reset clears them. Reset forgets the canvas but does not
 * destroy its objects.
 */
#include "ads/TarnCommon.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/AdsHost.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace tb {

namespace {
bool gInitialized = false;
CommonSettings gSettings;
Ref<TarnCanvas> gCanvas;
}  // namespace

void TarnPopupLoading::Show(bool showAdIcon, float limitSeconds) {
    gameObject()->SetActive(true);
    if (adIcon) adIcon->SetActive(showAdIcon);
    // Drops the timer of an earlier Show, which would otherwise hide this one too soon: after Show
    // with 5 seconds and another 3 seconds later, the old timer would leave only 2.
    StopAllCoroutines();
    StartCoroutine(HideAfter(limitSeconds));
}

Routine TarnPopupLoading::HideAfter(float seconds) {
    co_await WaitRealtime{seconds};
    Hide();
}

void TarnPopupLoading::Hide() { gameObject()->SetActive(false); }
bool TarnPopupLoading::isShown() const { return gameObject()->activeSelf(); }
bool TarnPopupLoading::adIconVisible() const { return adIcon && adIcon->activeSelf(); }

void TarnCommon::Initialize() {
    // The flag alone is not enough: if the canvas has been destroyed, the settings are read again
    // and the tree is rebuilt.
    if (gInitialized && gCanvas) return;
    gInitialized = true;
    gSettings = CommonSettings{};
    if (auto text = AdsHost::Get().loadResource("CommonSettingsData")) {
        try {
            // A limit message is thrown so that it ends in the same warning as a parse error.
            // Missing keys count as false; a value of the wrong type also throws, and switches
            // read before it keep their values.
            if (std::string limit = json_limits::Check(*text); !limit.empty()) throw std::runtime_error(limit);
            auto j = nlohmann::json::parse(*text);
            gSettings.enableProductBuild = j.value("enableProductBuild", false);
            gSettings.disableAllDebugLogs = j.value("disableAllDebugLogs", false);
            gSettings.disableAllDebugModes = j.value("disableAllDebugModes", false);
        } catch (const std::exception& e) {
            log::Warning(std::string("==> CommonSettingsData is not valid: ") + e.what());
        }
    } else {
        log::Warning("==> CommonSettingsData is missing; debug switches follow the ad settings");
    }
    GameObject* root = GameObject::Create("TarnCommon");
    DontDestroyOnLoad(root);
    GameObject* canvasGo = GameObject::Create("TarnPluginCanvas", &root->transform());
    auto* canvas = canvasGo->AddComponent<TarnCanvas>();
    GameObject* popupGo = GameObject::Create("PopupLoading", &canvasGo->transform());
    auto* popup = popupGo->AddComponent<TarnPopupLoading>();
    popup->adIcon = GameObject::Create("AdIcon", &popupGo->transform());
    popupGo->SetActive(false);
    canvas->PopupLoading = popup;
    gCanvas = canvas;
}

bool TarnCommon::initialized() { return gInitialized; }
const CommonSettings& TarnCommon::settings() { return gSettings; }
bool TarnCommon::disableAllDebugLogs() { return gSettings.enableProductBuild || gSettings.disableAllDebugLogs; }
bool TarnCommon::disableAllDebugModes() { return gSettings.enableProductBuild || gSettings.disableAllDebugModes; }
TarnCanvas* TarnCommon::canvas() { return gCanvas.get(); }

void TarnCommon::Reset() {
    gInitialized = false;
    gSettings = CommonSettings{};
    gCanvas.reset();
}

}  // namespace tb
