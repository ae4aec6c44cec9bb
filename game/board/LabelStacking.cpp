#include "game/board/LabelStacking.h"

#include <algorithm>
#include <cmath>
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

// A label moves at most about a row and a half of bubbles: further would
// reach the labels of the floor above or leave its owner behind.
constexpr float kMaxMove = 0.9f;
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
        l->offset = glm::vec2(0.0f);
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
    auto blocked = [&](const Box& b) {
        return std::any_of(placed.begin(), placed.end(), [&](const Box& p) { return p.meets(b); }) ||
               std::any_of(ui.begin(), ui.end(), [&](const Obstacle& o) { return o.box.meets(b); });
    };
    for (NumberValue* l : labels) {
        const glm::vec3 anchor = l->numberPos->position();
        const glm::vec2 start{0.0f, ClearOfUi(DigitsAt(*l, anchor), ui)};
        l->offset = start;
        const Box here = DigitsAt(*l, anchor + glm::vec3(start, 0));
        Box chosen = here;
        if (blocked(here)) {
            // First sideways, away from the numbers it meets (an enemy's
            // beside the hero's in a fight), then up; the smaller move wins.
            float slideRight = 0.0f, slideLeft = 0.0f, towards = 0.0f;
            for (const Box& p : placed)
                if (p.meets(here)) {
                    slideRight = std::max(slideRight, p.hi.x - here.lo.x);
                    slideLeft = std::max(slideLeft, here.hi.x - p.lo.x);
                    towards += 0.5f * (p.lo.x + p.hi.x) - anchor.x;
                }
            const bool right = towards <= 0.0f;  // the others stand to its left
            std::vector<glm::vec2> moves;
            const float slide = (right ? slideRight : slideLeft) + 0.01f;
            if (slide <= kMaxMove) moves.push_back({right ? slide : -slide, 0.0f});
            // Rise just above whatever it meets, step by step.
            float rise = 0.0f;
            for (int tries = 0; tries < 8 && rise <= kMaxMove; ++tries) {
                const Box b = DigitsAt(*l, anchor + glm::vec3(start.x, start.y + rise, 0));
                float clearAt = -1.0f;
                for (const Box& p : placed)
                    if (p.meets(b)) clearAt = std::max(clearAt, p.hi.y - b.lo.y);
                for (const Obstacle& o : ui)
                    if (o.box.meets(b)) clearAt = std::max(clearAt, o.top ? kMaxMove : o.box.hi.y - b.lo.y);
                if (clearAt < 0.0f) {
                    moves.push_back({0.0f, rise});
                    break;
                }
                rise += clearAt + 0.01f;
            }
            std::stable_sort(moves.begin(), moves.end(),
                             [](glm::vec2 a, glm::vec2 b) { return std::abs(a.x) + a.y < std::abs(b.x) + b.y; });
            for (glm::vec2 m : moves) {
                const Box b = DigitsAt(*l, anchor + glm::vec3(start + m, 0));
                if (blocked(b)) continue;
                l->offset = start + m;
                chosen = b;
                break;
            }
            // No room: it stays, and the layout check says so.
        }
        placed.push_back(chosen);
    }
}

glm::vec3 LabelPosition(const NumberValue& label) {
    return label.numberPos ? label.numberPos->position() + glm::vec3(label.offset, 0) : glm::vec3(0.0f);
}

}  // namespace tb
