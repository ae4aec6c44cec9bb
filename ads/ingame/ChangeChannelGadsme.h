#pragma once
// Puts one placement on its channel once the in-game ad service is up,
// checking every 0.15 s for about 3 s after its object is enabled.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class GadsmePlacement;

class ChangeChannelGadsme : public Behaviour {
public:
    int defaultChannel = -1;  // -1 leaves the channel alone
    Ref<GadsmePlacement> gadsmePlacement;

    void OnEnable() override;
    void setChannelGadsmePlacementAudio();

private:
    Routine WaitForService();
};

}  // namespace tb
