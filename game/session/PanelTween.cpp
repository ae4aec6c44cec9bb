/*
 * Plays one of four motions on its own object, from a clock that restarts on each enable. OnEnable
 * sets the starting look, and Update works out the pose from the elapsed time, so frame rate does
 * not alter the path. GrowIn ends by disabling the component, FadeOut by switching the object off.
 */
#include "game/session/PanelTween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"

namespace tb {

void PanelTween::OnEnable() {
    t_ = 0.0f;
    // The origin is taken once; taking it again after a stop in mid-swing would shift the centre.
    if (!haveOrigin_) {
        origin_ = transform().localPosition();
        haveOrigin_ = true;
    }
    if (mode == Mode::GrowIn) transform().SetLocalScale({0, 0, 1});
    if (mode == Mode::FadeOut)
        if (auto* img = gameObject()->GetComponent<Image>()) img->color.a = 1.0f;
}

void PanelTween::OnDisable() {
    if (mode == Mode::Pulse) transform().SetLocalScale({1, 1, 1});
}

void PanelTween::Update() {
    const float d = duration > 0.0f ? duration : 1.0f;
    // Unscaled time keeps the motion going while the game's time scale is zero.
    t_ += Time::unscaledDeltaTime();
    switch (mode) {
        case Mode::PingPongX: {
            // Triangle wave: constant speed, turning at both ends of the bar.
            float phase = std::fmod(t_ / d, 2.0f);
            float s = phase < 1.0f ? phase : 2.0f - phase;
            glm::vec3 p = origin_;
            // With a distance of 400, x runs from 200 left of the origin to 200 right.
            p.x += (s - 0.5f) * distance;
            transform().SetLocalPosition(p);
            break;
        }
        case Mode::Pulse: {
            // Scale starts at 1 and peaks halfway through: an amount of 0.08 gives 1.08.
            float k = 1.0f + amount * 0.5f * (1.0f - std::cos(t_ / d * 6.2831853f));
            transform().SetLocalScale({k, k, 1});
            break;
        }
        case Mode::GrowIn: {
            float s = std::min(t_ / d, 1.0f);
            // Runs from 0 at the start through about 1.09 at half time, then settles at 1.
            float k = 1.0f + 2.70158f * std::pow(s - 1.0f, 3.0f) + 1.70158f * std::pow(s - 1.0f, 2.0f);  // back ease
            transform().SetLocalScale({k, k, 1});
            if (s >= 1.0f) SetEnabled(false);
            break;
        }
        case Mode::FadeOut: {
            float s = std::min(t_ / d, 1.0f);
            if (auto* img = gameObject()->GetComponent<Image>()) img->color.a = 1.0f - s;
            if (s >= 1.0f) gameObject()->SetActive(false);
            break;
        }
    }
}

}  // namespace tb
