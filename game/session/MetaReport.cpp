// Report member "screen": what the screen setup, the outlines and the
// overlay tutorial are doing (driver reports and the web page's hooks).
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/driver/Driver.h"
#include "game/meta/MainCamera.h"
#include "game/meta/Outliner.h"
#include "game/meta/SetupUIPlatform.h"
#include "game/meta/Tutorial.h"
#include "game/session/SessionContent.h"

namespace tb {

// Adds the "screen" section, read afresh for each report. Members that depend on the platform
// setup, the outliner or the tutorial appear only while that object exists, so a reader must allow
// for missing keys.
void RegisterMetaReport() {
    Driver::AddReportSection("screen", [] {
        nlohmann::json r = nlohmann::json::object();
        const glm::ivec2 size = Screen::size();
        r["size"] = {size.x, size.y};
        r["aspect"] = SetupUIPlatform::Aspect(size);
        if (SetupUIPlatform* s = SetupUIPlatform::instance.get()) {
            r["isPlusFHD"] = s->isPlusFHD;
            r["lowered"] = s->usesLoweredLayout();
            // A 1 or 0 worked out from the aspect, not from the panel itself: 19.5 gives 1, 16
            // gives 0, and exactly 18 gives 1.
            r["crossAdsPanel"] = SetupUIPlatform::Aspect(size) >= 18.0f ? 1 : 0;
        }
        if (Outliner* o = Outliner::instance.get()) r["outlined"] = o->outlinedCount();
        if (Tutorial* t = Tutorial::instance.get()) {
            r["tutorialStep"] = Tutorial::checkTutorial(std::string());
            // Stays -1 when there is no panel or no child is active. With several active the last
            // wins: children 0 and 2 give 2.
            int shown = -1;
            if (Transform* panel = t->tutorialPanel.get())
                for (int k = 0; k < panel->childCount(); ++k)
                    if (panel->GetChild(k)->gameObject()->activeSelf()) shown = k;
            r["tutorialShown"] = shown;
        }
        return r;
    });
}

}  // namespace tb
