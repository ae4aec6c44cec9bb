/*
 * Registers the content of both ad kinds, installs cross promotion and forwards music ducking to
 * the SoundController, looked up at each call so a missing one is skipped.
 */
#include "app/AdPlacementsBoot.h"

#include "ads/crosspromo/CrossAdsController.h"
#include "ads/ingame/IngameAdService.h"
#include "ads/ingame/IngameAdsContent.h"
#include "engine/core/Log.h"
#include "game/meta/SoundController.h"

namespace tb {

void InstallAdPlacements() {
    RegisterIngameAdsContent();
    crosspromo::RegisterCrossPromoContent();
    crosspromo::InstallCrossPromotion();
    IngameAdService::duckMusic = [](float factor) {
        if (SoundController* s = SoundController::instance.get()) s->duckMusic(factor);
    };
}

}  // namespace tb
