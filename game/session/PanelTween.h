#pragma once
// Small motions of the session's panels, switched on and off as components:
// the win panel's needle swinging across the bar, a button's pulse, an
// item growing in, and a flash that fades out and switches itself off.
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

namespace tb {

class PanelTween : public Behaviour {
public:
    enum class Mode { PingPongX, Pulse, GrowIn, FadeOut };
    Mode mode = Mode::Pulse;
    float distance = 400.0f;  // PingPongX: the full swing, centred on the start
    float duration = 1.0f;    // one swing, pulse, growth or fade
    float amount = 0.08f;     // Pulse: extra scale at the peak

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    glm::vec3 origin_{0.0f};
    bool haveOrigin_ = false;
    float t_ = 0.0f;
};

}  // namespace tb
