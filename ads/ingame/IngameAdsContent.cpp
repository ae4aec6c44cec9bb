/*
 * Makes the in-game ad components loadable from content, adds their section to the driver's report
 * and offers one operation by name. The registrations tie content field names to component
 * members. The report callback and the operation capture nothing: they look up the service, the
 * scene roots and the controller when they run, so they can be registered before any of these
 * exist.
 */
#include "ads/ingame/IngameAdsContent.h"

#include <nlohmann/json.hpp>

#include "ads/ingame/ChangeChannelGadsme.h"
#include "ads/ingame/GADSMeController.h"
#include "ads/ingame/GadsmePlacement.h"
#include "ads/ingame/IngameAdService.h"
#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/content/Operations.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/driver/Driver.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/RenderContent.h"
#include "engine/ui/Ui.h"

namespace tb {

void RegisterIngameAdsContent() {
    // Set before the work starts, so a repeated call neither registers a type again nor adds a
    // second report section.
    static bool done = false;
    if (done) return;
    done = true;
    // Surfaces draw on the renderer's own sprite and label components.
    RegisterRenderContent();
    ComponentRegistry::Register<GADSMeController>("GADSMeController", [](GADSMeController& c, Fields& f) {
        f.ref("mainCamera", c.mainCamera);
        f.refs("listGadsmeType", c.listGadsmeType);
    });
    ComponentRegistry::Register<ChangeChannelGadsme>("ChangeChannelGadsme", [](ChangeChannelGadsme& c, Fields& f) {
        f.get("defaultChannel", c.defaultChannel);
        f.ref("gadsmePlacement", c.gadsmePlacement);
    });
    ComponentRegistry::Register<GadsmePlacement>("GadsmePlacement", [](GadsmePlacement& p, Fields& f) {
        // Content names the kind by these strings, so they have to stay as they are even if an
        // enumerator is renamed.
        f.getEnum("kind", p.kind, {{"Image", GadsmePlacement::Kind::Image}, {"Video", GadsmePlacement::Kind::Video}});
        // Fills the field directly rather than through SetChannel, so loading does not count as a
        // channel change.
        f.get("channel", p.channel);
        f.ref("worldSurface", p.worldSurface);
        f.ref("uiSurface", p.uiSurface);
        f.ref("caption", p.caption);
    });
    // The driver's report: the service, the audio ad and every placement's creative.
    Driver::AddReportSection("ingameAds", [] {
        const IngameAdService& s = IngameAdService::Get();
        nlohmann::json r = {{"initialized", s.initialized()},
                            {"controllerInit", GADSMeController::isInit},
                            {"audioAdsStarted", s.audioAdsStarted()},
                            {"audioAdPlaying", s.audioAdPlaying()},
                            {"musicFactor", s.musicFactor()}};
        nlohmann::json placements = nlohmann::json::array();
        for (GameObject* root : Engine::Get().roots())
            for (GadsmePlacement* p : root->GetComponentsInChildren<GadsmePlacement>())
                placements.push_back({{"name", p->gameObject()->name()},
                                      {"shown", p->gameObject()->activeInHierarchy()},
                                      {"channel", p->channel},
                                      {"sprite", p->shownSprite()}});
        // A placement's sprite is empty until its Update has shown a creative, and then keeps the
        // last name shown.
        r["placements"] = std::move(placements);
        return r;
    });
    Operations::Register("GADSMeController", "disableBlockClick", [](GameObject* g) {
        // Without a live controller the operation does nothing.
        if (GADSMeController* c = GADSMeController::instance.get()) c->disableBlockClick(g);
    });
}

}  // namespace tb
