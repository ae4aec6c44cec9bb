#pragma once
// A quick swell and settle of an object's scale, for a value that just
// changed or something that just arrived (a power number, a counter a coin
// lands on). A new bump restarts from the object's resting scale, so bumps
// in a row never make it grow.
#include "engine/core/Behaviour.h"
#include "engine/core/Tween.h"

namespace tb {

class Transform;

class ScaleBump : public Behaviour {
public:
    // Bumps `target` by `amount` of its resting scale over `seconds`.
    static void Play(Transform* target, float amount = 0.18f, float seconds = 0.22f);

    void OnDisable() override;

private:
    glm::vec3 rest_{1.0f};
    TweenHandle tween_;
};

}  // namespace tb
