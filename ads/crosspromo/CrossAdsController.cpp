/*
 * Connects cross promotion to the rest of the game: its start-up, its content types and its
 * restart hook. The first controller to wake becomes the shared instance, and only that one runs
 * init from Start. The restart hook calls init on the same instance, so init must be able to run
 * more than once.
 */
#include "ads/crosspromo/CrossAdsController.h"

#include "ads/TarnCommon.h"
#include "ads/crosspromo/CrossPromoDisplays.h"
#include "ads/crosspromo/CrossPromoItem.h"
#include "ads/crosspromo/CrossPromoManager.h"
#include "ads/crosspromo/TarnCrossPromo.h"
#include "config/LiveConfiguration.h"
#include "engine/content/Fields.h"
#include "engine/content/Operations.h"
#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RawImage.h"

namespace tb::crosspromo {

void CrossAdsController::Awake() {
    // A second controller leaves the first in place. Start and OnDestroy compare against instance,
    // so the extra one neither starts anything nor clears the reference.
    if (instance && instance.get() != this) return;
    instance = this;
}

void CrossAdsController::Start() {
    if (instance.get() == this) init();
}

void CrossAdsController::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void CrossAdsController::init() {
    ++initCount_;
    TarnCrossPromo::Initialize(true);
    TarnCommon::Initialize();
    // The game has nothing to add when an app shows or is tapped.
    TarnCrossPromo::OnAdFrameShow = [](const AdInfo&) {};
    // These are assignments, so running init again replaces the handlers and does not pile them
    // up.
    TarnCrossPromo::OnAdFrameClick = [](const AdInfo&) {};
    TarnCrossPromo::OnAdListShow = [](const AdInfo&) {};
    TarnCrossPromo::OnAdListClick = [](const AdInfo&) {};
}

void RegisterCrossPromoContent() {
    // Later calls return at once, so each type and operation is registered a single time.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<CrossAdsController>("CrossAdsController");
    // Both item types load the same image field, so they share this reader.
    auto item = [](CrossPromoItem& i, Fields& f) { f.ref("image", i.image); };
    ComponentRegistry::Register<CrossPromoItem>("CrossPromoItem", item);
    ComponentRegistry::Register<CrossPromoFrameItem>("CrossPromoFrameItem", item);
    ComponentRegistry::Register<CrossPromoFrame>("CrossPromoFrame", [](CrossPromoFrame& d, Fields& f) {
        f.refs("items", d.items);
        f.ref("panel", d.panel);
        f.get("secondsPerApp", d.secondsPerApp);
    });
    ComponentRegistry::Register<CrossPromoList>("CrossPromoList",
                                                [](CrossPromoList& d, Fields& f) {
        f.refs("items", d.items);
        f.ref("panel", d.panel);
    });
    ComponentRegistry::Register<CrossPromoContainer>(
        "CrossPromoContainer", [](CrossPromoContainer& c, Fields& f) { f.get("placementId", c.placementId); });
    Operations::Register("CrossPromoItem", "ClickAd", [](GameObject* g) {
        if (!g) return;
        if (auto* i = g->GetComponent<CrossPromoItem>()) i->ClickAd();
    });
}

void InstallCrossPromotion() {
    // The boot object restarts cross promotion when a new domain is stored.
    LiveConfiguration::SetCrossAdsRestart([] {
        // The controller is looked up when the restart happens, not when the hook is installed;
        // with no live controller the restart does nothing.
        if (CrossAdsController* c = CrossAdsController::instance.get()) c->init();
    });
}

}  // namespace tb::crosspromo
