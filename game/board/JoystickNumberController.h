#pragma once
// The drag input: the player presses the hero, drags it over the board and
// lets go over a floor. Highlights the floors that can be chosen, advances
// the drag hints of the first levels and lets the ads policy show an
// interstitial between two moves.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/board/Characters.h"

namespace tb {

class CameraComponent;

class JoystickNumberController : public Behaviour {
public:
    static Ref<JoystickNumberController> instance;

    Ref<CameraComponent> mainCamTouch;  // the main camera when unset
    bool isJoystick = false;
    bool isAttacking = false;
    Ref<PlayerCharacterController> playerCharacterController;
    bool isHold = false;
    Ref<Transform> floorDragTransform;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

    void disableJoystick();
    void checkMove();
    void checkFloorNear(glm::vec3 mouseCurrent);
    void resetFloorHighlight();
    bool checkHint();
    bool checkPanelOvercast();
    static bool checkNearArea(glm::vec3 pos_1, glm::vec3 pos_2, glm::vec2 offsetX, glm::vec2 offsetY);

    // The world point under a screen point, through the board camera.
    glm::vec3 screenToWorld(glm::vec2 screen) const;

private:
    void release();
};

}  // namespace tb
