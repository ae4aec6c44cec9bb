#pragma once
// The drag input's state the board build and clear touch: the hero it drags
// and its flags.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/board/Characters.h"

namespace tb {

class JoystickNumberController : public Behaviour {
public:
    static Ref<JoystickNumberController> instance;

    bool isJoystick = false;
    bool isAttacking = false;
    Ref<PlayerCharacterController> playerCharacterController;
    bool isHold = false;
    Ref<Transform> floorDragTransform;

    void Awake() override {
        if (!instance) instance = this;
    }
};

}  // namespace tb
