#pragma once
// The plugin's common settings ("CommonSettingsData") and its persistent
// canvas with the small loading popup shown before an ad.
#include "engine/core/Behaviour.h"

namespace tb {

class GameObject;

struct CommonSettings {
    bool enableProductBuild = false;
    bool disableAllDebugLogs = false;
    bool disableAllDebugModes = false;
};

class TarnPopupLoading : public Behaviour {
public:
    // Activates the popup and hides it again after limitSeconds of real time.
    void Show(bool showAdIcon, float limitSeconds);
    void Hide();
    bool isShown() const;
    bool adIconVisible() const;

    GameObject* adIcon = nullptr;

private:
    Routine HideAfter(float seconds);
};

class TarnCanvas : public Behaviour {
public:
    TarnPopupLoading* PopupLoading = nullptr;
};

class TarnCommon {
public:
    // Loads the settings and builds "TarnCommon/TarnPluginCanvas" once.
    static void Initialize();
    static bool initialized();
    static const CommonSettings& settings();
    // With a product build every debug switch is off.
    static bool disableAllDebugLogs();
    static bool disableAllDebugModes();
    static TarnCanvas* canvas();
    static void Reset();
};

}  // namespace tb
