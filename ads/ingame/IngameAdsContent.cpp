#include "ads/ingame/IngameAdsContent.h"

#include "ads/ingame/ChangeChannelGadsme.h"
#include "ads/ingame/GADSMeController.h"
#include "ads/ingame/GadsmePlacement.h"
#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"

namespace tb {

void RegisterIngameAdsContent() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<GADSMeController>("GADSMeController", [](GADSMeController& c, Fields& f) {
        f.ref("mainCamera", c.mainCamera);
        f.refs("listGadsmeType", c.listGadsmeType);
    });
    ComponentRegistry::Register<ChangeChannelGadsme>("ChangeChannelGadsme", [](ChangeChannelGadsme& c, Fields& f) {
        f.get("defaultChannel", c.defaultChannel);
        f.ref("gadsmePlacement", c.gadsmePlacement);
    });
    ComponentRegistry::Register<GadsmePlacement>("GadsmePlacement", [](GadsmePlacement& p, Fields& f) {
        f.getEnum("kind", p.kind, {{"Image", GadsmePlacement::Kind::Image}, {"Video", GadsmePlacement::Kind::Video}});
        f.get("channel", p.channel);
        f.ref("worldSurface", p.worldSurface);
        f.ref("uiSurface", p.uiSurface);
        f.ref("caption", p.caption);
    });
    Operations::Register("GADSMeController", "disableBlockClick", [](GameObject* g) {
        if (GADSMeController* c = GADSMeController::instance.get()) c->disableBlockClick(g);
    });
}

}  // namespace tb
