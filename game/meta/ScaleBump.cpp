/*
 * Swells an object's scale and lets it settle along half a sine wave. Each object keeps one
 * ScaleBump, which remembers the scale to return to.
 */
#include "game/meta/ScaleBump.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace tb {

void ScaleBump::Play(Transform* target, float amount, float seconds) {
    if (!target || !target->gameObject()->activeInHierarchy()) return;
    ScaleBump* bump = target->gameObject()->GetComponent<ScaleBump>();
    if (!bump) {
        bump = target->gameObject()->AddComponent<ScaleBump>();
        bump->rest_ = target->localScale();
    } else if (bump->tween_.IsActive()) {
        // The scale is displaced while a bump runs, so rest_ keeps its earlier value and is not
        // read again here.
        bump->tween_.Kill();
    } else {
        bump->rest_ = target->localScale();  // whatever set it since the last bump
    }
    Ref<Transform> t = target;
    const glm::vec3 rest = bump->rest_;
    bump->tween_ = Tweens::Value(bump, 0.0f, 1.0f, seconds, [t, rest, amount](float k) {
        // The sine is 0 at both ends and 1 at k = 0.5, so an amount of 0.18 peaks at 1.18 times
        // rest. The last step uses an exact 0, because the rounded pi would leave a small
        // remainder.
        if (t) t->SetLocalScale(rest * (1.0f + (k >= 1.0f ? 0.0f : amount * std::sin(k * 3.14159265f))));
    });
}

void ScaleBump::OnDisable() {
    // Hidden mid-bump: it comes back at rest.
    if (tween_.IsActive()) {
        tween_.Kill();
        transform().SetLocalScale(rest_);
    }
}

}  // namespace tb
