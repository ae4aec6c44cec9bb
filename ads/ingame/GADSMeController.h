#pragma once
// Starts the in-game advertising service a second after the game starts and
// switches the screens' ad holders by the configuration.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class CameraComponent;
class Transform;

class GADSMeController : public Behaviour {
public:
    static inline Ref<GADSMeController> instance;
    Ref<CameraComponent> mainCamera;
    static inline bool isInit = false;
    // Each holder's first child is its video placement, the second its image placement.
    std::vector<Ref<Transform>> listGadsmeType;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void init();
    void OnGamePhaseChange(CameraComponent* newCamera);
    // Switches g off 0.1 s later (through the UI controller's delayed switch).
    void disableBlockClick(GameObject* g);

    // Holders shown by the switches: enabled, UI on, and video or image.
    static void ApplySwitches(Transform& holder, bool enabled, bool ui, bool video);

private:
    Routine InitAfter(float seconds);
};

}  // namespace tb
