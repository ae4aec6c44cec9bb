/*
 * Polls for the ad service, then sets the placement's channel.
 */
#include "ads/ingame/ChangeChannelGadsme.h"

#include "ads/ingame/GADSMeController.h"
#include "ads/ingame/GadsmePlacement.h"
#include "engine/core/GameObject.h"

namespace tb {

void ChangeChannelGadsme::OnEnable() {
    if (defaultChannel != -1) StartCoroutine(WaitForService());
}

Routine ChangeChannelGadsme::WaitForService() {
    // Twenty waits of 0.15 s make 3 s. The wait comes before the check, and after the last one it
    // gives up until the object is enabled again.
    for (int check = 0; check < 20; ++check) {
        co_await WaitSeconds{0.15f};
        if (GADSMeController::isInit) {
            setChannelGadsmePlacementAudio();
            co_return;
        }
    }
}

void ChangeChannelGadsme::setChannelGadsmePlacementAudio() {
    if (!gadsmePlacement) gadsmePlacement = gameObject()->GetComponent<GadsmePlacement>();
    if (GadsmePlacement* p = gadsmePlacement.get()) p->SetChannel(defaultChannel);
}

}  // namespace tb
