#include "game/board/LabelStacking.h"

#include <algorithm>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SceneQuery.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "game/board/Characters.h"

namespace tb {

namespace {

// A bubble's height and a gap: the second row sits just above the first.
constexpr float kRow = 0.62f;
// Digits closer than this (world units) read as touching.
constexpr float kMargin = 0.06f;

struct Box {
    glm::vec2 lo, hi;
    bool meets(const Box& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};

// The digits' box in world units around the anchor, with the margin.
Box DigitsAt(const NumberValue& label, glm::vec3 at) {
    const Renderer::TextInk ink = Renderer::MeasureTextInk(label.valueText, {.size = NumberValue::kTextSize});
    // Text ink is laid out y down; the world is y up.
    return {{at.x + ink.min.x - kMargin, at.y - ink.max.y - kMargin}, {at.x + ink.max.x + kMargin, at.y - ink.min.y + kMargin}};
}

bool Shown(const NumberValue* l) {
    return l->numberPos && l->numberPos->gameObject()->activeInHierarchy() && !l->valueText.empty();
}

}  // namespace

void StackBoardLabels() {
    static long stackedAt = -1;
    if (Time::frameCount() == stackedAt) return;
    stackedAt = Time::frameCount();
    std::vector<NumberValue*> labels;
    for (NumberValue* l : ActiveComponentsInScene<NumberValue>()) {
        l->lift = 0.0f;
        if (Shown(l)) labels.push_back(l);
    }
    auto isHero = [](const NumberValue* l) { return l->gameObject()->GetComponent<PlayerCharacterController>() != nullptr; };
    std::stable_sort(labels.begin(), labels.end(), [&](const NumberValue* a, const NumberValue* b) {
        if (isHero(a) != isHero(b)) return isHero(a);
        const glm::vec3 pa = a->numberPos->position(), pb = b->numberPos->position();
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    std::vector<Box> placed;
    for (NumberValue* l : labels) {
        const glm::vec3 at = l->numberPos->position();
        Box chosen = DigitsAt(*l, at);
        for (float lift : {0.0f, kRow}) {
            const Box b = DigitsAt(*l, at + glm::vec3(0, lift, 0));
            if (std::none_of(placed.begin(), placed.end(), [&](const Box& p) { return p.meets(b); })) {
                l->lift = lift;
                chosen = b;
                break;
            }
        }
        placed.push_back(chosen);
    }
}

glm::vec3 LabelPosition(const NumberValue& label) {
    return label.numberPos ? label.numberPos->position() + glm::vec3(0, label.lift, 0) : glm::vec3(0.0f);
}

}  // namespace tb
