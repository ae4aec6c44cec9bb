#pragma once
// Keyframed curves authored in content (camera zooms, boss flight, wheel spin).
#include <vector>

namespace tb {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // Straight line from (0, 0) to (1, 1).
    static AnimationCurve Linear();
    // Cubic Hermite between keys; clamps outside the first and last key.
    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }
    float duration() const { return keys_.empty() ? 0.0f : keys_.back().time; }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace tb
