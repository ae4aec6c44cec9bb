#include "game/board/LabelStacking.h"

#include <algorithm>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SceneQuery.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/ScreenLayout.h"
#include "game/board/Characters.h"

namespace tb {

namespace {

// A label rises at most a row and a half of bubbles: further would reach
// the labels of the floor above.
constexpr float kMaxRise = 0.9f;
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

// The interface's bars and buttons in world units, each with the way out
// from under it: down for what hangs from the top, up for what stands on
// the bottom.
struct Obstacle {
    Box box;
    bool top;
};

std::vector<Obstacle> UiObstacles() {
    std::vector<Obstacle> out;
    CameraComponent* cam = CameraComponent::Main();
    if (!cam) return out;
    const ScreenLayout ui = CollectUiLayout();
    if (ui.covered) return out;
    for (const LayoutItem& i : ui.items) {
        if (i.underCover || (i.kind != LayoutKind::Panel && i.kind != LayoutKind::Button)) continue;
        // Screen y runs down: the box's top-left on screen is its world top-left.
        const glm::vec3 a = cam->ScreenToWorld(i.box.min, 0.0f), b = cam->ScreenToWorld(i.box.max, 0.0f);
        out.push_back({{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}},
                       (i.box.min.y + i.box.max.y) * 0.5f < ui.screen.y * 0.5f});
    }
    return out;
}

// How far the digits move to come out from under the interface.
float ClearOfUi(const Box& digits, const std::vector<Obstacle>& ui) {
    float shift = 0.0f;
    for (const Obstacle& o : ui) {
        Box moved{digits.lo + glm::vec2(0, shift), digits.hi + glm::vec2(0, shift)};
        if (!moved.meets(o.box)) continue;
        shift += o.top ? o.box.lo.y - moved.hi.y : o.box.hi.y - moved.lo.y;
    }
    return shift;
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
    if (labels.empty()) return;
    const std::vector<Obstacle> ui = UiObstacles();
    auto isHero = [](const NumberValue* l) { return l->gameObject()->GetComponent<PlayerCharacterController>() != nullptr; };
    std::stable_sort(labels.begin(), labels.end(), [&](const NumberValue* a, const NumberValue* b) {
        if (isHero(a) != isHero(b)) return isHero(a);
        const glm::vec3 pa = a->numberPos->position(), pb = b->numberPos->position();
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    std::vector<Box> placed;
    for (NumberValue* l : labels) {
        const glm::vec3 anchor = l->numberPos->position();
        const float base = ClearOfUi(DigitsAt(*l, anchor), ui);
        l->lift = base;
        // Rise just above whatever it meets, as long as that stays within a row.
        float rise = 0.0f;
        Box chosen = DigitsAt(*l, anchor + glm::vec3(0, base, 0));
        for (int tries = 0; tries < 8; ++tries) {
            const Box b = DigitsAt(*l, anchor + glm::vec3(0, base + rise, 0));
            float clearAt = -1.0f;
            for (const Box& p : placed)
                if (p.meets(b)) clearAt = std::max(clearAt, p.hi.y - b.lo.y);
            for (const Obstacle& o : ui)
                if (o.box.meets(b)) clearAt = std::max(clearAt, o.top ? kMaxRise : o.box.hi.y - b.lo.y);
            if (clearAt < 0.0f) {
                l->lift = base + rise;
                chosen = b;
                break;
            }
            rise += clearAt + 0.01f;
            if (rise > kMaxRise) break;  // no room: it stays, and the layout check says so
        }
        placed.push_back(chosen);
    }
}

glm::vec3 LabelPosition(const NumberValue& label) {
    return label.numberPos ? label.numberPos->position() + glm::vec3(0, label.lift, 0) : glm::vec3(0.0f);
}

}  // namespace tb
